// A thin solid line drawn straight onto an image with the pixels that the
// raster engine's one-pixel stroke gives its polylines, for less work: the
// painter's stroke goes through its span and clip machinery for every row
// of a segment, and a noisy line goes up and down each pixel column
// several times. Polylines are walked here with the stroke's own
// fixed-point steps, caps and rules for where one segment meets the next,
// segments that reach off the image cut at its bounds as the stroke cuts
// them; the rest (cut at the pixel limit, closed, or a single point) still
// go to the painter. The tests compare every drawing with the same
// polylines drawn by QPainter.
// Used by the line series on the UI thread.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "movaris/chart/line_geometry.h"

namespace movaris::chart {

// Whether the painter's pen draws one opaque pixel per step without
// antialiasing, the case the thin drawing reproduces. The image must be
// the painter's plain target (plain_image_target) and the clip a rectangle.
bool draws_thin_line(const QPainter& painter, const QImage& image);
// The same once the painter's pen is `pen`.
bool draws_thin_line(const QPainter& painter, const QPen& pen, const QImage& image);

// The last segment of a thin drawing, for a later drawing that goes on from
// its last vertex: the stroke's state before the segment and the pixels it
// painted over. The later drawing takes the segment back and draws it again
// as a middle one, without the cap that ended the line, so that the two
// drawings leave what one drawing of the whole line leaves.
struct ThinLineEnd {
  QPoint start;  // of its polyline
  QPoint from;
  QPoint to;
  bool capped_start = false;
  QPoint last_pixel;
  int last_direction = 0;
  bool last_axis_aligned = false;
  // What it was drawn on.
  const uchar* bits = nullptr;
  QSize size;
  QRect clip;
  QRgb colour = 0;
  // Pixel offsets with their colours before the segment.
  std::vector<std::pair<qsizetype, QRgb>> painted_over;
};

// The polylines as painter.drawPolyline draws each of them with the
// painter's pen, within `clip`, the painter's clip rectangle. With `end`,
// a first polyline that starts where the end left off goes on from it when
// the image, clip and colour are those it was drawn with; `end` then holds
// the end of this drawing's last polyline, or nothing where that did not
// go through the thin drawing.
void draw_thin_polylines(QPainter& painter, QImage& image, const QRect& clip, const Polylines& lines,
                         std::optional<ThinLineEnd>* end = nullptr);

// The lines as one painter.drawLines call draws them with the painter's
// pen, within `clip`, the painter's clip rectangle: one stroke, in which a
// line that turns back from the way of the line before it has its start
// capped. Dashed lines hand their dashes over in such calls.
void draw_thin_lines(QPainter& painter, QImage& image, const QRect& clip, const QLineF* lines, std::size_t n);

}  // namespace movaris::chart
