// A line series' polylines drawn with a solid pen: straight onto the
// image's pixels where the thin drawing gives what the painter would
// (thin_line_drawing.h), else by the painter, cut ends in their exact places.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <optional>

#include "movaris/chart/line_geometry.h"
#include "movaris/chart/thin_line_drawing.h"

namespace movaris::chart {

// `plain_image` is the painter's plain target (plain_image_target) or null,
// `clip` the painter's clip rectangle. With `end`, a thin line goes on from
// and notes its end (draw_thin_polylines); any other drawing forgets it.
void draw_solid_polylines(QPainter& painter, const Polylines& lines, const QPen& pen, QImage* plain_image,
                          const QRect& clip, std::optional<ThinLineEnd>* end = nullptr);

// A series' solid line drawn in full and then on as points are appended:
// appended segments join the line drawn before as in one drawing of it.
class SolidLine {
 public:
  void draw(QPainter& painter, const Polylines& lines, const QPen& pen, QImage* plain_image, const QRect& clip) {
    end_.reset();
    draw_solid_polylines(painter, lines, pen, plain_image, clip, &end_);
  }
  void draw_next(QPainter& painter, const Polylines& lines, const QPen& pen, QImage* plain_image, const QRect& clip) {
    draw_solid_polylines(painter, lines, pen, plain_image, clip, &end_);
  }
  // What was drawn is gone or no longer the line's end.
  void forget() { end_.reset(); }

 private:
  std::optional<ThinLineEnd> end_;
};

}  // namespace movaris::chart
