// The cursor base: a line or pair of lines over the plotting area that
// follows the mouse and reports the values under it to its listeners. The
// chart owns its cursors, passes them the mouse events inside the plotting
// rectangle and lets them draw over the copied back buffer at every paint.
#pragma once

#include <QPainter>
#include <QPoint>
#include <vector>

#include "movaris/chart/colour.h"

namespace movaris::chart {

class ChartHost;
class CChartAxis;
class CChartCursor;

class CChartCursorSink {
 public:
  virtual ~CChartCursorSink() = default;
  virtual void on_cursor_moved(CChartCursor* cursor, double x_value, double y_value) = 0;
};

class CChartCursor {
 public:
  explicit CChartCursor(ChartHost* chart);
  virtual ~CChartCursor() = default;
  CChartCursor(const CChartCursor&) = delete;
  CChartCursor& operator=(const CChartCursor&) = delete;

  virtual void on_mouse_move(QPoint point) = 0;
  virtual void on_button_down(QPoint) {}
  virtual void on_button_up(QPoint) {}
  virtual void draw(QPainter& painter) = 0;
  // The chart is about to delete old_axis and put new_axis in its place;
  // a cursor bound to old_axis binds itself to new_axis.
  virtual void replace_axis(CChartAxis* old_axis, CChartAxis* new_axis) = 0;

  void set_colour(COLORREF colour);
  // Listeners are not owned and are told in the order they were added.
  void add_listener(CChartCursorSink* listener) { listeners_.push_back(listener); }
  // Every entry of the listener; a listener that ends before the cursor
  // removes itself first.
  void remove_listener(CChartCursorSink* listener) { std::erase(listeners_, listener); }

  unsigned id() const { return id_; }
  COLORREF colour() const { return colour_; }
  ChartHost* chart() const { return chart_; }

 protected:
  void notify_listeners(double x_value, double y_value);

 private:
  COLORREF colour_ = 0;
  ChartHost* chart_;
  unsigned id_;
  std::vector<CChartCursorSink*> listeners_;
};

}  // namespace movaris::chart
