/*
 * Folds a run of points into an XYPointScan that carries over across calls. It tracks the low,
 * high and lowest positive value of each coordinate, over points whose X and Y are both finite,
 * and whether any such point was seen. It also tracks whether the keys (Y when by_vertical, else
 * X) stayed in order, keeping the last key for the next call. With SSE2 the even-length prefix
 * goes through scan_pairs, which tries the cheap unmasked pass and, on a non-finite point, redoes
 * the prefix with the masked pass. The leftover point, or every point without SSE2, goes through
 * scan_point.
 */
#include "movaris/chart/xy_point_scan.h"

#include <algorithm>

#include "movaris/chart/point_store.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace movaris::chart {

namespace {

void scan_point(const SChartXYPoint& p, bool by_vertical, XYPointScan& scan) {
  const double key = by_vertical ? p.Y : p.X;
  // The order check uses every point, finite or not, because it comes before the finiteness test.
  if (key_less(key, scan.previous_key)) scan.in_order = false;
  scan.previous_key = key;
  // A point with either coordinate infinite or NaN adds nothing to the extents or to found.
  if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
  scan.found = true;
  const double values[2] = {p.X, p.Y};
  for (int lane = 0; lane < 2; ++lane) {
    scan.low[lane] = std::min(scan.low[lane], values[lane]);
    scan.high[lane] = std::max(scan.high[lane], values[lane]);
    // Only values above zero count, so a run with no positive value leaves lowest_positive as it
    // was.
    if (values[lane] > 0) scan.lowest_positive[lane] = std::min(scan.lowest_positive[lane], values[lane]);
  }
}

#if defined(__SSE2__)
// Two points at a time. Unless `masked`, every point is taken as finite
// and the return is 0 when one is not, the scan then left as it was: the
// usual stretch of finite points then costs half as much.
template <bool by_vertical, bool masked>
std::size_t scan_pairs(const SChartXYPoint* points, std::size_t n, XYPointScan& scan) {
  const __m128d infinity = _mm_set1_pd(HUGE_VAL);
  const __m128d minus_infinity = _mm_set1_pd(-HUGE_VAL);
  // All bits but the sign; and-ing a value with it gives its absolute value.
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  const __m128d zero = _mm_setzero_pd();
  // Where a point is not finite, its value is taken as infinity for the
  // lows and minus infinity for the highs, which leaves them as they are.
  const auto or_else = [](__m128d keep, __m128d value, __m128d other) {
    return _mm_or_pd(_mm_and_pd(keep, value), _mm_andnot_pd(keep, other));
  };
  __m128d low_x = infinity;
  __m128d low_y = infinity;
  __m128d high_x = minus_infinity;
  __m128d high_y = minus_infinity;
  __m128d positive_x = infinity;
  __m128d positive_y = infinity;
  __m128d found = zero;
  __m128d not_finite = zero;
  __m128d falls = zero;
  // Lane 1 holds the key before the first pair; the shuffle below never reads lane 0.
  __m128d keys_before = _mm_set1_pd(scan.previous_key);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    // Reads a point's X and the Y stored right after it in one load.
    const __m128d first = _mm_loadu_pd(&points[i].X);
    const __m128d second = _mm_loadu_pd(&points[i + 1].X);
    // Transposes the two points into x = {X0, X1} and y = {Y0, Y1}.
    const __m128d x = _mm_unpacklo_pd(first, second);
    const __m128d y = _mm_unpackhi_pd(first, second);
    if constexpr (masked) {
      // |v| < infinity is false for infinities and NaN alike, so a lane is finite only when both
      // of its coordinates are.
      const __m128d finite = _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(x, magnitude), infinity),
                                        _mm_cmplt_pd(_mm_and_pd(y, magnitude), infinity));
      found = _mm_or_pd(found, finite);
      low_x = _mm_min_pd(low_x, or_else(finite, x, infinity));
      low_y = _mm_min_pd(low_y, or_else(finite, y, infinity));
      high_x = _mm_max_pd(high_x, or_else(finite, x, minus_infinity));
      high_y = _mm_max_pd(high_y, or_else(finite, y, minus_infinity));
      positive_x = _mm_min_pd(positive_x, or_else(_mm_and_pd(finite, _mm_cmpgt_pd(x, zero)), x, infinity));
      positive_y = _mm_min_pd(positive_y, or_else(_mm_and_pd(finite, _mm_cmpgt_pd(y, zero)), y, infinity));
    } else {
      // v - v is NaN just where v is infinite or NaN.
      not_finite = _mm_or_pd(not_finite, _mm_cmpunord_pd(_mm_sub_pd(x, x), _mm_sub_pd(y, y)));
      low_x = _mm_min_pd(low_x, x);
      low_y = _mm_min_pd(low_y, y);
      high_x = _mm_max_pd(high_x, x);
      high_y = _mm_max_pd(high_y, y);
      positive_x = _mm_min_pd(positive_x, or_else(_mm_cmpgt_pd(x, zero), x, infinity));
      positive_y = _mm_min_pd(positive_y, or_else(_mm_cmpgt_pd(y, zero), y, infinity));
    }
    const __m128d keys = by_vertical ? y : x;
    const __m128d before = _mm_shuffle_pd(keys_before, keys, 1);  // the key before each
    // A key counts as falling when it is a number and the key before it is NaN or larger.
    falls = _mm_or_pd(falls, _mm_and_pd(_mm_cmpord_pd(keys, keys),
                                        _mm_or_pd(_mm_cmpunord_pd(before, before), _mm_cmplt_pd(keys, before))));
    keys_before = keys;
  }
  // Either there were fewer than two points, or the unmasked pass met a non-finite point. Nothing
  // has been written to scan yet, so the masked pass or scan_point can start over from the same
  // state.
  if (i == 0 || (!masked && _mm_movemask_pd(not_finite) != 0)) return 0;
  const auto fold = [](double& into, __m128d lanes, auto pick) {
    double both[2];
    _mm_storeu_pd(both, lanes);
    into = pick(into, pick(both[0], both[1]));
  };
  const auto lowest = [](double a, double b) { return std::min(a, b); };
  const auto highest = [](double a, double b) { return std::max(a, b); };
  fold(scan.low[0], low_x, lowest);
  fold(scan.low[1], low_y, lowest);
  fold(scan.high[0], high_x, highest);
  fold(scan.high[1], high_y, highest);
  fold(scan.lowest_positive[0], positive_x, lowest);
  fold(scan.lowest_positive[1], positive_y, lowest);
  // The unmasked pass gets here only when every point was finite and at least two were seen, so
  // found holds.
  scan.found = scan.found || !masked || _mm_movemask_pd(found) != 0;
  scan.in_order = scan.in_order && _mm_movemask_pd(falls) == 0;
  // The last pair's second key becomes the key before the next point scanned.
  scan.previous_key = _mm_cvtsd_f64(_mm_unpackhi_pd(keys_before, keys_before));
  // Always even: an odd n leaves its last point to the caller.
  return i;
}

template <bool by_vertical>
std::size_t scan_pairs(const SChartXYPoint* points, std::size_t n, XYPointScan& scan) {
  const std::size_t done = scan_pairs<by_vertical, false>(points, n, scan);
  // A zero return means nothing was taken, so the masked pass rescans from the first point.
  return done != 0 ? done : scan_pairs<by_vertical, true>(points, n, scan);
}
#endif

}  // namespace

void scan_xy_points(const SChartXYPoint* points, std::size_t n, bool by_vertical, XYPointScan& scan) {
  std::size_t i = 0;
#if defined(__SSE2__)
  i = by_vertical ? scan_pairs<true>(points, n, scan) : scan_pairs<false>(points, n, scan);
#endif
  // Continues after the pairs already taken, or from 0 when none were.
  for (; i < n; ++i) scan_point(points[i], by_vertical, scan);
}

}  // namespace movaris::chart
