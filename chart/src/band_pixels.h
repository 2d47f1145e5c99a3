// The pixels of many values that lie inside a linear map's band, four at a
// time with AVX2 or two at a time with SSE2 where the CPU has it: a long
// line converts the values of its short pixel columns here, and a dashed
// line every value. The results equal LinearPixelMap's exact_pixel() one
// by one.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && !defined(__AVX2__)
#include <immintrin.h>
#define MOVARIS_BAND_QUADS 1
#endif

#include "movaris/chart/scale_math.h"

namespace movaris::chart {

#if defined(__SSE2__)
namespace band_detail {

// The terms of a map with a span and no halving, one in each lane.
struct PairTerms {
  __m128d minimum;
  __m128d length;
  __m128d inverse_span;
  __m128d origin;
  __m128d direction;
};

// exact_pixel() of two values with its steps and margins; false, writing
// nothing, where either lies near a step's edge or far off.
inline bool pixel_pair(const PairTerms& t, double a, double b, int* pixels) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d d = _mm_mul_pd(_mm_mul_pd(t.length, _mm_sub_pd(_mm_set_pd(b, a), t.minimum)), t.inverse_span);
  __m128d steps = _mm_cvtepi32_pd(_mm_cvttpd_epi32(d));
  steps = _mm_sub_pd(steps, _mm_and_pd(_mm_cmpgt_pd(steps, d), one));
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
  const __m128d margin = _mm_add_pd(_mm_mul_pd(magnitude, _mm_set1_pd(1e-12)), _mm_set1_pd(1e-300));
  const __m128d clear = _mm_and_pd(_mm_cmpgt_pd(_mm_sub_pd(d, steps), margin),
                                   _mm_cmpgt_pd(_mm_sub_pd(_mm_add_pd(steps, one), d), margin));
  // Out of int range the steps come back as INT_MIN and are not clear.
  if (_mm_movemask_pd(clear) != 3) return false;
  const __m128i whole = _mm_cvttpd_epi32(_mm_add_pd(t.origin, _mm_mul_pd(t.direction, steps)));
  pixels[0] = _mm_cvtsi128_si32(whole);
  pixels[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
  return true;
}

#if defined(MOVARIS_BAND_QUADS)
inline bool has_quads() {
  static const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return has_avx2;
}

// pixel_pair() four at a time, from the first of n values on: how many
// were converted, a multiple of four. Stops at the first four with a value
// outside [low, high], or with one near a step's edge (`near_edge` then
// says so), or before fewer than four.
template <class Item>
[[gnu::target("avx2")]] std::size_t quad_pixels(const double (&terms)[5], const Item* items, double Item::*value,
                                                std::size_t n, double low, double high, int* pixels, bool* near_edge) {
  const __m256d minimum = _mm256_set1_pd(terms[0]);
  const __m256d length = _mm256_set1_pd(terms[1]);
  const __m256d inverse_span = _mm256_set1_pd(terms[2]);
  const __m256d origin = _mm256_set1_pd(terms[3]);
  const __m256d direction = _mm256_set1_pd(terms[4]);
  const __m256d one = _mm256_set1_pd(1.0);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d v = _mm256_set_pd(items[i + 3].*value, items[i + 2].*value, items[i + 1].*value, items[i].*value);
    const __m256d within = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(low), _CMP_GE_OQ),
                                         _mm256_cmp_pd(v, _mm256_set1_pd(high), _CMP_LE_OQ));
    if (_mm256_movemask_pd(within) != 15) return i;
    const __m256d d = _mm256_mul_pd(_mm256_mul_pd(length, _mm256_sub_pd(v, minimum)), inverse_span);
    __m256d steps = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(d));
    steps = _mm256_sub_pd(steps, _mm256_and_pd(_mm256_cmp_pd(steps, d, _CMP_GT_OQ), one));
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d);
    const __m256d margin = _mm256_add_pd(_mm256_mul_pd(magnitude, _mm256_set1_pd(1e-12)), _mm256_set1_pd(1e-300));
    const __m256d clear = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(d, steps), margin, _CMP_GT_OQ),
                                        _mm256_cmp_pd(_mm256_sub_pd(_mm256_add_pd(steps, one), d), margin, _CMP_GT_OQ));
    if (_mm256_movemask_pd(clear) != 15) {
      *near_edge = true;
      return i;
    }
    const __m128i whole = _mm256_cvttpd_epi32(_mm256_add_pd(origin, _mm256_mul_pd(direction, steps)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), whole);
  }
  return i;
}
#endif

}  // namespace band_detail
#endif

// exact_pixel() of the member `value` of n items, as ints, up to the first
// value outside [low, high], which must lie inside the map's band
// (band_within); how many were converted.
template <class Item>
std::size_t band_pixels(const LinearPixelMap& map, const Item* items, double Item::*value, std::size_t n, double low,
                        double high, int* pixels) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (map.has_span_ && !map.halved_) {
#if defined(MOVARIS_BAND_QUADS)
    if (band_detail::has_quads()) {
      const double quad_terms[5] = {map.minimum_, map.length_, map.inverse_span_, map.origin_, map.direction_};
      for (;;) {
        bool near_edge = false;
        i += band_detail::quad_pixels(quad_terms, items + i, value, n - i, low, high, pixels + i, &near_edge);
        if (!near_edge) break;
        for (const std::size_t end = i + 4; i < end; ++i)
          pixels[i] = static_cast<int>(map.exact_pixel_of(items[i].*value));
      }
    }
#endif
    const band_detail::PairTerms terms{_mm_set1_pd(map.minimum_), _mm_set1_pd(map.length_),
                                       _mm_set1_pd(map.inverse_span_), _mm_set1_pd(map.origin_),
                                       _mm_set1_pd(map.direction_)};
    for (; i + 2 <= n; i += 2) {
      const double a = items[i].*value;
      const double b = items[i + 1].*value;
      const __m128d pair = _mm_set_pd(b, a);
      const __m128d within = _mm_and_pd(_mm_cmpge_pd(pair, _mm_set1_pd(low)), _mm_cmple_pd(pair, _mm_set1_pd(high)));
      if (_mm_movemask_pd(within) != 3) break;  // the loop below finds which
      if (!band_detail::pixel_pair(terms, a, b, pixels + i)) {
        pixels[i] = static_cast<int>(map.exact_pixel_of(a));
        pixels[i + 1] = static_cast<int>(map.exact_pixel_of(b));
      }
    }
  }
#endif
  for (; i < n; ++i) {
    const double v = items[i].*value;
    if (!(v >= low && v <= high)) return i;
    pixels[i] = static_cast<int>(map.exact_pixel_of(v));
  }
  return n;
}

}  // namespace movaris::chart
