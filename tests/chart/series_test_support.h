// A chart for the series tests whose bottom and left axes are laid out
// along a fixed plot without being shown, so values land on known pixels.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"

namespace chart_test {

// A shown chart that measures its texts with the real fonts, for renders
// that people look at.
inline void show_for_render(movaris::chart::CChartWindow& chart, int width, int height) {
  chart.resize(width, height);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
}

class PinnedAxes : public ::testing::Test {
 protected:
  // x_min .. x_max runs from plot.left to plot.right, y_min .. y_max from
  // plot.bottom up to plot.top. Series made afterwards get the clipping
  // rectangle the chart gives them when it draws.
  void pin(const movaris::chart::ChartRect& plot, double x_min, double x_max, double y_min, double y_max) {
    chart.enable_redraw(false);
    bottom = chart.add_standard_axis(movaris::chart::kBottomAxis);
    left = chart.add_standard_axis(movaris::chart::kLeftAxis);
    bottom->set_range(x_min, x_max);
    left->set_range(y_min, y_max);
    const movaris::chart::ChartRect area{0, 0, plot.right + 100, plot.bottom + 100};
    bottom->set_axis_rect(area, plot);
    left->set_axis_rect(area, plot);
    clip = {plot.left, plot.top, plot.right + 1, plot.bottom + 1};
  }
  template <class Series>
  Series* clipped(Series* series) {
    series->set_clipping_rect(clip);
    return series;
  }

  movaris::chart::CChartWindow chart;
  movaris::chart::CChartStandardAxis* bottom = nullptr;
  movaris::chart::CChartStandardAxis* left = nullptr;
  movaris::chart::ChartRect clip;
};

}  // namespace chart_test
