// A thin solid line drawn straight onto an image with the pixels that the
// raster engine's one-pixel stroke gives its polylines, for less work: the
// painter's stroke goes through its span and clip machinery for every row
// of a segment, and a noisy line goes up and down each pixel column
// several times. Polylines whose vertices all lie inside the image are
// walked here with the stroke's own fixed-point steps, caps and rules for
// where one segment meets the next; the rest (cut at the device's edges,
// closed, or a single point) still go to the painter. The tests compare
// every drawing with the same polylines drawn by QPainter.
// Used by the line series on the UI thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include "movaris/chart/line_geometry.h"

namespace movaris::chart {

// Whether the painter's pen draws one opaque pixel per step without
// antialiasing, the case the thin drawing reproduces. The image must be
// the painter's plain target (plain_image_target) and the clip a rectangle.
bool draws_thin_line(const QPainter& painter, const QImage& image);

// The polylines as painter.drawPolyline draws each of them with the
// painter's pen, within `clip`, the painter's clip rectangle.
void draw_thin_polylines(QPainter& painter, QImage& image, const QRect& clip, const Polylines& lines);

}  // namespace movaris::chart
