// Qt's image fills and blends run AVX code that leaves the upper halves of
// the vector registers in use; on many x86 processors every SSE instruction
// after that (all of this library's floating point) waits on them until
// they are cleared, which doubled the time of a line's geometry after the
// chart's background was filled. Heavy loops clear them first. A build
// compiled for AVX has no SSE instructions to wait: nothing to clear.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && !defined(__AVX__)
#include <immintrin.h>
#endif

namespace movaris::chart {

#if (defined(__x86_64__) || defined(__i386__)) && !defined(__AVX__)
[[gnu::target("avx")]] inline void clear_upper_halves() { _mm256_zeroupper(); }

inline void clear_upper_vector_state() {
  static const bool has_avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
  }();
  if (has_avx) clear_upper_halves();
}
#else
inline void clear_upper_vector_state() {}
#endif

}  // namespace movaris::chart
