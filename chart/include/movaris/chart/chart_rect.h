// Rectangles as the chart's layout rules speak of them: left, top, right,
// bottom, with right and bottom just outside the area (a rectangle from 0 to
// 10 is 10 pixels wide). Qt's QRect counts its right edge inside, so layout
// code keeps to this type and converts only where it fills or clips.
#pragma once

#include <QPoint>
#include <QRect>
#include <algorithm>

namespace movaris::chart {

struct ChartRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool is_empty() const { return right <= left || bottom <= top; }
  // A point on the left or top edge is inside, one on the right or bottom edge is not.
  bool contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
  ChartRect deflated(int d) const { return {left + d, top + d, right - d, bottom - d}; }
  ChartRect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // The covered pixels as a QRect; an inverted rectangle covers none.
  QRect to_qrect() const { return QRect(left, top, std::max(0, width()), std::max(0, height())); }

  bool operator==(const ChartRect&) const = default;
};

}  // namespace movaris::chart
