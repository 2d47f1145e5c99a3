// Adding points to a drawn series of every kind: appended points are drawn
// into the back buffer without a full redraw, a point that goes in before
// points already drawn makes the chart redraw everything.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "chart_test_support.h"

namespace mc = movaris::chart;

namespace {

struct SeriesKind {
  std::string name;
  std::function<mc::CChartSerie*(mc::CChartWindow&)> make;
  // Adds a point at the key (the order the kind sorts by).
  std::function<void(mc::CChartSerie*, double)> add;
  // What the drawn index stands at after n points drawn one by one.
  std::function<unsigned(unsigned)> drawn_index;
};

// A line is drawn up to its last point, the other kinds one past it (an
// area is always drawn whole).
unsigned up_to_last(unsigned n) { return n - 1; }
unsigned past_last(unsigned n) { return n; }

std::vector<SeriesKind> kinds() {
  const auto xy = [](mc::CChartSerie* s, double key) { static_cast<mc::CChartXYSerie*>(s)->add_point(key, key / 2); };
  return {
      {"line", [](mc::CChartWindow& c) { return c.add_line_series(false, false); }, xy, up_to_last},
      {"points", [](mc::CChartWindow& c) { return c.add_points_series(false, false); }, xy, past_last},
      {"bar", [](mc::CChartWindow& c) { return c.add_bar_series(false, false); }, xy, past_last},
      {"surface", [](mc::CChartWindow& c) { return c.add_surface_series(false, false); }, xy, past_last},
      {"candlestick", [](mc::CChartWindow& c) { return c.add_candlestick_series(false, false); },
       [](mc::CChartSerie* s, double key) { static_cast<mc::CChartCandlestickSerie*>(s)->add_point(key, 1, 9, 3, 7); },
       past_last},
      {"gantt", [](mc::CChartWindow& c) { return c.add_gantt_series(false, false); },
       [](mc::CChartSerie* s, double key) { static_cast<mc::CChartGanttSerie*>(s)->add_point(1, 5, key); }, past_last},
  };
}

class IncrementalDrawing : public ::testing::TestWithParam<SeriesKind> {};

unsigned drawn_index_of(const mc::CChartSerie* s) {
  if (const auto* xy = dynamic_cast<const mc::CChartXYSerie*>(s)) return xy->last_drawn_index();
  if (const auto* c = dynamic_cast<const mc::CChartCandlestickSerie*>(s)) return c->last_drawn_index();
  return dynamic_cast<const mc::CChartGanttSerie*>(s)->last_drawn_index();
}

TEST_P(IncrementalDrawing, AppendsDrawInPlaceAndAnInsertBeforeDrawnPointsRedrawsAll) {
  const SeriesKind& kind = GetParam();
  chart_test::CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 10);
  mc::CChartSerie* series = kind.make(chart);
  kind.add(series, 2);
  kind.add(series, 4);
  const int redraws = chart.full_redraws;
  const QImage before = chart.memory_dc()->copy();
  kind.add(series, 6);
  kind.add(series, 8);
  EXPECT_EQ(chart.full_redraws, redraws) << "appended points need no full redraw";
  EXPECT_NE(*chart.memory_dc(), before) << "the new points are in the back buffer";
  EXPECT_EQ(drawn_index_of(series), kind.drawn_index(4));

  kind.add(series, 3);  // before points already drawn
  EXPECT_EQ(chart.full_redraws, redraws + 1);
  kind.add(series, 9);
  EXPECT_EQ(chart.full_redraws, redraws + 1) << "appending again draws in place";
  EXPECT_EQ(drawn_index_of(series), kind.drawn_index(6));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, IncrementalDrawing, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<SeriesKind>& param_info) { return param_info.param.name; });

}  // namespace
