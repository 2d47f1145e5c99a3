/*
 * Base class for every chart series. It holds the series' look, name and id and the two axes it is
 * plotted against, and maps between values and pixels through those axes. Setters that change the
 * look ask the chart to redraw; the mouse-notification flags do not. The chart sets both axes when
 * it attaches the series. Each axis also keeps its own list of series, which replace_axis and the
 * destructor keep in step.
 */
#include "movaris/chart/chart_serie.h"

#include <atomic>
#include <cmath>

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_host.h"

namespace movaris::chart {

namespace {
// Ids count every series ever constructed in the process and are never reused.
std::atomic<unsigned> next_series_id{0};
}  // namespace

// The chart keys its series map by this rising id, so walking the map visits series in the order
// they were created.
CChartSerie::CChartSerie(ChartHost* chart) : chart_(chart), id_(next_series_id++) {}

CChartSerie::~CChartSerie() {
  // Unregisters from both axes so that neither keeps a pointer to a destroyed series.
  if (horizontal_axis_ != nullptr) horizontal_axis_->unregister_series(this);
  if (vertical_axis_ != nullptr) vertical_axis_->unregister_series(this);
}

void CChartSerie::set_colour(COLORREF colour) {
  colour_ = colour;
  request_redraw();
}

void CChartSerie::set_name(const std::string& name) {
  name_ = name;
  request_redraw();
}

void CChartSerie::set_visible(bool visible) {
  visible_ = visible;
  request_redraw();
}

void CChartSerie::set_shadow(bool shadow) {
  shadow_ = shadow;
  request_redraw();
}

void CChartSerie::set_shadow_colour(COLORREF colour) {
  shadow_colour_ = colour;
  request_redraw();
}

void CChartSerie::set_shadow_depth(int depth) {
  shadow_depth_ = depth;
  request_redraw();
}

void CChartSerie::set_mouse_notification(bool on_click, bool on_move) {
  notify_on_click_ = on_click;
  notify_on_move_ = on_move;
}

void CChartSerie::update_axes(bool redraw) {
  const RedrawHold hold(chart_);
  if (horizontal_axis_ != nullptr) horizontal_axis_->update_auto_range();
  if (vertical_axis_ != nullptr) vertical_axis_->update_auto_range();
  if (redraw && chart_ != nullptr) chart_->redraw();
}

QPoint CChartSerie::value_to_screen(double x, double y) const {
  // A coordinate with no axis maps to pixel 0.
  return {horizontal_axis_ != nullptr ? horizontal_axis_->value_to_pixel(x) : 0,
          vertical_axis_ != nullptr ? vertical_axis_->value_to_pixel(y) : 0};
}

bool CChartSerie::shows_point(double x, double y) const {
  // With no axis, a value counts as shown only when it is finite, so NaN and infinities never are.
  const bool x_shown = horizontal_axis_ != nullptr ? horizontal_axis_->shows_value(x) : std::isfinite(x);
  const bool y_shown = vertical_axis_ != nullptr ? vertical_axis_->shows_value(y) : std::isfinite(y);
  return x_shown && y_shown;
}

double CChartSerie::screen_to_horizontal_value(int pixel) const {
  return horizontal_axis_ != nullptr ? horizontal_axis_->screen_to_value(pixel) : 0.0;
}

double CChartSerie::screen_to_vertical_value(int pixel) const {
  return vertical_axis_ != nullptr ? vertical_axis_->screen_to_value(pixel) : 0.0;
}

void CChartSerie::set_axes(CChartAxis* horizontal, CChartAxis* vertical) {
  horizontal_axis_ = horizontal;
  vertical_axis_ = vertical;
}

void CChartSerie::replace_axis(CChartAxis* old_axis, CChartAxis* new_axis) {
  // Nothing happens for a null old axis, or when the old and new axes are the same.
  if (old_axis == nullptr || old_axis == new_axis) return;
  bool moved = false;
  if (horizontal_axis_ == old_axis) {
    horizontal_axis_ = new_axis;
    moved = true;
  }
  if (vertical_axis_ == old_axis) {
    vertical_axis_ = new_axis;
    moved = true;
  }
  // When both slots held the old axis, both move to the new one, but the series unregisters and
  // registers only once. A null new axis leaves the slot empty and registers with nothing.
  if (!moved) return;
  old_axis->unregister_series(this);
  if (new_axis != nullptr) new_axis->register_series(this);
}

void CChartSerie::request_redraw() {
  if (chart_ != nullptr) chart_->redraw();
}

void CChartSerie::draw_pending_points() const {
  if (chart_ != nullptr) chart_->draw_pending_points();
}

}  // namespace movaris::chart
