// Large blocks of points mapped straight from the kernel, 2 MiB aligned and
// in whole 2 MiB stretches, with huge pages asked for (transparent huge
// pages on request): a block filled for the first time then costs a page
// fault per 2 MiB instead of per 4 KiB, which on a virtual machine weighs
// more than writing the points. A block from malloc rarely holds a whole
// aligned stretch, and without one the kernel gives no huge page. Blocks
// given back are kept for reuse (32 MiB at most), as malloc keeps freed
// memory. Any thread may call these.
#pragma once

#include <cstddef>

namespace movaris::chart {

inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The bytes a block of at least the given size takes: whole large pages.
constexpr std::size_t large_block_bytes(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// A block of large_block_bytes(bytes), or nullptr when the kernel has none.
void* map_large_block(std::size_t bytes);
// The block grown to new_bytes with its contents, extended in place or its
// pages moved to a new place (never copied); nullptr, the block left as it
// was, when the kernel has no room. Sizes as large_block_bytes gives them.
void* grow_large_block(void* block, std::size_t bytes, std::size_t new_bytes);
// Gives the block back, to be kept for reuse or unmapped.
void unmap_large_block(void* block, std::size_t bytes);

}  // namespace movaris::chart
