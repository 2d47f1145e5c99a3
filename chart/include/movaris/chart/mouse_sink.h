// Receives the chart's mouse events by the part of the chart they fall on.
// Several operations may fire for one event; hidden parts receive none.
#pragma once

#include <QPoint>

namespace movaris::chart {

class CChartAxis;

class CChartMouseSink {
 public:
  virtual ~CChartMouseSink() = default;
  virtual void on_title_event(int event, QPoint point) = 0;
  virtual void on_axis_event(int event, QPoint point, CChartAxis* axis) = 0;
  virtual void on_legend_event(int event, QPoint point) = 0;
  virtual void on_plot_event(int event, QPoint point) = 0;
};

}  // namespace movaris::chart
