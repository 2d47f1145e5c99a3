// The series base: what every curve, bar row or candle set of the chart has
// in common (name, colour, shadow, visibility, its two axes, its id) and the
// operations the chart, the axes and the legend call on it. The chart
// creates, attaches, owns and deletes series. UI thread only.
#pragma once

#include <QPainter>
#include <QPoint>
#include <string>

#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"

namespace movaris::chart {

class ChartHost;
class CChartAxis;
class CChartSerie;

// Mouse event codes passed to series and to the chart's mouse sink.
enum ChartMouseEvent {
  kMouseMove = 0,
  kLeftButtonUp = 1,
  kLeftButtonDown = 2,
  kLeftDoubleClick = 3,
  kRightButtonUp = 4,
  kRightButtonDown = 5,
  kRightDoubleClick = 6
};

// The index a hit test reports when it hit a line between two points.
inline constexpr unsigned kNoPoint = 0xFFFFFFFF;

class CChartSeriesMouseListener {
 public:
  virtual ~CChartSeriesMouseListener() = default;
  virtual void on_series_mouse_event(int event, QPoint point, CChartSerie* series, unsigned index) = 0;
};

// A text or mark drawn beside one point of a series.
class CChartPointLabel {
 public:
  virtual ~CChartPointLabel() = default;
  virtual void draw(QPainter& painter, unsigned index) = 0;
};

class CChartSerie {
 public:
  explicit CChartSerie(ChartHost* chart);
  // Leaves the series lists of both axes.
  virtual ~CChartSerie();
  CChartSerie(const CChartSerie&) = delete;
  CChartSerie& operator=(const CChartSerie&) = delete;

  virtual unsigned point_count() const = 0;
  virtual QPoint point_screen_position(unsigned index) const = 0;
  // Extents are false for a hidden or empty series.
  virtual bool vertical_extent(double* minimum, double* maximum) const = 0;
  virtual bool horizontal_extent(double* minimum, double* maximum) const = 0;
  virtual bool visible_horizontal_extent(double* minimum, double* maximum) const = 0;
  virtual bool visible_vertical_extent(double* minimum, double* maximum) const = 0;
  // The extent of the values above zero in one dimension, of all points or
  // of those the visible extents take: what a logarithmic axis can show.
  virtual bool positive_extent(bool horizontal, bool visible_only, double* minimum, double* maximum) const = 0;
  // On a hit, *index is the point hit or kNoPoint for a hit between points.
  virtual bool hit_test(const QPoint& point, unsigned* index) const = 0;
  virtual bool visible_index_range(unsigned* first, unsigned* last) const = 0;
  virtual void draw_legend_sample(QPainter& painter, const ChartRect& area) = 0;
  // Draws the points added since the last drawing into the chart's back buffer.
  virtual void draw_new_points(QPainter& painter) = 0;
  virtual void draw_all(QPainter& painter) = 0;
  virtual void draw_point_labels(QPainter& painter) = 0;
  // True when the series took the event.
  virtual bool on_mouse_event(int event, const QPoint& point) = 0;

  void set_colour(COLORREF colour);
  void set_name(const std::string& name);
  void set_visible(bool visible);
  void set_shadow(bool shadow);
  void set_shadow_colour(COLORREF colour);
  void set_shadow_depth(int depth);
  void set_mouse_notification(bool on_click, bool on_move);
  // Lets both axes recompute an automatic range, with one redraw at most.
  void update_axes(bool redraw);
  // A point's pixel through both axes.
  QPoint value_to_screen(double x, double y) const;
  double screen_to_horizontal_value(int pixel) const;
  // Whether both axes have a place for these values (finite values, and
  // positive ones on a logarithmic axis); points without one are not drawn.
  bool shows_point(double x, double y) const;
  double screen_to_vertical_value(int pixel) const;

  unsigned id() const { return id_; }
  const std::string& name() const { return name_; }
  bool is_visible() const { return visible_; }
  bool has_shadow() const { return shadow_; }
  COLORREF colour() const { return colour_; }
  COLORREF shadow_colour() const { return shadow_colour_; }
  int shadow_depth() const { return shadow_depth_; }
  bool notify_on_click() const { return notify_on_click_; }
  bool notify_on_move() const { return notify_on_move_; }
  const ChartRect& clipping_rect() const { return clipping_rect_; }
  ChartHost* chart() const { return chart_; }
  CChartAxis* horizontal_axis() const { return horizontal_axis_; }
  CChartAxis* vertical_axis() const { return vertical_axis_; }

  // Used by the chart.
  void set_clipping_rect(const ChartRect& rect) { clipping_rect_ = rect; }
  void set_axes(CChartAxis* horizontal, CChartAxis* vertical);
  // Moves the series from an axis the chart is about to delete to its successor.
  void replace_axis(CChartAxis* old_axis, CChartAxis* new_axis);

 protected:
  void request_redraw();
  // Lets the chart draw the points that wait to be drawn.
  void draw_pending_points() const;

 private:
  ChartHost* chart_;
  CChartAxis* vertical_axis_ = nullptr;
  CChartAxis* horizontal_axis_ = nullptr;
  std::string name_;
  bool visible_ = true;
  bool shadow_ = false;
  COLORREF colour_ = 0;
  COLORREF shadow_colour_ = 0x969696;
  int shadow_depth_ = 2;
  ChartRect clipping_rect_;
  unsigned id_;
  bool notify_on_click_ = true;
  bool notify_on_move_ = false;
};

}  // namespace movaris::chart
