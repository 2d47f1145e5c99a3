/*
 * Pen, text and line helpers for QPainter drawing. draw_segment drops the end pixel of
 * axis-aligned segments. draw_frame covers the rectangle's corners inclusively. Both fill
 * axis-aligned runs as one-pixel rectangles when the pen paints plain opaque pixels with no
 * transform, and stroke otherwise. plain_image_target reports whether the painter targets an
 * unshared 32-bit raster image it could write to directly. The text helpers place text by its
 * top-left corner.
 */
#include "movaris/chart/drawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QRect>
#include <QString>
#include <QTransform>
#include <algorithm>

namespace movaris::chart {

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// True when the painter's pen draws a line of one opaque pixel per step
// straight onto the device's pixels: a one-to-one thin solid line, which
// along an axis covers exactly a one-pixel-wide rectangle.
bool draws_plain_pixels(const QPainter& painter) {
  const QPen& pen = painter.pen();
  // Each condition rules out something a filled rectangle would not reproduce: dashes, width, a
  // patterned or translucent brush, blending, antialiasing, or a scale or offset.
  return pen.style() == Qt::SolidLine && pen.isCosmetic() && pen.widthF() <= 1 &&
         pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255 && painter.opacity() == 1 &&
         painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
         !painter.testRenderHint(QPainter::Antialiasing) && painter.deviceTransform().type() == QTransform::TxNone;
}

// The pixels from (x1, y1) to (x2, y2), both included, on one row or column;
// the raster engine fills a rectangle row by row where it strokes a vertical
// line one span per pixel.
void fill_run(QPainter& painter, int x1, int y1, int x2, int y2) {
  // The rectangle is built from its sorted corners, so the order of the ends does not matter.
  // QRect from two points includes both, so a run from 5 to 8 fills four pixels.
  painter.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
                   painter.pen().color());
}

}  // namespace

QImage* plain_image_target(QPainter& painter) {
  // Returns null unless the painter is the raster engine on a QImage with no clip, transform,
  // reduced opacity or blending other than source-over.
  if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
      painter.device()->devType() != QInternal::Image || painter.hasClipping() ||
      painter.deviceTransform().type() != QTransform::TxNone || painter.opacity() != 1 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return nullptr;
  }
  auto* image = static_cast<QImage*>(painter.device());
  const QImage::Format format = image->format();
  const bool argb = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                    format == QImage::Format_ARGB32_Premultiplied;
  // A shared image would be copied by the first write, away from the painter.
  return argb && image->isDetached() ? image : nullptr;
}

QSize FontMetricsMeasurer::text_extent(const QFont& font, const std::string& text) const {
  const QFontMetrics metrics(font);
  // Height is ascent plus descent, without leading, and width is the text's horizontal advance.
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.ascent() + metrics.descent()};
}

QPen thin_pen(COLORREF colour) {
  QPen pen(to_qcolor(colour));
  // Width 0 gives Qt's cosmetic pen, one device pixel wide under any transform, which
  // draws_plain_pixels requires.
  pen.setWidth(0);
  return pen;
}

QPen series_pen(COLORREF colour, int width, int style, bool geometric) {
  QPen pen(to_qcolor(colour));
  pen.setWidth(std::max(width, 1));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  // A non-geometric pen stays solid whatever the style. Styles outside 1 to 5 also give a solid
  // line.
  if (!geometric) return pen;
  switch (style) {
    case 1:
      pen.setStyle(Qt::DashLine);
      break;
    case 2:
      pen.setStyle(Qt::DotLine);
      break;
    case 3:
      pen.setStyle(Qt::DashDotLine);
      break;
    case 4:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    case 5:
      pen.setStyle(Qt::NoPen);
      break;
    default:
      pen.setStyle(Qt::SolidLine);
      break;
  }
  // Broken lines get flat caps, since round caps would lengthen every dash and dot.
  if (pen.style() != Qt::SolidLine) pen.setCapStyle(Qt::FlatCap);
  return pen;
}

void draw_segment(QPainter& painter, int x1, int y1, int x2, int y2) {
  // A zero-length segment draws nothing.
  if (x1 == x2 && y1 == y2) return;
  if (x1 == x2) {
    // An axis-aligned segment loses its end pixel, so (10,5) to (10,9) covers rows 5 to 8, and
    // segments joined end to end do not share a pixel. A two-pixel segment becomes a point.
    // Diagonals keep their end.
    y2 -= sign(y2 - y1);
  } else if (y1 == y2) {
    x2 -= sign(x2 - x1);
  }
  if (x1 == x2 && y1 == y2) {
    painter.drawPoint(x1, y1);
  } else if ((x1 == x2 || y1 == y2) && draws_plain_pixels(painter)) {
    fill_run(painter, x1, y1, x2, y2);
  } else {
    painter.drawLine(x1, y1, x2, y2);
  }
}

void draw_frame(QPainter& painter, const ChartRect& rect) {
  // Each run includes both ends, so the right and bottom sides are drawn. The corners are filled
  // twice, which opaque plain pixels leave unchanged.
  if (draws_plain_pixels(painter)) {
    fill_run(painter, rect.left, rect.top, rect.right, rect.top);
    fill_run(painter, rect.right, rect.top, rect.right, rect.bottom);
    fill_run(painter, rect.left, rect.bottom, rect.right, rect.bottom);
    fill_run(painter, rect.left, rect.top, rect.left, rect.bottom);
    return;
  }
  const QPoint corners[] = {{rect.left, rect.top},
                            {rect.right, rect.top},
                            {rect.right, rect.bottom},
                            {rect.left, rect.bottom},
                            {rect.left, rect.top}};
  // The first corner is repeated to close the frame.
  painter.drawPolyline(corners, 5);
}

void draw_text_top_left(QPainter& painter, int x, int y, const std::string& text) {
  // drawText puts the baseline at y, so the ascent is added to bring the text's top to y.
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), QString::fromStdString(text));
}

void draw_text_top_left(QPainter& painter, int x, int y, const QStaticText& text) {
  // drawStaticText already places text by its top-left corner, so no ascent is added.
  painter.drawStaticText(QPoint(x, y), text);
}

void draw_text_upwards(QPainter& painter, int x, int y, const std::string& text) {
  painter.save();
  painter.translate(x, y);
  // After turning -90 degrees the text runs upwards from (x, y) with its top facing left. save and
  // restore keep the rotation from reaching later drawing.
  painter.rotate(-90);
  painter.drawText(QPoint(0, painter.fontMetrics().ascent()), QString::fromStdString(text));
  painter.restore();
}

}  // namespace movaris::chart
