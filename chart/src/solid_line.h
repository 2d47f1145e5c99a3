// A line series' polylines drawn with a solid pen: straight onto the
// image's pixels where the thin drawing gives what the painter would
// (thin_line_drawing.h), else by the painter, cut ends in their exact places.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include "movaris/chart/line_geometry.h"

namespace movaris::chart {

// `plain_image` is the painter's plain target (plain_image_target) or null,
// `clip` the painter's clip rectangle.
void draw_solid_polylines(QPainter& painter, const Polylines& lines, const QPen& pen, QImage* plain_image,
                          const QRect& clip);

}  // namespace movaris::chart
