/*
 * Keeps one summary per whole block of kSize consecutive Y values of a point array: the lowest and
 * highest value, and whether the values never fall or never rise. update checks whether the
 * summaries still describe the array, using a revision number and whether the array is still at
 * least as long as the blocks held. restart drops the summaries, and extend appends summaries for
 * the whole blocks after the last one summarised. A trailing partial block gets no summary until a
 * later call sees it complete.
 */
#include "movaris/chart/value_blocks.h"

#include <limits>

#include "movaris/chart/point_store.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace movaris::chart {

void ValueBlocks::update(const SChartXYPoint* points, std::size_t n, std::uint64_t revision) {
  // A changed revision, or fewer points than the blocks already cover, means earlier summaries may
  // be stale; otherwise only the new blocks are added.
  if (revision != revision_ || blocks_.size() * kSize > n) restart(revision, n);
  extend(points, n);
}

void ValueBlocks::restart(std::uint64_t revision, std::size_t n) {
  blocks_.clear();
  blocks_.reserve(n / kSize);
  revision_ = revision;
}

void ValueBlocks::extend(const SChartXYPoint* points, std::size_t n) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Starts after the last summarised block and stops before a block that is not yet full.
  for (std::size_t begin = blocks_.size() * kSize; begin + kSize <= n; begin += kSize) {
#if defined(__SSE2__)
    // Two values at a time, each compared with the one before it: a third
    // of the instructions of the loop below.
    __m128d values = _mm_loadh_pd(_mm_load_sd(&points[begin].Y), &points[begin + 1].Y);
    __m128d low = values;
    __m128d high = values;
    __m128d nan = _mm_cmpunord_pd(values, values);
    // Lane 0 is compared with itself, so the block's first value counts as neither a rise nor a
    // fall; lane 1 compares the second value with the first.
    __m128d before = _mm_unpacklo_pd(values, values);
    __m128d rises = _mm_cmpgt_pd(values, before);
    __m128d falls = _mm_cmplt_pd(values, before);
    for (std::size_t i = begin + 2; i < begin + kSize; i += 2) {
      const __m128d next = _mm_loadh_pd(_mm_load_sd(&points[i].Y), &points[i + 1].Y);
      before = _mm_shuffle_pd(values, next, 1);  // the value before each
      values = next;
      low = _mm_min_pd(low, values);
      high = _mm_max_pd(high, values);
      nan = _mm_or_pd(nan, _mm_cmpunord_pd(values, values));
      rises = _mm_or_pd(rises, _mm_cmpgt_pd(values, before));
      falls = _mm_or_pd(falls, _mm_cmplt_pd(values, before));
    }
    // Folds the odd-index lane into the even one, so lane 0 holds the block's low and high.
    low = _mm_min_sd(low, _mm_unpackhi_pd(low, low));
    high = _mm_max_sd(high, _mm_unpackhi_pd(high, high));
    if (_mm_movemask_pd(nan) != 0) {
      // A NaN anywhere in the block makes it span everything and claim neither order.
      blocks_.emplace_back(Block{-kInfinity, kInfinity, false, false});
    } else {
      // The third field is true when no value falls below the one before it, the fourth when none
      // rises; for example, 1, 2, 2, 5 gives true, false.
      blocks_.emplace_back(
          Block{_mm_cvtsd_f64(low), _mm_cvtsd_f64(high), _mm_movemask_pd(falls) == 0, _mm_movemask_pd(rises) == 0});
    }
#else
    Sweep sweep(points[begin].Y);
    for (std::size_t i = begin + 1; i < begin + kSize; ++i) sweep.take(points[i].Y);
    blocks_.emplace_back(sweep.nan ? Block{-kInfinity, kInfinity, false, false}
                                   : Block{sweep.low, sweep.high, !sweep.falls, !sweep.rises});
#endif
  }
}

}  // namespace movaris::chart
