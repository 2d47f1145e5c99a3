// Large blocks of points backed by the kernel's huge pages where it offers
// them (transparent huge pages on request): a block filled for the first
// time then costs a page fault per 2 MiB instead of per 4 KiB, which on a
// virtual machine weighs more than writing the points.
#pragma once

#include <cstddef>

namespace movaris::chart {

// Asks for huge pages under the whole 2 MiB stretches of the block; a
// request the kernel refuses changes nothing.
void ask_for_large_pages(void* block, std::size_t bytes);

}  // namespace movaris::chart
