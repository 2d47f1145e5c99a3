// The scroll bar of an axis, a hidden child of the chart until a caller
// enables it. One step is a tenth of the visible span.
#pragma once

#include <QScrollBar>

#include "movaris/chart/chart_rect.h"

namespace movaris::chart {

class CChartAxis;

// Scroll requests, as the bar's arrows, track and thumb make them.
enum class ScrollCode { line_up, line_down, page_up, page_down, thumb_position, thumb_track, top, bottom, end_scroll };

class CChartScrollBar : public QScrollBar {
 public:
  CChartScrollBar(CChartAxis* axis, QWidget* chart);

  // Places the bar along its axis's side of the plotting rectangle.
  void create_bar(const ChartRect& plot);
  // Range, page and position from the axis's scroll metrics.
  void refresh();
  // Moves the position for the request and scrolls the axis by the steps moved.
  void on_hscroll(ScrollCode code, int thumb_position) { on_scroll(code, thumb_position); }
  void on_vscroll(ScrollCode code, int thumb_position) { on_scroll(code, thumb_position); }
  void show_on_hover();
  void hide_on_leave();

  CChartAxis* axis() const { return axis_; }
  bool bar_enabled() const { return enabled_; }
  void set_bar_enabled(bool enabled) { enabled_ = enabled; }
  bool auto_hide() const { return auto_hide_; }
  void set_auto_hide(bool auto_hide) { auto_hide_ = auto_hide; }
  // Positions as the axis counts them: 0 .. steps - 1, ten to a page.
  int steps() const { return steps_; }

 private:
  void on_scroll(ScrollCode code, int thumb_position);
  void on_action(int action);
  // A non-inverted vertical axis and an inverted horizontal axis grow
  // against the bar's direction.
  bool runs_against_values() const;

  CChartAxis* axis_;
  bool enabled_ = false;
  bool auto_hide_ = true;
  int steps_ = 1;
  bool moving_ = false;
};

}  // namespace movaris::chart
