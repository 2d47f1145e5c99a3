/*
 * Draws a series of candles, each with a body between open and close and wicks up to high and down
 * to low, and finds the candle under a click. Points go into the store. draw_all covers the
 * visible index range and draw_new_points covers only the points added since the last pass. Both
 * go through draw_candles, which clips to the plot and skips any candle with a value the axes
 * can't show. A candle is filled with the series colour when open is above close and white
 * otherwise, with an optional shadow offset down and right by the shadow depth.
 */
#include "movaris/chart/candlestick_serie.h"

#include <algorithm>
#include <cstdlib>

#include "movaris/chart/drawing.h"
#include "series_shapes.h"

namespace movaris::chart {

namespace {

// White fill for candles whose close is not below their open.
constexpr COLORREF kWhite = 0xFFFFFF;

// All five values of a candle must have a place on the axes.
bool shows_candle(const CChartSerie& s, const SChartCandlestickPoint& p) {
  return s.shows_point(p.X, p.low) && s.shows_point(p.X, p.high) && s.shows_point(p.X, p.open) &&
         s.shows_point(p.X, p.close);
}

}  // namespace

// Candles start with a shadow.
CChartCandlestickSerie::CChartCandlestickSerie(ChartHost* chart) : CChartSerieBase(chart) { set_shadow(true); }

void CChartCandlestickSerie::set_width(int width) {
  width_ = width;
  request_redraw();
}

void CChartCandlestickSerie::add_point(const SChartCandlestickPoint& point) {
  // The store returns the index the point landed at, which need not be the end.
  const unsigned index = store_.add_point(point);
  // A candle that went in before candles already drawn shifts them: draw all again.
  show_added_points(*this, index < last_drawn_index_);
}

void CChartCandlestickSerie::add_point(double x, double low, double high, double open, double close) {
  add_point(SChartCandlestickPoint{x, low, high, open, close});
}

// The body spans width_ / 2 either side of the key pixel, plus one pixel right and down: width 7
// gives half 3 and a body 7 pixels wide; an even width such as 6 also gives 7.
ChartRect CChartCandlestickSerie::body_rect(unsigned index) const {
  const SChartCandlestickPoint& p = store_[index];
  const int px = value_to_screen(p.X, p.open).x();
  const int y_open = value_to_screen(p.X, p.open).y();
  const int y_close = value_to_screen(p.X, p.close).y();
  const int half = width_ / 2;
  return {px - half, std::min(y_open, y_close), px + half + 1, std::max(y_open, y_close) + 1};
}

void CChartCandlestickSerie::draw_candle(QPainter& painter, const SChartCandlestickPoint& p) {
  const int px = value_to_screen(p.X, p.open).x();
  const int y_open = value_to_screen(p.X, p.open).y();
  const int y_close = value_to_screen(p.X, p.close).y();
  const int y_low = value_to_screen(p.X, p.low).y();
  const int y_high = value_to_screen(p.X, p.high).y();
  const int half = width_ / 2;
  const ChartRect body{px - half, std::min(y_open, y_close), px + half + 1, std::max(y_open, y_close) + 1};
  const int d = shadow_depth();

  // The shadow is drawn first with the shadow colour for pen and fill, so the candle itself covers
  // it.
  painter.setPen(thin_pen(shadow_colour()));
  painter.setBrush(to_qcolor(shadow_colour()));
  if (has_shadow()) draw_outlined_rectangle(painter, body.moved(d, d));
  // This fill is set now but first used by the body, after the shadow wicks; the pen switches to
  // the series colour before the real wicks and body.
  painter.setBrush(to_qcolor(p.open > p.close ? colour() : kWhite));
  if (has_shadow()) {
    draw_segment(painter, px + d, y_open + d, px + d, y_high + d);
    draw_segment(painter, px + d, y_close + d, px + d, y_low + d);
  }
  painter.setPen(thin_pen(colour()));
  // Wicks go from open to high and from close to low, so they meet the body at either end
  // whichever of the two is greater.
  draw_segment(painter, px, y_open, px, y_high);
  draw_segment(painter, px, y_close, px, y_low);
  draw_outlined_rectangle(painter, body);
}

void CChartCandlestickSerie::draw_candles(QPainter& painter, unsigned first, unsigned end) {
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(clipping_rect().to_qrect(), Qt::IntersectClip);
  for (unsigned i = first; i < end; ++i) {
    if (shows_candle(*this, store_[i])) draw_candle(painter, store_[i]);
  }
  painter.restore();
}

void CChartCandlestickSerie::draw_all(QPainter& painter) {
  draw_visible_points(painter, false, [&](unsigned first, unsigned end) { draw_candles(painter, first, end); });
}

void CChartCandlestickSerie::draw_new_points(QPainter& painter) {
  draw_points_since_last(painter, [&](unsigned first, unsigned end) { draw_candles(painter, first, end); });
}

void CChartCandlestickSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  if (name().empty() || !painter.isActive()) return;
  // The body is centred in the area with the candle's width; e.g. an area 21 wide and width 7
  // leave e = 7 on each side, and the wicks reach the top and bottom edges from the body's ends.
  const int e = (area.width() - width_) / 2;
  const int middle = area.left + area.width() / 2;
  painter.save();
  painter.setPen(thin_pen(colour()));
  painter.setBrush(to_qcolor(colour()));
  draw_outlined_rectangle(painter, {area.left + e, area.top + 4, area.right - e + 1, area.bottom - 3});
  draw_segment(painter, middle, area.top + 4, middle, area.top);
  draw_segment(painter, middle, area.bottom - 3, middle, area.bottom);
  painter.restore();
}

bool CChartCandlestickSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || !visible_index_range(&first, &last)) return false;
  // Starts one candle before the first visible one, so a candle whose key lies just off the axis
  // but whose body still reaches in can be hit.
  if (first > 0) --first;
  const int half = width_ / 2;
  // Up to the last visible candle: last is below the count, so no read
  // goes past the last point. On a store ordered by X only the candles
  // whose body can take the click.
  if (!narrow_by_key_pixels(true, point.x() - std::abs(half), point.x() + std::abs(half), 0, &first, &last)) {
    return false;
  }
  for (unsigned i = first; i <= last; ++i) {
    const SChartCandlestickPoint& p = store_[i];
    if (!shows_candle(*this, p)) continue;
    // Unlike body_rect, the hit area runs from low to high, so a click on a wick counts too.
    const int px = value_to_screen(p.X, p.low).x();
    const int y_low = value_to_screen(p.X, p.low).y();
    const int y_high = value_to_screen(p.X, p.high).y();
    const ChartRect r{px - half, std::min(y_low, y_high), px + half + 1, std::max(y_low, y_high) + 1};
    if (r.contains(point)) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace movaris::chart
