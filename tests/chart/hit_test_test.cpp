// Hit tests on a store ordered along the series' key look only at the
// points whose key pixel can take the click, found by bisection: every kind
// of series finds there what a scan of all visible points finds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "movaris/chart/chart_window.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

class BisectedHitTest : public chart_test::PinnedAxes {
 protected:
  // The same series twice: on its ordered store, and scanned in full.
  struct Twins {
    mc::CChartSerie* ordered;
    mc::CChartSerie* scanned;
  };
  using Make = std::function<mc::CChartSerie*(bool ordered)>;

  Twins twins(const Make& make) { return {make(true), make(false)}; }
};

TEST_F(BisectedHitTest, FindsWhatAScanOfEveryPointFinds) {
  pin({0, 0, 400, 200}, 0, 100, 0, 10);
  // Keys strictly inside the ranges: an ordered store's visible points
  // start above the minimum.
  constexpr int kCount = 400;
  const auto wave = [](int i) { return 5 + 4 * std::sin(i * 0.37); };
  const struct {
    const char* name;
    Make make;
  } kinds[] = {
      {"points",
       [&](bool ordered) {
         mc::CChartPointsSerie* s = clipped(chart.add_points_series(false, false));
         if (!ordered) s->set_point_order(mc::kNoOrder);
         for (int i = 0; i < kCount; ++i) s->add_point(0.1 + i * 0.25, wave(i));
         return s;
       }},
      {"vertical bars",
       [&](bool ordered) {
         // Third in a group of its own, not beside its twin: its bars
         // stand well right of their X.
         for (int k = 0; k < 2; ++k) {
           mc::CChartBarSerie* before = chart.add_bar_series(false, false);
           before->set_group_id(ordered ? 1 : 2);
           before->set_bar_width(4);
         }
         mc::CChartBarSerie* s = clipped(chart.add_bar_series(false, false));
         s->set_group_id(ordered ? 1 : 2);
         s->set_bar_width(3);
         if (!ordered) s->set_point_order(mc::kNoOrder);
         for (int i = 0; i < kCount; ++i) s->add_point(0.1 + i * 0.25, wave(i));
         return s;
       }},
      {"horizontal bars",
       [&](bool ordered) {
         mc::CChartBarSerie* s = clipped(chart.add_bar_series(false, false));
         s->set_group_id(ordered ? 1 : 2);
         s->set_horizontal(true);
         s->set_bar_width(2);
         if (!ordered) s->set_point_order(mc::kNoOrder);
         for (int i = 0; i < kCount; ++i) s->add_point(10 * wave(i), 0.01 + i * 0.025);
         return s;
       }},
      {"candles",
       [&](bool ordered) {
         mc::CChartCandlestickSerie* s = clipped(chart.add_candlestick_series(false, false));
         s->set_width(5);
         if (!ordered) s->set_point_order(mc::kNoOrder);
         for (int i = 0; i < kCount; ++i) s->add_point(0.1 + i * 0.25, wave(i) - 1, wave(i) + 1, wave(i), wave(i + 1));
         return s;
       }},
      {"Gantt bars",
       [&](bool ordered) {
         mc::CChartGanttSerie* s = clipped(chart.add_gantt_series(false, false));
         s->set_bar_width(2);
         if (!ordered) s->set_point_order(mc::kNoOrder);
         for (int i = 0; i < kCount; ++i) s->add_point(10 * wave(i) - 8, 10 * wave(i), 0.01 + i * 0.025);
         return s;
       }},
      {"area",
       [&](bool ordered) {
         mc::CChartSurfaceSerie* s = clipped(chart.add_surface_series(false, false));
         // The area keeps its order against set_point_order; its base's
         // setter takes it off.
         if (!ordered) s->CChartSerieBase<mc::SChartXYPoint>::set_point_order(mc::kNoOrder);
         for (int i = 0; i < kCount; ++i) s->add_point(0.1 + i * 0.25, wave(i));
         return s;
       }},
  };
  for (const auto& kind : kinds) {
    const Twins series = twins(kind.make);
    int hits = 0;
    for (int x = -3; x <= 403; x += 3) {
      for (int y = -3; y <= 203; y += 7) {
        unsigned bisected = 1;
        unsigned scanned = 2;
        const bool hit = series.ordered->hit_test({x, y}, &bisected);
        ASSERT_EQ(hit, series.scanned->hit_test({x, y}, &scanned)) << kind.name << " at " << x << "," << y;
        ASSERT_EQ(bisected, scanned) << kind.name << " at " << x << "," << y;
        hits += hit ? 1 : 0;
      }
    }
    EXPECT_GT(hits, 100) << kind.name;
    chart.remove_all_series();
  }
}

}  // namespace
