/*
 * Holds the chart's title as lines of text, each drawn centred in the title rect in its own font,
 * or in the default font when the line has none. The chart calls measure to learn the height to
 * reserve, sets the rect, then calls draw. measure also sets the rect's bottom from its current
 * top.
 */
#include "movaris/chart/chart_title.h"

#include <algorithm>
#include <cstdlib>

#include "movaris/chart/chart_host.h"
#include "movaris/chart/drawing.h"

namespace movaris::chart {

void CChartTitle::add_line(const std::string& text) {
  lines_.push_back(text);
  request_redraw();
}

// An index past the last line gives an empty string, not an error.
std::string CChartTitle::line(unsigned index) const { return index < lines_.size() ? lines_[index] : std::string(); }

void CChartTitle::remove_all_lines() {
  lines_.clear();
  request_redraw();
}

void CChartTitle::set_colour(COLORREF colour) {
  colour_ = colour;
  request_redraw();
}

void CChartTitle::set_visible(bool visible) {
  visible_ = visible;
  request_redraw();
}

void CChartTitle::set_font(const CChartFontSpec& font) {
  default_font_.assign(font);
  request_redraw();
}

void CChartTitle::set_simple_font(int size, const std::string& face) {
  default_font_.set(face, size, false, false, false);
  request_redraw();
}

// The per-line font setters do not ask for a redraw, so the change shows at the next one. Setting
// a font adds an entry even for a line that does not exist yet.
void CChartTitle::set_line_font(int line, const CChartFontSpec& font) { line_fonts_[line].assign(font); }

void CChartTitle::set_line_simple_font(int line, int size, const std::string& face) {
  line_fonts_[line].set(face, size, false, false, false);
}

CChartFontSpec* CChartTitle::line_font(unsigned index) {
  const auto it = line_fonts_.find(static_cast<int>(index));
  return it != line_fonts_.end() ? &it->second : &default_font_;
}

QSize CChartTitle::measure() {
  if (!visible_ || lines_.empty() || chart_ == nullptr) return {0, 0};
  int y = 4;
  int width = 0;
  for (unsigned i = 0; i < lines_.size(); ++i) {
    const QSize e = chart_->measure_text(line_font(i)->font(), lines_[i]);
    y += e.height() + 2;
    width = std::max(width, e.width());
  }
  rect_.bottom = rect_.top + y;
  return {width + 2, y};
}

void CChartTitle::draw(QPainter& painter) {
  if (!visible_ || !painter.isActive() || chart_ == nullptr) return;
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(to_qcolor(colour_));
  int y = 4;
  for (unsigned i = 0; i < lines_.size(); ++i) {
    CChartFontSpec* font = line_font(i);
    const QSize e = chart_->measure_text(font->font(), lines_[i]);
    font->select_into(painter);
    // Centres the line in the rect. With left 10, right 410 and text 100 wide, x = 10 + 200 - 50 =
    // 160.
    const int x = rect_.left + std::abs((rect_.right - rect_.left) / 2) - e.width() / 2;
    draw_text_top_left(painter, x, rect_.top + y, lines_[i]);
    font->restore(painter);
    y += e.height() + 2;
  }
  painter.restore();
}

void CChartTitle::request_redraw() {
  if (chart_ != nullptr) chart_->redraw();
}

}  // namespace movaris::chart
