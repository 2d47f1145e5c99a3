// Two-colour gradient fills (chart background, bar and Gantt series) and the
// edge drawn around the chart.
#pragma once

#include <QPainter>

#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"

namespace movaris::chart {

// Gradient types: 0 horizontal (first colour left, second right), 1 vertical
// (first top, second bottom), 2 horizontal double (first at both sides,
// second in the middle), anything else vertical double.
void fill_chart_gradient(QPainter& painter, const ChartRect& rect, COLORREF first, COLORREF second, int type);

// Edge codes: bits 1 raised outer, 2 sunken outer, 4 raised inner, 8 sunken
// inner (5 raised, 10 sunken, 6 etched, 9 bump); 0 draws nothing.
inline constexpr unsigned kEdgeRaised = 5;
struct EdgeColours {
  COLORREF light = 0xE3E3E3;
  COLORREF highlight = 0xFFFFFF;
  COLORREF shadow = 0xA0A0A0;
  COLORREF dark_shadow = 0x696969;
};
// The edge colours of the application's palette.
EdgeColours palette_edge_colours();
void draw_edge(QPainter& painter, const ChartRect& rect, unsigned edge_type, const EdgeColours& colours);

}  // namespace movaris::chart
