/*
 * Holds a font's face, size in tenths of a point and style, and builds the QFont only when needed.
 * Every setter and every copy marks it dirty, and font() rebuilds it on its next call. select_into
 * and restore bracket drawing with it, keeping the painter's previous font in between.
 */
#include "movaris/chart/font_spec.h"

#include <QString>
#include <algorithm>

namespace movaris::chart {

int point_size_to_pixels(int tenths) {
  // Rounded like the platform's MulDiv(dpi, tenths, 720).
  const long long scaled = static_cast<long long>(tenths) * kLogicalDpi;
  // For example, at 96 logical dpi 90 tenths give (8640 + 360) / 720 = 12 pixels.
  const long long pixels = (scaled + (scaled >= 0 ? 360 : -360)) / 720;
  // A negative size uses its magnitude, and a result under one pixel becomes one.
  return static_cast<int>(std::max(1LL, pixels < 0 ? -pixels : pixels));
}

QFont point_font(int tenths, const std::string& face, bool italic, bool bold, bool underline) {
  QFont font(QString::fromStdString(face).left(kMaxFaceLength));
  font.setPixelSize(point_size_to_pixels(tenths));
  font.setItalic(italic);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setUnderline(underline);
  return font;
}

CChartFontSpec::CChartFontSpec(const std::string& face, int size) : face_(face), size_(size) {}

// The copy goes through assign, which marks it dirty so it builds its own QFont. The painter font
// saved by select_into is not copied.
CChartFontSpec::CChartFontSpec(const CChartFontSpec& other) { assign(other); }

CChartFontSpec& CChartFontSpec::operator=(const CChartFontSpec& other) {
  if (this != &other) assign(other);
  return *this;
}

void CChartFontSpec::assign(const CChartFontSpec& other) {
  face_ = other.face_;
  size_ = other.size_;
  italic_ = other.italic_;
  bold_ = other.bold_;
  underline_ = other.underline_;
  vertical_ = other.vertical_;
  dirty_ = true;
}

void CChartFontSpec::set(const std::string& face, int size, bool italic, bool bold, bool underline) {
  face_ = face;
  size_ = size;
  italic_ = italic;
  bold_ = bold;
  underline_ = underline;
  dirty_ = true;
}

void CChartFontSpec::set_vertical(bool vertical) {
  vertical_ = vertical;
  dirty_ = true;
}

const QFont& CChartFontSpec::font() {
  if (dirty_) {
    font_ = point_font(size_, face_, italic_, bold_, underline_);
    dirty_ = false;
  }
  return font_;
}

void CChartFontSpec::select_into(QPainter& painter) {
  previous_ = painter.font();
  // Pair this with restore on the same painter. A second select_into before restore replaces the
  // saved font.
  painter.setFont(font());
}

void CChartFontSpec::restore(QPainter& painter) {
  // Without an earlier select_into, the painter's font is left as it is.
  if (previous_) painter.setFont(*previous_);
  previous_.reset();
}

}  // namespace movaris::chart
