/*
 * Draws the dashes the line series' pixel tests expect by gathering every run into one Polylines
 * value and dashing it in a single draw_dashes call within the painter's clip.
 */
#include "reference_dashes.h"

#include <optional>

#include "dashed_line.h"
#include "movaris/chart/line_geometry.h"

namespace chart_test {

void draw_reference_dashes(QPainter& painter, const std::vector<QPolygon>& runs, const QPen& pen) {
  movaris::chart::Polylines lines;
  for (const QPolygon& run : runs) {
    // Each run's start is its offset into the shared vertex list, taken before its vertices are
    // appended.
    lines.starts.push_back(lines.vertices.size());
    lines.vertices.insert(lines.vertices.end(), run.begin(), run.end());
  }
  movaris::chart::Dasher dasher(movaris::chart::dash_pattern_of(pen));
  movaris::chart::draw_dashes(painter, lines, dasher, pen, painter.clipBoundingRect().toAlignedRect(), std::nullopt);
}

}  // namespace chart_test
