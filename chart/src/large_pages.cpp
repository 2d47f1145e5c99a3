#include "movaris/chart/large_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

namespace movaris::chart {

namespace {

void* mapped_or_null(void* block) { return block == MAP_FAILED ? nullptr : block; }

// The blocks given back, as one stretch kept for the next blocks asked
// for, as malloc keeps freed memory: a series cleared and filled again (a
// new capture) writes into pages the process has, with no page faults. A
// block is taken from the stretch's start, and one that ends where the
// stretch begins grows into it.
class Spare {
 public:
  char* take(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    if (bytes_ < bytes) return nullptr;
    return split(bytes);
  }
  bool extend(char* block, std::size_t bytes, std::size_t new_bytes) {
    const std::lock_guard lock(mutex_);
    if (start_ != block + bytes || bytes_ < new_bytes - bytes) return false;
    split(new_bytes - bytes);
    return true;
  }
  // Keeps the block, joined to the stretch or in place of a smaller one,
  // up to kMostKept in all; gives the rest back to the kernel.
  void keep(char* block, std::size_t bytes) {
    std::pair<char*, std::size_t> dropped[2] = {{block, bytes}, {nullptr, 0}};
    {
      const std::lock_guard lock(mutex_);
      if (block + bytes == start_ || start_ + bytes_ == block) {
        start_ = std::min(start_, block);
        bytes_ += bytes;
        dropped[0].second = 0;
      } else if (bytes > bytes_) {
        std::swap(dropped[0].first, start_);
        std::swap(dropped[0].second, bytes_);
      }
      if (bytes_ > kMostKept) {
        dropped[1] = {start_ + kMostKept, bytes_ - kMostKept};
        bytes_ = kMostKept;
      }
    }
    for (const auto& [at, size] : dropped) {
      if (size > 0) munmap(at, size);
    }
  }

 private:
  // As much as malloc keeps: a block over 32 MiB it always maps on its own and unmaps when freed.
  static constexpr std::size_t kMostKept = std::size_t{32} << 20;

  char* split(std::size_t bytes) {
    char* const taken = start_;
    start_ += bytes;
    bytes_ -= bytes;
    if (bytes_ == 0) start_ = nullptr;
    return taken;
  }

  std::mutex mutex_;
  char* start_ = nullptr;
  std::size_t bytes_ = 0;
};

constinit Spare spare;

}  // namespace

void* map_large_block(std::size_t bytes) {
  const std::size_t size = large_block_bytes(bytes);
  if (char* const kept = spare.take(size)) return kept;
  // One large page more than needed, the ends beside the aligned stretch given back.
  const std::size_t reach = size + kLargePage;
  auto* const start = static_cast<char*>(
      mapped_or_null(mmap(nullptr, reach, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)));
  if (start == nullptr) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t before = ((at + kLargePage - 1) & ~(kLargePage - 1)) - at;
  char* const aligned = start + before;
  if (before > 0) munmap(start, before);
  if (reach - size - before > 0) munmap(aligned + size, reach - size - before);
  madvise(aligned, size, MADV_HUGEPAGE);  // a refusal leaves small pages
  return aligned;
}

void* grow_large_block(void* block, std::size_t bytes, std::size_t new_bytes) {
  if (spare.extend(static_cast<char*>(block), bytes, new_bytes)) return block;
  if (mapped_or_null(mremap(block, bytes, new_bytes, 0)) != nullptr) return block;
  // The pages move onto the start of a new aligned block, which keeps its
  // huge pages whole.
  void* const grown = map_large_block(new_bytes);
  if (grown == nullptr) return nullptr;
  if (mapped_or_null(mremap(block, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, grown)) == nullptr) {
    unmap_large_block(grown, new_bytes);
    return nullptr;
  }
  return grown;
}

void unmap_large_block(void* block, std::size_t bytes) {
  spare.keep(static_cast<char*>(block), large_block_bytes(bytes));
}

}  // namespace movaris::chart
