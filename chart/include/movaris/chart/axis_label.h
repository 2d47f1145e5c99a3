// The caption of an axis: one text beside the tick labels, turned upwards
// on a vertical axis.
#pragma once

#include <QPainter>
#include <QSize>
#include <string>

#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"
#include "movaris/chart/font_spec.h"

namespace movaris::chart {

class ChartHost;

class CChartAxisLabel {
 public:
  virtual ~CChartAxisLabel() = default;

  void set_text(const std::string& text);
  void set_colour(COLORREF colour);
  void set_visible(bool visible);
  void set_font(const CChartFontSpec& font);
  void set_simple_font(int size, const std::string& face);

  // Text extent plus 4 in each direction, width and height swapped on a
  // vertical axis; (0, 0) when hidden, empty or not on a chart.
  QSize measure();
  void set_position(int x, int y);
  void draw(QPainter& painter);

  const std::string& text() const { return text_; }
  COLORREF colour() const { return text_colour_; }
  bool is_visible() const { return visible_; }
  const ChartRect& rect() const { return rect_; }
  CChartFontSpec& font() { return font_; }

  // Set by the axis that owns the caption.
  void set_chart(ChartHost* chart) { chart_ = chart; }
  void set_horizontal(bool horizontal);

 private:
  void request_redraw();

  ChartHost* chart_ = nullptr;
  bool visible_ = true;
  ChartRect rect_;
  COLORREF text_colour_ = 0;
  bool horizontal_ = true;
  CChartFontSpec font_{"Microsoft Sans Serif", 100};
  std::string text_;
};

}  // namespace movaris::chart
