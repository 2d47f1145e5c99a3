// A series of candles: per point a body from open to close and wicks to the
// low and the high. A candle that closes at or above its open is white, one
// that closes below it is filled with the series colour. The shadow is on
// from construction.
#pragma once

#include "movaris/chart/serie_base.h"

namespace movaris::chart {

class CChartCandlestickSerie : public CChartSerieBase<SChartCandlestickPoint> {
 public:
  explicit CChartCandlestickSerie(ChartHost* chart);

  void set_width(int width);
  int width() const { return width_; }
  // Stores the point by X, updates the axes and draws the new candle.
  void add_point(const SChartCandlestickPoint& point);
  void add_point(double x, double low, double high, double open, double close);
  // Index arguments must be below point_count().
  const SChartCandlestickPoint& point(unsigned index) const { return store_[index]; }

  // The first candle, from the one before the visible ones to the last
  // visible one, whose wick span holds the point.
  bool hit_test(const QPoint& point, unsigned* index) const override;
  void draw_legend_sample(QPainter& painter, const ChartRect& area) override;
  void draw_new_points(QPainter& painter) override;
  void draw_all(QPainter& painter) override;

  // The body of a candle: open to close, width pixels wide around the
  // point's pixel.
  ChartRect body_rect(unsigned index) const;

 private:
  void draw_candles(QPainter& painter, unsigned first, unsigned end);
  void draw_candle(QPainter& painter, const SChartCandlestickPoint& p);

  int width_ = 7;
};

}  // namespace movaris::chart
