// The PID page's chart: its set-up (title, three axes, hidden legend, black
// background, zoom without pan, the blue and red line series) and the
// plotting of a ramp test's two curves. User-interface thread only: the
// monitor hands its curves over before anything here runs.
#pragma once

#include "movaris/chart/chart_window.h"
#include "tunewright/tuning/ramp_monitor.h"

namespace tunewright {

// What set-up keeps of the chart; the chart owns them.
struct OscopeChart {
  movaris::chart::CChartAxis* bottom_axis = nullptr;
  movaris::chart::CChartAxis* left_axis = nullptr;
  movaris::chart::CChartLineSerie* blue = nullptr;  // bottom and left axes
  movaris::chart::CChartLineSerie* red = nullptr;   // bottom and right axes
};

OscopeChart setup_oscope_chart(movaris::chart::CChartWindow& chart);

// Replaces both curves (x in ms) and lets the three axes fit them, in one
// redraw; nothing for a capture without samples.
void plot_capture(movaris::chart::CChartWindow& chart, const OscopeChart& series, const RampCurves& curves);

}  // namespace tunewright
