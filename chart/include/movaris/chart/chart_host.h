// What the axes, series, cursors, legend and title need of the chart that
// hosts them: redraws and holding them, the drawing of appended points,
// text extents, the plotting rectangle, the series list and the widget
// their controls live in. CChartWindow is the host of a shown chart; tests
// drive axes and series against a stand-in. Hosted objects keep a plain
// pointer to their host, which outlives them. UI thread only.
#pragma once

#include <QSize>
#include <string>
#include <vector>

#include "movaris/chart/chart_rect.h"

class QFont;
class QWidget;

namespace movaris::chart {

class CChartSerie;

class ChartHost {
 public:
  // A full redraw, or one at the release of the last hold while redraws are held.
  virtual void redraw() = 0;
  // false holds redraws, true releases a hold; holds nest.
  virtual void enable_redraw(bool enable) = 0;
  // The series has appended points: they are drawn before anyone sees them.
  virtual void draw_new_points_later(CChartSerie* series) = 0;
  // Draws the appended points that wait now.
  virtual void draw_pending_points() = 0;
  // After an axis scrolled: every axis refreshes its scroll bar and an
  // automatic range taken from the visible points.
  virtual void refresh_screen_auto_axes() = 0;
  virtual QSize measure_text(const QFont& font, const std::string& text) const = 0;
  virtual const ChartRect& plotting_rect() const = 0;
  // Every series in ascending id order.
  virtual std::vector<CChartSerie*> all_series() const = 0;
  // The widget the axes' scroll bars are children of; null without one,
  // and the axes then have no scroll bar.
  virtual QWidget* widget() = 0;

 protected:
  // Never deleted through this interface.
  ~ChartHost() = default;
};

// Holds a chart's redraws while it lives: enable_redraw(false) when made,
// the matching enable_redraw(true) on every way out of the scope. A null
// chart holds nothing.
class RedrawHold {
 public:
  explicit RedrawHold(ChartHost* chart) : chart_(chart) {
    if (chart_ != nullptr) chart_->enable_redraw(false);
  }
  ~RedrawHold() {
    if (chart_ != nullptr) chart_->enable_redraw(true);
  }
  RedrawHold(const RedrawHold&) = delete;
  RedrawHold& operator=(const RedrawHold&) = delete;

 private:
  ChartHost* chart_;
};

}  // namespace movaris::chart
