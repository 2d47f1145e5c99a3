// The dashes that the line series' pixel tests expect: those of the whole,
// unreduced polylines.
#pragma once

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <vector>

namespace chart_test {

// The dashes of `pen` along the whole of every run, within the painter's
// clip, drawn at once as the chart draws a polyline's dashes (which
// dashed_line_test.cpp holds against the painter's own dashed stroke).
void draw_reference_dashes(QPainter& painter, const std::vector<QPolygon>& runs, const QPen& pen);

}  // namespace chart_test
