#include "movaris/chart/painted_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace movaris::chart {

namespace {

constexpr QRgb kBlank = 0xFF000000;
constexpr QRgb kPainted = 0xFFFFFFFF;
constexpr int kWordBits = 64;
// Set bits in a word from which its pixels are written run by run.
constexpr int kDense = 16;
// Multiplied by eight little-endian bytes of 0 or 1, gathers them as eight
// bits in the top byte.
constexpr std::uint64_t kGatherBytes = 0x0102040810204080;
static_assert(std::endian::native == std::endian::little);

// The blank image drawings are painted onto, kept from one to the next:
// a fresh image of a plot's size costs a page fault per 4 KiB on first
// touch, more than painting and reading it. Blank again after each use.
QImage& blank_like(const QImage& like) {
  thread_local QImage blank;
  if (blank.size() != like.size() || blank.format() != like.format()) {
    blank = QImage(like.size(), like.format());
    blank.fill(kBlank);
  }
  return blank;
}

}  // namespace

PaintedRuns PaintedRuns::of_drawing(const QImage& like, const QRect& clip, QPen pen,
                                    const std::function<void(QPainter&, QImage&)>& draw) {
  PaintedRuns painted;
  painted.area_ = clip & like.rect();
  if (painted.area_.isEmpty()) return painted;
  QImage& blank = blank_like(like);
  {
    QPainter painter(&blank);
    painter.setClipRect(clip);
    pen.setColor(QColor::fromRgba(kPainted));
    painter.setPen(pen);
    draw(painter, blank);
  }
  const QRect& area = painted.area_;
  painted.words_per_row_ = (area.width() + kWordBits - 1) / kWordBits;
  painted.bits_.assign(static_cast<std::size_t>(painted.words_per_row_) * area.height(), 0);
  std::uint64_t* word = painted.bits_.data();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* const row = reinterpret_cast<QRgb*>(blank.scanLine(y)) + area.left();
    for (int from = 0; from < area.width(); from += kWordBits, ++word) {
      QRgb* const pixels = row + from;
      const int n = std::min(kWordBits, area.width() - from);
      // Most of a plot is blank: a quick look over the word's pixels first.
      QRgb touched = 0;
      for (int i = 0; i < n; ++i) touched |= pixels[i] ^ kBlank;
      if (touched == 0) continue;
      // A byte per pixel first, then eight bytes of 0 or 1 at a time into
      // eight bits: both loops run wide, where a bit per pixel would not.
      std::array<std::uint8_t, kWordBits> bytes{};
      for (int i = 0; i < n; ++i) {
        bytes[static_cast<std::size_t>(i)] = pixels[i] == kPainted;
        pixels[i] = kBlank;
      }
      std::uint64_t bits = 0;
      for (std::size_t i = 0; i < kWordBits; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes.data() + i, sizeof eight);
        bits |= (eight * kGatherBytes >> 56) << i;
      }
      *word = bits;
    }
  }
  return painted;
}

void PaintedRuns::write(QImage& image, QRgb colour) const {
  if (bits_.empty()) return;
  const std::uint64_t* word = bits_.data();
  for (int y = area_.top(); y <= area_.bottom(); ++y) {
    QRgb* const row = reinterpret_cast<QRgb*>(image.scanLine(y)) + area_.left();
    for (int from = 0; from < area_.width(); from += kWordBits, ++word) {
      // A dashed line's pixels mostly lie apart, set one by one; a dense
      // line's, run by run.
      std::uint64_t bits = *word;
      if (std::popcount(bits) < kDense) {
        for (; bits != 0; bits &= bits - 1) row[from + std::countr_zero(bits)] = colour;
        continue;
      }
      while (bits != 0) {
        const int start = std::countr_zero(bits);
        const int length = std::countr_one(bits >> start);
        std::fill_n(row + from + start, length, colour);
        bits = start + length == kWordBits ? 0 : bits >> (start + length) << (start + length);
      }
    }
  }
}

std::size_t PaintedRuns::count() const {
  std::size_t painted = 0;
  for (const std::uint64_t word : bits_) painted += static_cast<std::size_t>(std::popcount(word));
  return painted;
}

}  // namespace movaris::chart
