/*
 * Draws a series' polylines with a solid pen. The thin-line stroke writes straight into the image
 * when draws_thin_line allows it. Otherwise the painter draws each polyline.
 */
#include "solid_line.h"

#include <vector>

#include "movaris/chart/thin_line_drawing.h"

namespace movaris::chart {

void draw_solid_polylines(QPainter& painter, const Polylines& lines, const QPen& pen, QImage* plain_image,
                          const QRect& clip, std::optional<ThinLineEnd>* end) {
  painter.setPen(pen);
  if (plain_image != nullptr && draws_thin_line(painter, *plain_image)) {
    draw_thin_polylines(painter, *plain_image, clip, lines, end);
    return;
  }
  // Painter drawing leaves no thin-line end, so a later draw_next cannot continue from the old
  // one.
  if (end != nullptr) end->reset();
  for (std::size_t k = 0; k < lines.count(); ++k) {
    if (lines.has_cut(k)) {
      // Cut polylines are drawn from their exact floating-point vertices rather than the
      // whole-pixel ones.
      const std::vector<QPointF> exact = lines.exact(k);
      painter.drawPolyline(exact.data(), static_cast<int>(exact.size()));
    } else {
      painter.drawPolyline(lines.vertices.data() + lines.begin_of(k),
                           static_cast<int>(lines.end_of(k) - lines.begin_of(k)));
    }
  }
}

}  // namespace movaris::chart
