// The point store: insertion order, capacity arithmetic, bisection, visible
// range and cached extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/point_store.h"
#include "special_values.h"

namespace mc = movaris::chart;

namespace {

using XYStore = mc::CChartPointStore<mc::SChartXYPoint>;

// Points with the given X values, tagged by their position in the input.
XYStore store_of(const std::vector<double>& xs, int order = mc::kOrderByHorizontal) {
  // Each point has the given X, a Y of ten times its input position and that position as its tag.
  // Tags read back in store order therefore show where each point ended. Because Y rises with
  // position, ordering by Y keeps the insertion order.
  XYStore store;
  store.set_order(order);
  for (int i = 0; i < static_cast<int>(xs.size()); ++i) store.add_point({xs[i], 10.0 * i, i});
  return store;
}

// Tags in the store's current order, read through operator[] from index 0 to count - 1.
std::vector<int> tags(const XYStore& store) {
  std::vector<int> result;
  for (unsigned i = 0; i < store.count(); ++i) result.push_back(store[i].tag);
  return result;
}

// Equal keys are stable: a point whose key equals existing ones goes after all of them, so the
// second 3 (tag 3) follows the first (tag 1).
TEST(PointStoreOrder, ByXKeepsEqualKeysInInsertionOrder) {
  const XYStore store = store_of({1, 3, 2, 3});
  EXPECT_EQ(tags(store), (std::vector<int>{0, 2, 1, 3}));  // X 1, 2, 3, 3: the last added 3 after the first
}

// NaN keys sort after every number: {1, NaN, 0.5, 2} gives 0.5, 1, 2, then NaN, which is tags 2,
// 0, 3, 1. With no order, points stay as added whatever their keys.
TEST(PointStoreOrder, TableOfOrders) {
  const struct {
    const char* name;
    std::vector<double> xs;
    int order;
    std::vector<int> tags;
  } cases[] = {
      {"no order keeps insertion order", {5, 1, 3}, mc::kNoOrder, {0, 1, 2}},
      {"ascending input appends", {1, 2, 3}, mc::kOrderByHorizontal, {0, 1, 2}},
      {"smaller than all goes first", {2, 3, 1}, mc::kOrderByHorizontal, {2, 0, 1}},
      {"equal to the first goes after it", {2, 3, 2}, mc::kOrderByHorizontal, {0, 2, 1}},
      {"NaN keys go last, numbers before them", {1, kNaN, 0.5, 2}, mc::kOrderByHorizontal, {2, 0, 3, 1}},
      // By Y: Y is 10 * input position, so the order is the insertion order.
      {"by vertical key", {3, 2, 1}, mc::kOrderByVertical, {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(tags(store_of(c.xs, c.order)), c.tags) << c.name;
}

// add_point returns the index it placed the point at. In 1, 2, 4, the key 5 lands at 3, the end,
// and 3 lands at 2, between 2 and 4. add_points returns the lowest index any of its points took
// before existing points, here 0 for key 0. It returns kNoInsert when every point only appended.
TEST(PointStoreOrder, AddPointReportsWhereThePointWent) {
  XYStore store = store_of({1, 2, 4});
  EXPECT_EQ(store.add_point({5, 0, 0}), 3u);
  EXPECT_EQ(store.add_point({3, 0, 0}), 2u);
  const mc::SChartXYPoint batch[] = {{6, 0, 0}, {0, 0, 0}, {2.5, 0, 0}};
  EXPECT_EQ(store.add_points(batch, 3), 0u);
  const mc::SChartXYPoint appended[] = {{7, 0, 0}, {8, 0, 0}};
  EXPECT_EQ(store.add_points(appended, 2), XYStore::kNoInsert);
}

// A bulk add puts every point where adding them one by one puts it, and
// reports the same lowest insert: batches in order, falling, shuffled, with
// equal keys, NaN keys and no order.
TEST(PointStoreOrder, BulkAddPlacesThePointsAsAddingThemOneByOne) {
  // A fixed seed keeps every trial repeatable. Each trial fills two stores of the same order, one
  // by batches and one point by point. X and Y are both set to the key, so the vertical order
  // sorts on the same values.
  chart_test::Random random{5};
  const auto uniform = [&random] { return random.uniform(); };
  const struct {
    const char* name;
    std::function<double(int)> key;
    int order;
  } shapes[] = {
      {"rising", [](int i) { return i; }, mc::kOrderByHorizontal},
      {"falling", [](int i) { return -i; }, mc::kOrderByHorizontal},
      {"shuffled with equal keys", [&](int) { return std::floor(uniform() * 20); }, mc::kOrderByHorizontal},
      {"rising with a few NaN keys", [&](int i) { return uniform() < 0.1 ? kNaN : i; }, mc::kOrderByHorizontal},
      {"shuffled, by the vertical key", [&](int) { return uniform(); }, mc::kOrderByVertical},
      {"shuffled, no order", [&](int) { return uniform(); }, mc::kNoOrder},
  };
  for (const auto& shape : shapes) {
    for (int trial = 0; trial < 40; ++trial) {
      XYStore bulk;
      XYStore single;
      bulk.set_order(shape.order);
      single.set_order(shape.order);
      int tag = 0;
      for (int batch = 0; batch < 4; ++batch) {
        // Batch length is uniform() * 12 truncated, so a batch can be empty, and then it must
        // report kNoInsert.
        std::vector<mc::SChartXYPoint> points(static_cast<std::size_t>(uniform() * 12));
        for (mc::SChartXYPoint& p : points) {
          const double key = shape.key(tag);
          p = {key, key, tag++};
        }
        // The expected report is the lowest index among single adds that landed before the count
        // at that moment. A point placed at the end is an append and does not lower it.
        unsigned lowest = XYStore::kNoInsert;
        for (const mc::SChartXYPoint& p : points) {
          const unsigned before = single.count();
          const unsigned index = single.add_point(p);
          if (index < before) lowest = std::min(lowest, index);
        }
        EXPECT_EQ(bulk.add_points(points.data(), static_cast<unsigned>(points.size())), lowest)
            << shape.name << ", trial " << trial << ", batch " << batch;
        // The whole order is compared after every batch, so later batches are checked against
        // stores already built the same way.
        ASSERT_EQ(tags(bulk), tags(single)) << shape.name << ", trial " << trial << ", batch " << batch;
      }
    }
  }
}

// A new store sorts by X: set_points with X 3, 1, 2 yields tags 1, 2, 0. After
// set_order(kOrderByVertical), sort reorders by Y 1, 3, 2 into tags 0, 2, 1.
TEST(PointStoreOrder, SetPointsSortsAndSetOrderPlusSortReorders) {
  XYStore store;
  const mc::SChartXYPoint points[] = {{3, 1, 0}, {1, 3, 1}, {2, 2, 2}};
  store.set_points(points, 3);
  EXPECT_EQ(tags(store), (std::vector<int>{1, 2, 0}));
  store.set_order(mc::kOrderByVertical);
  store.sort();
  EXPECT_EQ(tags(store), (std::vector<int>{0, 2, 1}));
}

// What is kept about the points (a line's value blocks) stays valid while
// points are only appended; every other change is a new revision.
TEST(PointStoreRevision, AppendingKeepsItAndEveryOtherChangeMovesIt) {
  // Before each change the store is refilled with X 1, 2, 3 and ordered by X, and then the
  // revision is read. Only whether the revision changed is tested, not by how much.
  XYStore store;
  const mc::SChartXYPoint points[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  const mc::SChartXYPoint later[] = {{4, 0, 0}, {5, 0, 0}};
  // The key 6 would append, but 0.5 goes before 1, so this batch counts as an insertion.
  const mc::SChartXYPoint early[] = {{6, 0, 0}, {0.5, 0, 0}};
  const struct {
    const char* name;
    std::function<void(XYStore&)> change;
    bool moves;
  } changes[] = {
      {"one point appended",
       [](XYStore& s) {
         // Key 9 follows 3, so it is an append and keeps the revision.
         s.add_point({9, 0, 0});
       },
       false},
      {"points appended in order", [&](XYStore& s) { s.add_points(later, 2); }, false},
      {"a point inserted",
       [](XYStore& s) {
         // Key 1.5 goes between 1 and 2, an insertion, so the revision moves.
         s.add_point({1.5, 0, 0});
       },
       true},
      {"points of which one goes in before", [&](XYStore& s) { s.add_points(early, 2); }, true},
      {"a point changed in place", [](XYStore& s) { s.point_to_change(1).Y = 5; }, true},
      {"points replaced", [&](XYStore& s) { s.set_points(points, 3); }, true},
      {"sorted", [](XYStore& s) { s.sort(); }, true},
      {"another order", [](XYStore& s) { s.set_order(mc::kOrderByVertical); }, true},
      {"emptied", [](XYStore& s) { s.reset(); }, true},
  };
  for (const auto& change : changes) {
    // The refill is itself a change, but the revision is read after it, so only the tested change
    // is measured.
    store.set_points(points, 3);
    store.set_order(mc::kOrderByHorizontal);
    const std::uint64_t before = store.revision();
    change.change(store);
    EXPECT_EQ(store.revision() != before, change.moves) << change.name;
  }
}

// An XY store takes the runs of its values as points are set in order;
// whatever way it was filled, the runs it gives once brought up to date
// are those of its points.
TEST(PointStoreValueRuns, TakenAsPointsComeInEqualRunsTakenAfterwards) {
  // A random walk of 1000 Y values with NaN at every 97th index from 5. X rises, so the order by X
  // is the input order.
  chart_test::Random random{11};
  std::vector<mc::SChartXYPoint> points;
  double y = 0;
  for (int i = 0; i < 1000; ++i) {
    y += random.uniform() - 0.5;
    points.push_back({static_cast<double>(i), i % 97 == 5 ? kNaN : y, 0});
  }
  // The same points reversed: set_points sorts them back by X, but they do not arrive in order.
  std::vector<mc::SChartXYPoint> reversed(points.rbegin(), points.rend());
  const auto n = [](std::size_t count) { return static_cast<unsigned>(count); };
  // Only a single set in order is expected to have every complete run ready without a request. All
  // fills must agree once brought up to date.
  const struct {
    const char* name;
    std::function<void(XYStore&)> fill;
    bool taken_as_they_came;  // every complete run there without a request
  } fills[] = {
      {"set in order", [&](XYStore& s) { s.set_points(points.data(), n(points.size())); }, true},
      {"set, then appended in batches of 7",
       [&](XYStore& s) {
         s.set_points(points.data(), 100);
         for (std::size_t i = 100; i < points.size(); i += 7)
           s.add_points(&points[i], n(std::min<std::size_t>(7, points.size() - i)));
       },
       false},
      {"appended one by one, then in a batch",
       [&](XYStore& s) {
         for (std::size_t i = 0; i < 50; ++i) s.add_point(points[i]);
         s.add_points(&points[50], n(points.size() - 50));
       },
       false},
      {"set in falling order", [&](XYStore& s) { s.set_points(reversed.data(), n(reversed.size())); }, false},
      {"a batch going in before the others",
       [&](XYStore& s) {
         s.set_points(&points[500], 500);
         s.add_points(points.data(), 500);
       },
       false},
  };
  for (const auto& fill : fills) {
    XYStore store;
    fill.fill(store);
    ASSERT_EQ(store.count(), points.size()) << fill.name;
    // Runs count as ready when the blocks describe the current count and revision and there is one
    // block per complete kSize points. A partial tail forms no block.
    const bool already = store.value_blocks().describe(store.count(), store.revision()) &&
                         store.value_blocks().blocks().size() == store.count() / mc::ValueBlocks::kSize;
    EXPECT_TRUE(already || !fill.taken_as_they_came) << fill.name;
    // After the update, the store's runs are compared field by field with runs built from scratch
    // over the stored points.
    store.update_value_blocks();
    mc::ValueBlocks expected;
    expected.update(&store[0], store.count(), 1);
    const auto& got = store.value_blocks().blocks();
    ASSERT_EQ(got.size(), expected.blocks().size()) << fill.name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      const mc::ValueBlocks::Block& a = got[k];
      const mc::ValueBlocks::Block& b = expected.blocks()[k];
      ASSERT_TRUE(a.low == b.low && a.high == b.high && a.never_falls == b.never_falls &&
                  a.never_rises == b.never_rises)
          << fill.name << ", run " << k;
    }
  }
}

// A run's bounds and which way its values go; one with a NaN spans every
// value and goes both ways.
TEST(PointStoreValueRuns, BoundsAndDirectionOfARun) {
  // Each case fills 20 points, and the single block covers the first 16. So the falling run ends
  // at -15 * 0.5 = -7.5, and the steps rise to 15 / 3 = 5.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::function<double(int i)> value;
    double low, high;
    bool never_falls, never_rises;
  } runs[] = {
      {"flat", [](int) { return 2.0; }, 2, 2, true, true},
      {"rising in steps", [](int i) { return (i / 3) * 1.0; }, 0, 5, true, false},
      {"falling", [](int i) { return -i * 0.5; }, -7.5, 0, false, true},
      {"rising, falling at the end", [](int i) { return i == 15 ? -1.0 : i; }, -1, 14, false, false},
      {"falling, rising at the start", [](int i) { return i == 0 ? -20.0 : -i; }, -20, -1, false, false},
      {"with a NaN", [](int i) { return i == 9 ? kNaN : i; }, -inf, inf, false, false},
  };
  // A NaN anywhere in a run widens its bounds to -inf .. inf and clears both direction flags.
  for (const auto& run : runs) {
    std::vector<mc::SChartXYPoint> points;
    for (int i = 0; i < 20; ++i) points.push_back({static_cast<double>(i), run.value(i), 0});
    XYStore store;
    store.set_points(points.data(), static_cast<unsigned>(points.size()));
    ASSERT_EQ(store.value_blocks().blocks().size(), 1u) << run.name;  // the last four make no run
    const mc::ValueBlocks::Block& block = store.value_blocks().blocks()[0];
    EXPECT_EQ(block.low, run.low) << run.name;
    EXPECT_EQ(block.high, run.high) << run.name;
    EXPECT_EQ(block.never_falls, run.never_falls) << run.name;
    EXPECT_EQ(block.never_rises, run.never_rises) << run.name;
  }
}

// The default capacity is 1000, and a single add past it grows capacity by one step of 1000: the
// 1001st point makes it 2000.
TEST(PointStoreCapacity, GrowsByTheGrowthStep) {
  XYStore store;
  EXPECT_EQ(store.capacity(), 1000u);
  for (int i = 0; i < 1000; ++i) store.add_point({double(i), 0, 0});
  EXPECT_EQ(store.capacity(), 1000u);
  store.add_point({1000, 0, 0});
  EXPECT_EQ(store.capacity(), 2000u);
  EXPECT_EQ(store.count(), 1001u);
}

// A bulk add that overflows reserves exactly the new total, 1000 + 500 = 1500, not a further step.
// One that fits, 500 into 1000, leaves capacity alone.
TEST(PointStoreCapacity, BulkAddReservesExactlyTheTotal) {
  XYStore store;
  std::vector<mc::SChartXYPoint> points(1000);
  store.add_points(points.data(), 1000);
  EXPECT_EQ(store.capacity(), 1000u);
  std::vector<mc::SChartXYPoint> more(500);
  store.add_points(more.data(), 500);
  EXPECT_EQ(store.capacity(), 1500u);
  EXPECT_EQ(store.count(), 1500u);
  // With room to spare nothing changes.
  XYStore roomy;
  roomy.add_points(more.data(), 500);
  EXPECT_EQ(roomy.capacity(), 1000u);
}

// set_points reserves exactly its count, 2750, and a smaller set keeps the larger capacity. reset
// brings capacity back to one step and empties the store, so no extent remains.
TEST(PointStoreCapacity, SetPointsGrowsToExactlyNAndResetReturnsToOneStep) {
  XYStore store;
  std::vector<mc::SChartXYPoint> points(2750);
  store.set_points(points.data(), 2750);
  EXPECT_EQ(store.capacity(), 2750u);
  store.set_points(points.data(), 10);
  EXPECT_EQ(store.capacity(), 2750u);
  EXPECT_EQ(store.count(), 10u);
  store.reset();
  EXPECT_EQ(store.capacity(), 1000u);
  EXPECT_EQ(store.count(), 0u);
  double low = 0;
  double high = 0;
  EXPECT_FALSE(store.horizontal_extent(&low, &high));
}

// Arrays of several MiB are backed by huge pages where the kernel gives
// them: set at once, grown by appends (the block moved or remapped) and
// set again smaller, every point keeps what was written.
TEST(PointStoreCapacity, LargeArraysKeepEveryPoint) {
  // Three ways of filling 400,000 points. holds returns the first index whose point differs, or n
  // when all match.
  constexpr unsigned kLarge = 400'000;  // about 9 MiB of points
  std::vector<mc::SChartXYPoint> points(kLarge);
  for (unsigned i = 0; i < kLarge; ++i) points[i] = {double(i), std::sin(i * 0.001), static_cast<int>(i)};
  const auto holds = [&](const XYStore& store, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      if (store[i].X != points[i].X || store[i].Y != points[i].Y || store[i].tag != points[i].tag) return i;
    }
    return n;
  };
  XYStore set_at_once;
  set_at_once.set_points(points.data(), kLarge);
  EXPECT_EQ(holds(set_at_once, kLarge), kLarge);
  XYStore appended;
  // Sixteen bulk adds of 25,000 points each.
  for (unsigned from = 0; from < kLarge; from += 25'000) appended.add_points(points.data() + from, 25'000);
  ASSERT_EQ(appended.count(), kLarge);
  EXPECT_EQ(holds(appended, kLarge), kLarge);
  // The filled store then takes a third as many points again, and those first kLarge / 3 must read
  // back as written.
  appended.set_points(points.data(), kLarge / 3);
  EXPECT_EQ(holds(appended, kLarge / 3), kLarge / 3);
}

// search(lo, hi, value) gives the first index from lo up to hi whose key is above value, and hi
// when none is. A key equal to value does not count, so 0 gives 1, and 10 gives 4. With 1, 1, 1, 2
// and value 1 the result is 3, past all the equal keys.
TEST(PointStoreSearch, FindsTheFirstKeyAboveTheValue) {
  const XYStore store = store_of({0, 1, 2, 3, 4});
  const struct {
    unsigned lo, hi;
    double value;
    unsigned index;
  } cases[] = {{0, 4, 0.5, 1}, {1, 4, 2.5, 3}, {0, 4, 10, 4}, {4, 4, 20, 4},
               {0, 4, -1, 0},  {0, 4, 0, 1},   {0, 4, 3, 4},  {2, 3, 0, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(store.search(c.lo, c.hi, c.value), c.index) << c.lo << ".." << c.hi << " value " << c.value;
  }
  const XYStore repeated = store_of({1, 1, 1, 2});
  EXPECT_EQ(repeated.search(0, 3, 1), 3u);
}

// Each bound comes out as search over the whole store gives it. A minimum of 0 yields first 1,
// because only keys above it count. A maximum past every key yields the last index, 4.
TEST(PointStoreVisibleRange, ByBisectionOnAnOrderedStore) {
  const XYStore store = store_of({0, 1, 2, 3, 4});
  const struct {
    double minimum, maximum;
    unsigned first, last;
  } cases[] = {{0.5, 2.5, 1, 3}, {10, 20, 4, 4}, {-5, -1, 0, 0}, {0, 4, 1, 4}};
  for (const auto& c : cases) {
    unsigned first = 99;
    unsigned last = 99;
    ASSERT_TRUE(store.visible_range(c.minimum, c.maximum, &first, &last));
    EXPECT_EQ(first, c.first) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(last, c.last) << c.minimum << ".." << c.maximum;
  }
}

// Without an order every point counts as visible, 0 .. 4, whatever the range. An empty store, or
// one whose order is set to 3, reports no range.
TEST(PointStoreVisibleRange, UnorderedStoreIsVisibleWholeAndEmptyStoreNot) {
  const XYStore unordered = store_of({0, 1, 2, 3, 4}, mc::kNoOrder);
  unsigned first = 99;
  unsigned last = 99;
  ASSERT_TRUE(unordered.visible_range(10, 20, &first, &last));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 4u);
  EXPECT_FALSE(XYStore().visible_range(0, 1, &first, &last));
  XYStore odd = store_of({1, 2});
  odd.set_order(3);
  EXPECT_FALSE(odd.visible_range(0, 1, &first, &last));
}

// A point counts toward the extents only when both X and Y are finite. (NaN, 5) adds nothing to
// either extent, and (-3, inf) leaves the horizontal extent at 2 .. 7.
TEST(PointStoreExtents, WidenWithEveryFinitePointAndSkipNonFiniteOnes) {
  XYStore store;
  double low = 0;
  double high = 0;
  EXPECT_FALSE(store.horizontal_extent(&low, &high));
  store.add_point({kNaN, 5, 0});
  EXPECT_FALSE(store.vertical_extent(&low, &high)) << "a NaN point alone gives no extent";
  store.add_point({2, -1, 0});
  store.add_point({-3, std::numeric_limits<double>::infinity(), 0});
  store.add_point({7, 4, 0});
  ASSERT_TRUE(store.horizontal_extent(&low, &high));
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 7);
  ASSERT_TRUE(store.vertical_extent(&low, &high));
  EXPECT_EQ(low, -1);
  EXPECT_EQ(high, 4);
  store.point_to_change(1).Y = 40;  // as set_point_y does before recomputing
  // recompute_extents rescans the points, so the new Y of 40 shows as the high.
  store.recompute_extents();
  ASSERT_TRUE(store.vertical_extent(&low, &high));
  EXPECT_EQ(high, 40);
}

// The positive extent a logarithmic axis takes its range from: only values
// above zero count (not -0, +0 or negatives), set at once or added one by
// one, whichever way the signs alternate.
TEST(PointStoreExtents, PositiveExtentTakesOnlyValuesAboveZero) {
  // Only strictly positive values count: -0.0 and 0.0 are excluded, denorm_min is included as the
  // lowest, and non-finite values are skipped.
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* name;
    std::vector<double> ys;
    bool found;
    double low;
    double high;
  } cases[] = {
      {"none", {}, false, 0, 0},
      {"zeros and negatives", {0.0, -0.0, -5, -1e-300}, false, 0, 0},
      {"one positive among negatives", {-3, 2.5, -1}, true, 2.5, 2.5},
      {"alternating about zero", {-1, 0.5, -0.25, 8, -16, 0.0, 0.125, -1e9}, true, 0.125, 8},
      {"the smallest positive", {kTiny, 1, -kTiny}, true, kTiny, 1},
      {"non-finite points skipped", {kNaN, kInf, 3, -kInf, 0.5}, true, 0.5, 3},
  };
  for (const auto& c : cases) {
    std::vector<mc::SChartXYPoint> points;
    for (std::size_t i = 0; i < c.ys.size(); ++i) points.push_back({static_cast<double>(i), c.ys[i], 0});
    XYStore set;
    set.set_points(points.data(), static_cast<unsigned>(points.size()));
    XYStore added;
    for (const mc::SChartXYPoint& p : points) added.add_point(p);
    // A store filled by set_points and one filled by single adds are checked against the same
    // expectation. Bounds are compared only when a positive value was found.
    for (const XYStore* store : {&set, &added}) {
      double low = 0;
      double high = 0;
      ASSERT_EQ(store->positive_vertical_extent(&low, &high), c.found) << c.name;
      if (!c.found) continue;
      EXPECT_EQ(low, c.low) << c.name;
      EXPECT_EQ(high, c.high) << c.name;
    }
  }
}

// A new set of points is scanned for its extents and order a stretch of
// points at a time, two in a lane each: whatever the length, wherever a
// point that is not finite stands, it ends as the same points added one
// by one.
TEST(PointStoreExtents, SetPointsEndsAsAddingThemOneByOne) {
  // Lengths of 1, odd, and one or two stretches, with values that are not finite at an odd index,
  // at a stretch's last point and across a pair, are compared against single adds.
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  constexpr unsigned kStretch = 4096;  // the points copied in before their scan
  const struct {
    const char* name;
    unsigned n;
    int order;
    // The value of each point before any set below.
    std::function<mc::SChartXYPoint(unsigned)> make;
    std::vector<std::pair<unsigned, mc::SChartXYPoint>> set;
  } cases[] = {
      {"ascending, odd, past a stretch",
       kStretch + 7,
       mc::kOrderByHorizontal,
       [](unsigned i) {
         return mc::SChartXYPoint{i * 0.5 - 100, std::sin(i * 0.01) * 3, 0};
       },
       {}},
      {"one point",
       1,
       mc::kOrderByHorizontal,
       [](unsigned) {
         return mc::SChartXYPoint{-2, 5, 0};
       },
       {}},
      {"infinity in Y at an odd index",
       101,
       mc::kOrderByHorizontal,
       [](unsigned i) {
         return mc::SChartXYPoint{static_cast<double>(i), 1.0 + i, 0};
       },
       {{51, {51, kInf, 0}}, {52, {52, -kInf, 0}}}},
      {"NaN key at the end of a stretch",
       2 * kStretch,
       mc::kOrderByHorizontal,
       [](unsigned i) {
         return mc::SChartXYPoint{static_cast<double>(i), -1.0 * i, 0};
       },
       {{kStretch - 1, {kNaN, 7, 0}}}},
      {"one key falls inside a pair",
       64,
       mc::kOrderByHorizontal,
       [](unsigned i) {
         return mc::SChartXYPoint{static_cast<double>(i), 0, 0};
       },
       {{41, {40.5, 3, 0}}}},
      {"only the last point finite",
       9,
       mc::kOrderByHorizontal,
       [](unsigned i) {
         // Every Y is NaN except the last, denorm_min, which alone sets the vertical extents.
         return mc::SChartXYPoint{static_cast<double>(i), kNaN, 0};
       },
       {{8, {8, kTiny, 0}}}},
      {"none finite",
       6,
       mc::kOrderByHorizontal,
       [](unsigned i) {
         return mc::SChartXYPoint{static_cast<double>(i), -kInf, 0};
       },
       {}},
      {"signs alternating, no order",
       333,
       mc::kNoOrder,
       [](unsigned i) {
         // Y is negative at every third index. Point 200 becomes (0, -0), and neither zero counts
         // as positive.
         return mc::SChartXYPoint{i % 2 == 0 ? -1.0 * i : i * 0.25, (i % 3 == 0 ? -1 : 1) * 0.1 * i, 0};
       },
       {{200, {0.0, -0.0, 0}}}},
      {"by vertical key, falling at the end",
       1001,
       mc::kOrderByVertical,
       [](unsigned i) {
         // By Y the key rises as 2i, until the last point's -5 puts that point first.
         return mc::SChartXYPoint{-1.0 * i, 2.0 * i, 0};
       },
       {{1000, {0, -5, 0}}}},
  };
  for (const auto& c : cases) {
    std::vector<mc::SChartXYPoint> points;
    for (unsigned i = 0; i < c.n; ++i) points.push_back(c.make(i));
    // Overrides are written before tagging, so every point's tag is still its index.
    for (const auto& [at, point] : c.set) points[at] = point;
    for (unsigned i = 0; i < c.n; ++i) points[i].tag = static_cast<int>(i);
    XYStore set;
    set.set_order(c.order);
    set.set_points(points.data(), c.n);
    XYStore added;
    added.set_order(c.order);
    for (const mc::SChartXYPoint& p : points) added.add_point(p);
    EXPECT_EQ(tags(set), tags(added)) << c.name;
    using Extent = bool (XYStore::*)(double*, double*) const;
    // All four extents are called through member pointers. Their found flags must match, and then
    // both bounds must match as well.
    for (const Extent extent : {&XYStore::horizontal_extent, &XYStore::vertical_extent,
                                &XYStore::positive_horizontal_extent, &XYStore::positive_vertical_extent}) {
      double set_low = 0;
      double set_high = 0;
      double added_low = 0;
      double added_high = 0;
      ASSERT_EQ((set.*extent)(&set_low, &set_high), (added.*extent)(&added_low, &added_high)) << c.name;
      EXPECT_EQ(set_low, added_low) << c.name;
      EXPECT_EQ(set_high, added_high) << c.name;
    }
  }
}

TEST(PointStoreKinds, CandlestickAndGanttKeysAndExtents) {
  // The candlestick vertical extent spans 5 .. 25 over both points and leaves out the first
  // member, while the vertical key is the last member, 15.
  mc::CChartPointStore<mc::SChartCandlestickPoint> candles;
  candles.add_point({1, 10, 20, 12, 15});
  candles.add_point({2, 5, 25, 6, 7});
  double low = 0;
  double high = 0;
  ASSERT_TRUE(candles.vertical_extent(&low, &high));
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 25);
  EXPECT_EQ(mc::ChartPointTraits<mc::SChartCandlestickPoint>::vertical_key(candles[0]), 15);

  // A Gantt point ordered by X is keyed by the middle of its first two values, (100 + 110) / 2 =
  // 105. Its horizontal extent runs from 50 to 110 across both points.
  mc::CChartPointStore<mc::SChartGanttPoint> gantt;
  gantt.add_point({100, 110, 3});
  EXPECT_EQ(gantt.key(gantt[0]), 105);  // ordered by X, the key is the middle
  gantt.add_point({50, 60, 1});
  ASSERT_TRUE(gantt.horizontal_extent(&low, &high));
  EXPECT_EQ(low, 50);
  EXPECT_EQ(high, 110);
  // Re-sorting by the vertical key puts the later point, with Y 1, ahead of the first, with Y 3.
  gantt.set_order(mc::kOrderByVertical);
  gantt.sort();
  EXPECT_EQ(gantt[0].Y, 1);
}

}  // namespace
