// The title above the plotting area: lines of text, centred, each in the
// default font or a font of its own.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QSize>
#include <map>
#include <string>
#include <vector>

#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"
#include "movaris/chart/font_spec.h"

namespace movaris::chart {

class ChartHost;

class CChartTitle {
 public:
  explicit CChartTitle(ChartHost* chart) : chart_(chart) {}
  virtual ~CChartTitle() = default;

  void add_line(const std::string& text);
  // A copy of the line; empty when the index is out of range.
  std::string line(unsigned index) const;
  unsigned line_count() const { return static_cast<unsigned>(lines_.size()); }
  void remove_all_lines();
  void set_colour(COLORREF colour);
  void set_visible(bool visible);
  void set_font(const CChartFontSpec& font);
  void set_simple_font(int size, const std::string& face);
  // Line fonts take effect at the next redraw.
  void set_line_font(int line, const CChartFontSpec& font);
  void set_line_simple_font(int line, int size, const std::string& face);

  // (widest line + 2, 4 + the height of every line + 2 each); (0, 0) when
  // hidden or without lines.
  QSize measure();
  void draw(QPainter& painter);
  bool contains_point(QPoint point) const { return rect_.contains(point); }

  COLORREF colour() const { return colour_; }
  bool is_visible() const { return visible_; }
  const ChartRect& rect() const { return rect_; }
  // Set by the chart at every layout.
  void set_rect(const ChartRect& rect) { rect_ = rect; }

 private:
  CChartFontSpec* line_font(unsigned index);
  void request_redraw();

  ChartHost* chart_;
  std::vector<std::string> lines_;
  std::map<int, CChartFontSpec> line_fonts_;
  bool visible_ = true;
  CChartFontSpec default_font_;
  COLORREF colour_ = 0;
  ChartRect rect_;
};

}  // namespace movaris::chart
