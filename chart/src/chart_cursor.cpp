#include "movaris/chart/chart_cursor.h"

#include <atomic>

#include "movaris/chart/chart_host.h"

namespace movaris::chart {

namespace {
// Ids count every cursor ever constructed in the process and are never reused.
std::atomic<unsigned> next_cursor_id{0};
}  // namespace

CChartCursor::CChartCursor(ChartHost* chart) : chart_(chart), id_(next_cursor_id++) {}

void CChartCursor::set_colour(COLORREF colour) {
  colour_ = colour;
  if (chart_ != nullptr) chart_->redraw();
}

void CChartCursor::notify_listeners(double x_value, double y_value) {
  for (CChartCursorSink* listener : listeners_) listener->on_cursor_moved(this, x_value, y_value);
}

}  // namespace movaris::chart
