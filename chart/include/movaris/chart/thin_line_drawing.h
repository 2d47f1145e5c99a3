// A thin solid line drawn straight onto an image with the pixels that the
// raster engine's one-pixel stroke gives its polylines, for less work: the
// stroke paints a vertical segment one row at a time, and a noisy line
// goes up and down each pixel column several times.
//
// A long vertical segment is cut a few rows from each end. The stroke
// draws what lies before and after the cut as polylines of their own, and
// the rows between the cut ends are filled. The stroke carries only the
// last pixel and the direction of a segment on to the next one, and a
// polyline of its own starts afresh, capped; so every segment keeps its
// pixels, the cut one has its ends as before, and the fill gives it its
// middle. A short polyline between two cuts that only turns or passes on
// down one column paints the rows between its ends: it is filled too.
// What these rules rest on is the raster engine's, and the tests compare
// every drawing with the whole polylines drawn by QPainter.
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
