/*
 * Ties a Qt scroll bar to one chart axis. create_bar lays the bar along the plot edge on the
 * axis's side, and refresh loads the axis's step count and position into it. Each user action
 * becomes a scroll code, and on_scroll hands the distance the slider moved back to the axis as
 * steps. A page is ten steps wide throughout. The bar starts hidden and only show_on_hover and
 * hide_on_leave change that.
 */
#include "movaris/chart/scroll_bar.h"

#include <QStyle>
#include <algorithm>

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_host.h"

namespace movaris::chart {

CChartScrollBar::CChartScrollBar(CChartAxis* axis, QWidget* chart) : QScrollBar(chart), axis_(axis) {
  setOrientation(axis->is_horizontal() ? Qt::Horizontal : Qt::Vertical);
  hide();
  // Qt emits actionTriggered after sliderPosition() has taken the action's new place but before
  // value() follows it, so on_scroll still reads the old place from value().
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { on_action(action); });
}

void CChartScrollBar::create_bar(const ChartRect& plot) {
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // The spans leave out the plot's border pixel on both sides: left 10 and right 110 give 99
  // pixels starting at 11.
  const int span_x = plot.right - (plot.left + 1);
  const int span_y = plot.bottom - (plot.top + 1);
  switch (axis_->position()) {
    case kLeftAxis:
      setGeometry(plot.left + 1, plot.top + 1, thickness, span_y);
      break;
    case kRightAxis:
      setGeometry(plot.right - thickness, plot.top + 1, thickness, span_y);
      break;
    case kBottomAxis:
      setGeometry(plot.left + 1, plot.bottom - thickness, span_x, thickness);
      break;
    default:
      setGeometry(plot.left + 1, plot.top + 1, span_x, thickness);
      break;
  }
  // Until refresh() the bar has one step and nowhere to move.
  steps_ = 1;
  setRange(1, 1);
  setPageStep(1);
  setValue(1);
}

bool CChartScrollBar::runs_against_values() const {
  // For a vertical axis the bar runs against the values unless the axis is inverted, because
  // screen y grows downward while values grow upward.
  return axis_->is_horizontal() ? axis_->is_inverted() : !axis_->is_inverted();
}

void CChartScrollBar::refresh() {
  int steps = 1;
  int position = 1;
  axis_->scroll_metrics(&steps, &position);
  steps_ = steps;
  // Qt's range ends where the last page starts.
  setPageStep(10);
  setRange(0, std::max(0, steps - 10));
  // With 30 steps at position 5 and the bar reversed, the value is 30 - 5 - 9 = 16, the start of
  // the same ten-step window counted from the other end. With fewer than ten steps the range
  // collapses to 0..0.
  setValue(runs_against_values() ? steps - position - 9 : position);
}

void CChartScrollBar::on_action(int action) {
  // Moving the slider below reports itself as an action of its own.
  if (moving_) return;
  ScrollCode code;
  switch (action) {
    case SliderSingleStepSub:
      code = ScrollCode::line_up;
      break;
    case SliderSingleStepAdd:
      code = ScrollCode::line_down;
      break;
    case SliderPageStepSub:
      code = ScrollCode::page_up;
      break;
    case SliderPageStepAdd:
      code = ScrollCode::page_down;
      break;
    case SliderMove:
      code = ScrollCode::thumb_track;
      break;
    case SliderToMinimum:
      code = ScrollCode::top;
      break;
    case SliderToMaximum:
      code = ScrollCode::bottom;
      break;
    default:
      return;
  }
  on_scroll(code, sliderPosition());
  if (axis_->chart() != nullptr) axis_->chart()->redraw();
}

void CChartScrollBar::on_scroll(ScrollCode code, int thumb_position) {
  const int old = value();
  const int low = 0;
  // With 30 steps, high is 29, and a line or page down only moves while old is below 20, the start
  // of the last page. Page down and bottom may ask for up to 29, and setSliderPosition then holds
  // them at the range's maximum of 20.
  const int high = steps_ - 1;
  int position = old;
  switch (code) {
    case ScrollCode::line_up:
      if (old > low) position = old - 1;
      break;
    case ScrollCode::line_down:
      if (old < high - 9) position = old + 1;
      break;
    case ScrollCode::page_up:
      if (old > low) position = std::max(old - 10, low);
      break;
    case ScrollCode::page_down:
      if (old < high - 9) position = std::min(old + 10, high);
      break;
    case ScrollCode::thumb_position:
    case ScrollCode::thumb_track:
      position = thumb_position;
      break;
    case ScrollCode::top:
      position = 0;
      break;
    case ScrollCode::bottom:
      position = high;
      break;
    case ScrollCode::end_scroll:
      return;
  }
  moving_ = true;
  setSliderPosition(position);
  moving_ = false;
  // The bar stops at its last page; the view moves as far as the bar did.
  axis_->scroll_by_steps(old, sliderPosition(), runs_against_values());
}

void CChartScrollBar::show_on_hover() { setVisible(true); }

void CChartScrollBar::hide_on_leave() { setVisible(false); }

}  // namespace movaris::chart
