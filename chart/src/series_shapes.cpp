/*
 * Holds drawing helpers the series share. Outlined rectangles and ellipses shrink by a pixel when
 * a pen is set, so that the outline stays within the rectangle's cells. An axis line's pixel comes
 * from the axis's edge percentage across the clip, a bar is filled in layers, and stored points
 * are pushed to the screen.
 */
#include "series_shapes.h"

#include <QImage>
#include <algorithm>

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_host.h"
#include "movaris/chart/chart_serie.h"
#include "movaris/chart/gradient.h"

namespace movaris::chart {

ChartRect normalised(const ChartRect& r) {
  // {5, 8, 2, 3} becomes {2, 3, 5, 8}.
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

namespace {

// With a pen, Qt's outline of QRect(x, y, w, h) reaches x + w: one less
// than the cell count the chart's rectangles speak of.
QRect outline_rect(const ChartRect& r) { return QRect(r.left, r.top, r.width() - 1, r.height() - 1); }

bool has_pen(const QPainter& painter) { return painter.pen().style() != Qt::NoPen; }

}  // namespace

void draw_outlined_rectangle(QPainter& painter, const ChartRect& rect) {
  if (rect.is_empty()) return;
  // Without a pen, the fill of QRect(l, t, w, h) covers exactly w by h pixels, so the rectangle is
  // used as it is.
  painter.drawRect(has_pen(painter) ? outline_rect(rect) : rect.to_qrect());
}

void draw_outlined_ellipse(QPainter& painter, const ChartRect& rect) {
  if (rect.is_empty()) return;
  painter.drawEllipse(has_pen(painter) ? outline_rect(rect) : rect.to_qrect());
}

int axis_edge_pixel(const CChartAxis& axis, const ChartRect& clip) {
  const long long percent = axis.edge_percent();
  // The product is taken in long long. For a horizontal axis with clip top 10 and bottom 210, 100
  // percent gives 210 and 0 percent gives 10.
  if (axis.is_horizontal()) return static_cast<int>((clip.bottom - clip.top) * percent / 100 + clip.top);
  return static_cast<int>((clip.right - clip.left) * percent / 100 + clip.left);
}

void fill_bar(QPainter& painter, const ChartRect& rect, const BarLook& look) {
  if (look.shadow) {
    // The shadow goes first and the bar then covers all of it except a strip of shadow_depth along
    // the bar's right and bottom.
    painter.fillRect(rect.moved(look.shadow_depth, look.shadow_depth).to_qrect(), to_qcolor(look.shadow_colour));
  }
  // The whole rectangle takes the border colour, and the inside drawn next leaves only a band
  // border_width wide showing.
  painter.fillRect(rect.to_qrect(), to_qcolor(look.style.border_colour));
  const ChartRect inside = rect.deflated(look.style.border_width);
  // A border as wide as half the bar leaves no inside, only border.
  if (inside.is_empty()) return;
  if (look.style.gradient) {
    fill_chart_gradient(painter, inside, look.colour, look.style.gradient_colour, look.style.gradient_type);
  } else {
    painter.fillRect(inside.to_qrect(), to_qcolor(look.colour));
  }
}

void show_added_points(CChartSerie& series, bool inserted_before_drawn) {
  series.update_axes(false);
  ChartHost* host = series.chart();
  // Without a host the axes are updated but nothing is drawn.
  if (host == nullptr) return;
  if (inserted_before_drawn) {
    host->redraw();
    return;
  }
  host->draw_new_points_later(&series);
}

}  // namespace movaris::chart
