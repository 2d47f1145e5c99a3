// The growable array under the point store and its value runs: contiguous,
// of plain values. A small array grows with realloc, which extends the
// block in place where it can; a large one is mapped in huge pages
// (large_pages.h) and grows by extending or moving its pages, never by a
// copy that would write a new block page by page, every page a fault to
// the kernel. A failed growth throws and leaves the array as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "movaris/chart/large_pages.h"

namespace movaris::chart {

// From this size on (some 5000 XY points) an array takes whole large
// pages. malloc would map a block this large on its own anyway, and its
// small pages filled one fault at a time cost more than a large page
// zeroed at once; what a series may leave unused of its last large page
// (under 2 MiB) is the price.
inline constexpr std::size_t kMappedFrom = kLargePage / 16;

template <class T>
class PointBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PointBuffer() = default;
  PointBuffer(const PointBuffer& other) { *this = other; }
  PointBuffer& operator=(const PointBuffer& other) {
    if (this != &other) {
      clear();
      reserve(other.size_);
      if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
      size_ = other.size_;
    }
    return *this;
  }
  PointBuffer(PointBuffer&& other) noexcept { swap(other); }
  PointBuffer& operator=(PointBuffer&& other) noexcept {
    swap(other);
    return *this;
  }
  ~PointBuffer() { release(); }

  void swap(PointBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    const std::size_t bytes = n * sizeof(T);
    void* grown = nullptr;
    if (bytes < kMappedFrom) {
      grown = std::realloc(data_, bytes);
    } else if (mapped()) {
      grown = grow_large_block(data_, large_block_bytes(capacity_ * sizeof(T)), large_block_bytes(bytes));
    } else {
      grown = map_large_block(bytes);
      if (grown != nullptr && data_ != nullptr) {
        std::memcpy(grown, data_, size_ * sizeof(T));
        std::free(data_);
      }
    }
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    // A mapped block holds whole large pages: all of them count.
    capacity_ = bytes < kMappedFrom ? n : large_block_bytes(bytes) / sizeof(T);
  }
  T& emplace_back(const T& value) {
    if (size_ == capacity_) reserve(std::max<std::size_t>(16, 2 * capacity_));
    data_[size_] = value;
    return data_[size_++];
  }
  void insert(T* at, const T& value) {
    const std::size_t index = static_cast<std::size_t>(at - data_);
    if (size_ == capacity_) reserve(std::max<std::size_t>(16, 2 * capacity_));
    std::memmove(data_ + index + 1, data_ + index, (size_ - index) * sizeof(T));
    data_[index] = value;
    ++size_;
  }
  void assign(const T* first, const T* last) {
    clear();
    reserve(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) data_[size_++] = *first;
  }
  void clear() { size_ = 0; }
  // Room for n more at the end, counted in and left for the caller to write.
  T* grow_unwritten(std::size_t n) {
    reserve(size_ + n);
    T* at = data_ + size_;
    size_ += n;
    return at;
  }
  // Empty, the block given back.
  void release() {
    if (mapped()) {
      unmap_large_block(data_, capacity_ * sizeof(T));
    } else {
      std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& back() const { return data_[size_ - 1]; }

 private:
  bool mapped() const { return capacity_ * sizeof(T) >= kMappedFrom; }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace movaris::chart
