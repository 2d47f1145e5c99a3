/*
 * Fills chart areas with linear gradients and draws edges from one-pixel strips.
 * fill_chart_gradient chooses a horizontal, a vertical or a mirrored two-band fill by type.
 * draw_edge draws an outer ring and an inner ring, with colours chosen by the bits of edge_type
 * from a set that palette_edge_colours takes from the application palette.
 */
#include "movaris/chart/gradient.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPalette>

namespace movaris::chart {

namespace {

// Fills [left, right) x [top, bottom) from colour `from` to colour `to`,
// along x when `along_x`, else along y.
void fill_band(QPainter& painter, const ChartRect& band, COLORREF from, COLORREF to, bool along_x) {
  if (band.is_empty()) return;
  // The gradient line spans the band's own edges, so the first colour starts at its left or top
  // and the second is reached at its right or bottom, wherever the band sits.
  QLinearGradient gradient =
      along_x ? QLinearGradient(band.left, 0, band.right, 0) : QLinearGradient(0, band.top, 0, band.bottom);
  gradient.setColorAt(0, to_qcolor(from));
  gradient.setColorAt(1, to_qcolor(to));
  painter.fillRect(band.to_qrect(), gradient);
}

void fill_strip(QPainter& painter, int x, int y, int w, int h, COLORREF colour) {
  // Zero or negative sizes draw nothing.
  if (w > 0 && h > 0) painter.fillRect(x, y, w, h, to_qcolor(colour));
}

// One ring of an edge: top and left in `top_left`, bottom and right in
// `bottom_right`.
void draw_ring(QPainter& painter, const ChartRect& r, COLORREF top_left, COLORREF bottom_right) {
  // The bottom and right strips sit at bottom - 1 and right - 1, inside the rectangle's exclusive
  // edges. The bottom-right colour is painted last, so it wins at the top-right and bottom-left
  // corners.
  fill_strip(painter, r.left, r.top, r.width(), 1, top_left);
  fill_strip(painter, r.left, r.top, 1, r.height(), top_left);
  fill_strip(painter, r.left, r.bottom - 1, r.width(), 1, bottom_right);
  fill_strip(painter, r.right - 1, r.top, 1, r.height(), bottom_right);
}

}  // namespace

void fill_chart_gradient(QPainter& painter, const ChartRect& r, COLORREF first, COLORREF second, int type) {
  switch (type) {
    case 0:
      fill_band(painter, r, first, second, true);
      break;
    case 1:
      fill_band(painter, r, first, second, false);
      break;
    case 2: {
      // An odd width leaves the rightmost column as it was.
      const int half = r.width() / 2;
      fill_band(painter, {r.left, r.top, r.left + half, r.bottom}, first, second, true);
      // The second band runs back from the second colour to the first, mirroring the fill about
      // the middle. For example, width 10 at left 0 gives bands 0 to 5 and 5 to 10.
      fill_band(painter, {r.left + half, r.top, r.left + 2 * half, r.bottom}, second, first, true);
      break;
    }
    // Any type other than 0, 1 or 2 gives the vertical mirrored fill, which leaves an odd height's
    // bottom row untouched.
    default: {
      const int half = r.height() / 2;
      fill_band(painter, {r.left, r.top, r.right, r.top + half}, first, second, false);
      fill_band(painter, {r.left, r.top + half, r.right, r.top + 2 * half}, second, first, false);
      break;
    }
  }
}

EdgeColours palette_edge_colours() {
  // The colours are read from the palette at the moment of the call.
  const QPalette palette = QApplication::palette();
  return {from_qcolor(palette.color(QPalette::Midlight)), from_qcolor(palette.color(QPalette::Light)),
          from_qcolor(palette.color(QPalette::Dark)), from_qcolor(palette.color(QPalette::Shadow))};
}

void draw_edge(QPainter& painter, const ChartRect& rect, unsigned edge_type, const EdgeColours& c) {
  // Bit 1 gives the outer ring light top and left sides, and bit 2 dark ones; bit 1 wins when both
  // are set. Bits 4 and 8 do the same for the ring one pixel inside. An edge_type of 0 draws
  // nothing.
  if (edge_type & 1u) {
    draw_ring(painter, rect, c.light, c.dark_shadow);
  } else if (edge_type & 2u) {
    draw_ring(painter, rect, c.shadow, c.highlight);
  }
  const ChartRect inner = rect.deflated(1);
  if (edge_type & 4u) {
    draw_ring(painter, inner, c.highlight, c.shadow);
  } else if (edge_type & 8u) {
    draw_ring(painter, inner, c.dark_shadow, c.light);
  }
}

}  // namespace movaris::chart
