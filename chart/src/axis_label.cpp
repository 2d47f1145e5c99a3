/*
 * Holds an axis title's text, colour, font and orientation, and every setter except set_horizontal
 * asks the chart to redraw. set_position sizes the label's rectangle with measure, and draw paints
 * the text inside it, so a later text or font change resizes the rectangle only at the next
 * set_position.
 */
#include "movaris/chart/axis_label.h"

#include "movaris/chart/chart_host.h"
#include "movaris/chart/drawing.h"

namespace movaris::chart {

void CChartAxisLabel::set_text(const std::string& text) {
  text_ = text;
  request_redraw();
}

void CChartAxisLabel::set_colour(COLORREF colour) {
  text_colour_ = colour;
  request_redraw();
}

void CChartAxisLabel::set_visible(bool visible) {
  visible_ = visible;
  request_redraw();
}

void CChartAxisLabel::set_font(const CChartFontSpec& font) {
  font_.assign(font);
  font_.set_vertical(!horizontal_);
  request_redraw();
}

void CChartAxisLabel::set_simple_font(int size, const std::string& face) {
  font_.set(face, size, false, false, false);
  request_redraw();
}

void CChartAxisLabel::set_horizontal(bool horizontal) {
  horizontal_ = horizontal;
  font_.set_vertical(!horizontal);
}

QSize CChartAxisLabel::measure() {
  if (!visible_ || chart_ == nullptr || text_.empty()) return {0, 0};
  const QSize e = chart_->measure_text(font_.font(), text_);
  // The text's extent plus 4 pixels each way, with width and height swapped for upward text: a
  // 50x12 extent gives 16x54.
  return horizontal_ ? QSize(e.width() + 4, e.height() + 4) : QSize(e.height() + 4, e.width() + 4);
}

void CChartAxisLabel::set_position(int x, int y) {
  const QSize size = measure();
  rect_ = {x, y, x + size.width(), y + size.height()};
}

void CChartAxisLabel::draw(QPainter& painter) {
  if (!visible_ || !painter.isActive() || text_.empty()) return;
  font_.select_into(painter);
  const QPen previous = painter.pen();
  painter.setPen(to_qcolor(text_colour_));
  if (horizontal_) {
    draw_text_top_left(painter, rect_.left, rect_.top + 2, text_);
  } else {
    draw_text_upwards(painter, rect_.left + 2, rect_.top, text_);
  }
  // The pen and font go back so later drawing with this painter is unaffected.
  painter.setPen(previous);
  font_.restore(painter);
}

void CChartAxisLabel::request_redraw() {
  if (chart_ != nullptr) chart_->redraw();
}

}  // namespace movaris::chart
