// Colours of the chart API: COLORREF values laid out as 0x00BBGGRR, so
// 0x0000FF is red and 0xFF0000 blue. The one conversion to Qt lives here.
#pragma once

#include <QColor>
#include <cstdint>

namespace movaris::chart {

using COLORREF = std::uint32_t;

constexpr COLORREF rgb(int red, int green, int blue) {
  return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int red_of(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int green_of(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blue_of(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

inline QColor to_qcolor(COLORREF c) { return QColor(red_of(c), green_of(c), blue_of(c)); }
inline COLORREF from_qcolor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

}  // namespace movaris::chart
