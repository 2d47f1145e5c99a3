// Drawing helpers shared by the chart's parts: pens, straight segments and
// text placed by the top-left corner of its cell, and the one seam through
// which every text is measured (layout tests put fixed extents behind it).
#pragma once

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QSize>
#include <QStaticText>
#include <string>

#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"

namespace movaris::chart {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width is the advance of the text, height the font's ascent plus descent.
  virtual QSize text_extent(const QFont& font, const std::string& text) const = 0;
};

// Measures with Qt's font metrics.
class FontMetricsMeasurer : public TextMeasurer {
 public:
  QSize text_extent(const QFont& font, const std::string& text) const override;
};

// The image under a painter that puts an opaque colour on exactly the
// pixels it is given, replacing them: no transform, clip, blending or
// opacity in between. Null when the painter does more than that.
QImage* plain_image_target(QPainter& painter);

// A one-pixel solid pen.
QPen thin_pen(COLORREF colour);
// Pen of a series. Styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
// 5 none, 6 solid. A geometric pen draws the style's dashes; a plain pen is
// always solid.
QPen series_pen(COLORREF colour, int width, int style, bool geometric);

// A straight line from (x1, y1) towards (x2, y2); for horizontal and vertical
// lines the end pixel itself is left out, so (x, y)-(x + 3, y) covers three
// pixels.
void draw_segment(QPainter& painter, int x1, int y1, int x2, int y2);
// Frames a rectangle through its four corners (left, top) .. (right, bottom).
void draw_frame(QPainter& painter, const ChartRect& rect);
// Text whose cell has its top-left corner at (x, y).
void draw_text_top_left(QPainter& painter, int x, int y, const std::string& text);
// The same for a text laid out once and drawn again and again (the same
// pixels, without shaping the text each time).
void draw_text_top_left(QPainter& painter, int x, int y, const QStaticText& text);
// Text turned by 90 degrees, running upwards from (x, y); its cell lies to
// the right of x and above y.
void draw_text_upwards(QPainter& painter, int x, int y, const std::string& text);

}  // namespace movaris::chart
