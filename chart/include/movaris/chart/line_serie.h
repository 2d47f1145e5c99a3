// A series drawn as a polyline through its points, or as a smooth curve,
// with an optional shadow.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "movaris/chart/line_geometry.h"
#include "movaris/chart/painted_runs.h"
#include "movaris/chart/xy_serie.h"

namespace movaris::chart {

class CChartLineSerie : public CChartXYSerie {
 public:
  explicit CChartLineSerie(CChartWindow* chart) : CChartXYSerie(chart) {}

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
  // Points first .. last as polylines.
  Polylines polylines(unsigned first, unsigned last, PolylineBuilder::Reduction reduction) const;
  // Whether the plot's columns hold a run of values or more of the points.
  bool holds_runs_per_column(unsigned first, unsigned last) const;
  // Solid pens draw the polylines; dashed ones their dashes, whose pattern
  // goes on from the last drawing.
  // With a plain image under the painter (nothing in between but the
  // series' clip, `clip`), a thin solid line is drawn onto its pixels
  // (thin_line_drawing.h), and a thin dashed line leaves out the dashes
  // down a pixel column that its other dashes paint over.
  void draw_polylines(QPainter& painter, const Polylines& lines, COLORREF colour, Dasher* dasher, QImage* plain_image,
                      const QRect& clip) const;
  // Where the dashes of a thin line may leave out what their others paint
  // over (the plot's part of the image), or nothing where they may not.
  std::optional<QRect> dash_coverage_area(const QPainter& painter, const QImage* plain_image) const;
  void dashes(const Polylines& lines, Dasher* dasher, const std::optional<QRect>& coverage_area,
              const Dasher::DashBatch& batch) const;
  void draw_dashes(QPainter& painter, COLORREF colour, const std::vector<QLineF>& dashes) const;
  std::vector<double> dash_pattern() const;
  // With more points than columns: a solid line is reduced by pixel
  // columns, a dashed one by straight runs (both keep the picture).
  PolylineBuilder::Reduction reduction(unsigned points, int columns) const;

  // Appended to a smooth curve: the segments whose control points the new
  // points move by any visible amount, drawn over the curve as it was.
  void draw_smooth_tail(QPainter& painter);
  // What the smooth curve was last drawn through, on which axes.
  struct SmoothDrawn {
    unsigned count = 0;
    std::uint64_t revision = 0;
    const CChartAxis* horizontal = nullptr;
    const CChartAxis* vertical = nullptr;
    AxisScale horizontal_scale;
    AxisScale vertical_scale;
    bool between_ticks = false;
    bool operator==(const SmoothDrawn&) const = default;
  };
  SmoothDrawn smooth_state() const;

  int pen_width_ = 1;
  int pen_style_ = 0;
  bool smooth_ = false;
  SmoothDrawn smooth_drawn_;
  Dasher dasher_;
  // The polylines of the last full redraw and what they were built from: a
  // redraw of the same points on the same axes and clip draws them again.
  struct DrawnLines {
    SmoothDrawn state;
    unsigned first = 0;
    unsigned last = 0;
    PolylineBuilder::Reduction reduction = PolylineBuilder::kKeepAll;
    ChartRect clip;
    bool operator==(const DrawnLines&) const = default;
  };
  std::optional<DrawnLines> drawn_lines_;
  Polylines drawn_polylines_;
  // The dashes of the last full redraw's line, and the pattern as they
  // left it: a redraw of the same polylines with the same pattern and
  // coverage draws them again. Onto a plain image they are kept as the
  // pixels they painted (a noisy line has millions of short dashes).
  struct DrawnDashes {
    DrawnLines lines;
    std::vector<double> pattern;
    std::optional<QRect> coverage_area;
    QSize image_size;
    QImage::Format image_format = QImage::Format_Invalid;
    bool operator==(const DrawnDashes&) const = default;
  };
  std::optional<DrawnDashes> drawn_dashes_;
  std::vector<QLineF> drawn_dash_lines_;
  std::optional<PaintedRuns> drawn_dash_pixels_;
  Dasher dasher_after_drawn_;
};

}  // namespace movaris::chart
