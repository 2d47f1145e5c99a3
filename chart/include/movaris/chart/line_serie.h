// A series drawn as a polyline through its points, or as a smooth curve,
// with an optional shadow. Its polylines are drawn solid (solid_line.h) or
// dashed (dashed_line.h), its curve smooth (smooth_line.h); each way keeps
// what its next drawing can use again, as do the polylines of the last
// full redraw (kept_polylines.h).
#pragma once

#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QRect>
#include <memory>
#include <vector>

#include "movaris/chart/line_geometry.h"
#include "movaris/chart/xy_serie.h"

namespace movaris::chart {

class DashedLine;
class KeptPolylines;
class LineEndPixels;
class SmoothLine;
class SolidLine;
struct LineBasis;
struct PixelRun;

class CChartLineSerie : public CChartXYSerie {
 public:
  explicit CChartLineSerie(ChartHost* chart);
  ~CChartLineSerie() override;

  void set_pen_width(int width);
  // 0 solid; other values are dash styles (see series_pen) and make every
  // pen of the series, the legend sample's too, draw that style.
  void set_pen_style(int style);
  void set_smooth(bool smooth);
  int pen_width() const { return pen_width_; }
  int pen_style() const { return pen_style_; }
  bool is_smooth() const { return smooth_; }

  // A square tolerance of 3 pixels around each segment; a hit within 5
  // pixels of a segment's end reports that point, the later end winning.
  bool hit_test(const QPoint& point, unsigned* index) const override;
  // Also the values where the line crosses the horizontal axis's minimum
  // and maximum, so a range fitted to it keeps the line inside the plot.
  bool visible_vertical_extent(double* minimum, double* maximum) const override;
  void draw_legend_sample(QPainter& painter, const ChartRect& area) override;
  void draw_new_points(QPainter& painter) override;
  void draw_all(QPainter& painter) override;

  // The unsmoothed curve: pixels of the points on the plot plus one on each
  // side, a pixel kept only when it differs from the one kept before it. A
  // point that an axis has no place for (a non-finite coordinate, or one at
  // or below zero on a logarithmic axis) breaks the line; a segment that
  // reaches far off the plot is cut where it leaves the pixel limit. With
  // more points than the plot has columns, drawing reduces each column to
  // the vertices that give the same pixels.
  std::vector<QPolygon> visible_polylines() const;
  // The smoothed curve through all points, as P0, C1[0], C2[0], P1, ... Pm
  // for each unbroken run of at least two points.
  std::vector<std::vector<QPointF>> bezier_runs() const;

 private:
  // The points drawn: those whose key lies on the plot's pixels (widened by
  // what a wide pen or the shadow reaches), one before them and two after;
  // every point of an unordered series.
  bool drawn_range(unsigned* first, unsigned* last) const;
  QPen pen(COLORREF colour) const;
  // Points first .. last as polylines, built into the memory of `spare`.
  Polylines polylines(unsigned first, unsigned last, PolylineBuilder::Reduction reduction, Polylines spare = {}) const;
  // Whether the plot's columns hold a run of values or more of the points.
  bool holds_runs_per_column(unsigned first, unsigned last) const;
  // With more points than columns: a solid line is reduced by pixel
  // columns, a dashed one by straight runs (both keep the picture).
  PolylineBuilder::Reduction reduction(unsigned points, int columns) const;
  // Whether point i's key lies on the plot's pixels (of an ordered store).
  bool key_on_plot(unsigned i) const;
  // The points and the axes a drawing is made from.
  LineBasis basis() const;
  // The runs of at least two points from `begin` on that the axes have a place for.
  std::vector<PixelRun> pixel_runs(unsigned begin) const;

  // The full redraw of points first .. last as polylines, solid or dashed,
  // with `plain_image` the painter's plain target or null and `clip` its
  // clip rectangle.
  void draw_straight(QPainter& painter, unsigned first, unsigned last, QImage* plain_image, const QRect& clip);
  // Appended to a smooth curve: the segments whose control points the new
  // points move by any visible amount, drawn over the curve as it was.
  void draw_smooth_tail(QPainter& painter);
  // Before a solid line that the painter draws (not thin onto the image's
  // pixels) goes on from the polylines' first vertex: the pixels its end
  // was drawn over are noted. After: where the drawing went on from the
  // last end, those are put back and the line drawn there again from the
  // points around it, as one drawing of the whole line draws it.
  void note_painted_end(QPainter& painter, const Polylines& lines, const QPen& line_pen, QImage* plain_image,
                        const QRect& clip);
  void redraw_around(QPainter& painter, const QRect& area, const QPen& line_pen, const QRect& clip);

  int pen_width_ = 1;
  int pen_style_ = 0;
  bool smooth_ = false;
  // The ways of drawing and what each keeps, private to the chart's sources.
  std::unique_ptr<KeptPolylines> kept_polylines_;
  std::unique_ptr<DashedLine> dashed_;
  std::unique_ptr<SolidLine> solid_;
  std::unique_ptr<SmoothLine> smooth_line_;
  std::unique_ptr<LineEndPixels> painted_end_;
};

}  // namespace movaris::chart
