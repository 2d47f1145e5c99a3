#include "movaris/chart/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace movaris::chart {

void ask_for_large_pages(void* block, std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t from = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t to = (start + bytes) & ~(kLarge - 1);
  if (block == nullptr || to <= from) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace movaris::chart
