// The array under the point store: every value kept however it grows,
// below and above the size from which it takes large pages, and a large
// array on whole large pages.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "movaris/chart/point_buffer.h"
#include "movaris/chart/point_store.h"

namespace mc = movaris::chart;

namespace {

using Buffer = mc::PointBuffer<mc::SChartXYPoint>;

mc::SChartXYPoint numbered(std::size_t i) {
  return {static_cast<double>(i), -0.5 * static_cast<double>(i), static_cast<int>(i)};
}

void append_numbered(Buffer& buffer, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) buffer.emplace_back(numbered(i));
}

// The first index whose point is not numbered(index), or the size.
std::size_t first_wrong(const Buffer& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const mc::SChartXYPoint& p = buffer[i];
    if (p.X != numbered(i).X || p.Y != numbered(i).Y || p.tag != numbered(i).tag) return i;
  }
  return buffer.size();
}

bool on_large_pages(const Buffer& buffer) {
  return reinterpret_cast<std::uintptr_t>(buffer.begin()) % mc::kLargePage == 0 &&
         buffer.capacity() * sizeof(mc::SChartXYPoint) > mc::kLargePage - sizeof(mc::SChartXYPoint);
}

TEST(PointBuffer, KeepsEveryPointHoweverItGrows) {
  // Over three large pages: grown in place and moved, from a small block.
  constexpr std::size_t kMany = 3 * mc::kLargePage / sizeof(mc::SChartXYPoint) + 1234;
  constexpr std::size_t kFew = mc::kMappedFrom / sizeof(mc::SChartXYPoint) - 1;
  const struct {
    const char* name;
    std::size_t count;
    std::function<void(Buffer&, std::size_t)> grow;
  } cases[] = {
      {"appended one by one", kMany, [](Buffer& b, std::size_t n) { append_numbered(b, 0, n); }},
      {"room for all taken below the large size, then appended", kFew,
       [](Buffer& b, std::size_t n) {
         b.reserve(n);
         append_numbered(b, 0, n);
       }},
      {"written into room taken in steps", kMany,
       [](Buffer& b, std::size_t n) {
         for (std::size_t from = 0; from < n; from += 10'007) {
           const std::size_t to = std::min(n, from + 10'007);
           mc::SChartXYPoint* at = b.grow_unwritten(to - from);
           for (std::size_t i = from; i < to; ++i) *at++ = numbered(i);
         }
       }},
      {"grown in turn with a buffer beside it", kMany,
       [](Buffer& b, std::size_t n) {
         // Each one's block ends where the other's may begin: growth then moves it.
         Buffer other;
         for (std::size_t from = 0; from < n; from += 40'000) {
           const std::size_t to = std::min(n, from + 40'000);
           append_numbered(b, from, to);
           append_numbered(other, from, to);
           b.reserve(2 * b.capacity());
           other.reserve(2 * other.capacity());
         }
         EXPECT_EQ(first_wrong(other), n);
       }},
      {"reserved, then assigned", kMany,
       [](Buffer& b, std::size_t n) {
         Buffer source;
         append_numbered(source, 0, n);
         b.reserve(10);
         b.assign(source.begin(), source.end());
       }},
      {"copied from a large one", kMany,
       [](Buffer& b, std::size_t n) {
         Buffer source;
         append_numbered(source, 0, n);
         Buffer copy(source);
         source.release();
         b = copy;
       }},
      {"filled into the pages of buffers given back", kMany,
       [](Buffer& b, std::size_t n) {
         // The one kept whole while the others give their pages back and take them again.
         Buffer kept;
         append_numbered(kept, 0, n);
         for (int round = 0; round < 3; ++round) {
           Buffer given_back;
           append_numbered(given_back, 0, n / 2);
         }
         append_numbered(b, 0, n);
         EXPECT_EQ(first_wrong(kept), n);
       }},
      {"moved, then set smaller over a large one", kFew,
       [](Buffer& b, std::size_t n) {
         Buffer large;
         append_numbered(large, 0, kMany);
         b = std::move(large);
         b.clear();
         append_numbered(b, 0, n);
       }},
  };
  for (const auto& c : cases) {
    Buffer buffer;
    append_numbered(buffer, 0, 3);  // a small block first, as a store starts with
    buffer.clear();
    c.grow(buffer, c.count);
    ASSERT_EQ(buffer.size(), c.count) << c.name;
    EXPECT_EQ(first_wrong(buffer), c.count) << c.name;
    EXPECT_EQ(on_large_pages(buffer), buffer.capacity() * sizeof(mc::SChartXYPoint) >= mc::kMappedFrom) << c.name;
    buffer.release();
    EXPECT_EQ(buffer.capacity(), 0u) << c.name;
  }
}

}  // namespace
