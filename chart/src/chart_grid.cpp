#include "movaris/chart/chart_grid.h"

#include <QImage>
#include <QLine>
#include <QPaintEngine>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "movaris/chart/chart_host.h"
#include "movaris/chart/drawing.h"

namespace movaris::chart {

void CChartGrid::set_colour(COLORREF colour) {
  colour_ = colour;
  if (chart_ != nullptr) chart_->redraw();
}

void CChartGrid::set_visible(bool visible) {
  visible_ = visible;
  if (chart_ != nullptr) chart_->redraw();
}

void CChartGrid::draw(QPainter& painter) {
  if (!visible_ || !painter.isActive() || chart_ == nullptr) return;
  const ChartRect& plot = chart_->plotting_rect();
  // Vertical lines have dashes over rows y - 2 .. y for y = bottom,
  // bottom - 6, ... above the top; horizontal ones over columns x .. x + 2
  // for x = left, left + 6, ... left of the right.
  const int dashes = horizontal_ ? (plot.bottom - plot.top + 5) / 6 : (plot.right - plot.left + 5) / 6;
  if (dashes <= 0 || ticks_.empty()) return;
  const int length = 6 * (dashes - 1) + 3;
  // Where the dashes start along the line: the first is cut by the top
  // or the right edge.
  const int start = horizontal_ ? plot.bottom - 6 * (dashes - 1) - 2 : plot.left;
  if (QImage* image = plain_image_target(painter)) {
    // Written straight into the image: a vertical line of dashes is a span
    // per pixel to the raster engine, which costs more than the rest of
    // the chart's frame.
    const QRect clip = plot.to_qrect() & image->rect();
    const QRgb on = to_qcolor(colour_).rgba();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    // Along the line from `first` to `last`, across it at `at`.
    const int first = horizontal_ ? clip.top() : clip.left();
    const int last = horizontal_ ? clip.bottom() : clip.right();
    const int across_first = horizontal_ ? clip.left() : clip.top();
    const int across_last = horizontal_ ? clip.right() : clip.bottom();
    for (const int at : ticks_) {
      if (at < across_first || at > across_last) continue;
      for (int dash = start; dash < start + length; dash += 6) {
        for (int along = std::max(dash, first); along <= std::min(dash + 2, last); ++along) {
          const int x = horizontal_ ? at : along;
          const int y = horizontal_ ? along : at;
          reinterpret_cast<QRgb*>(bits + y * stride)[x] = on;
        }
      }
    }
    return;
  }
  painter.save();
  painter.setClipRect(plot.to_qrect(), Qt::IntersectClip);
  if (painter.deviceTransform().type() == QTransform::TxNone) {
    // Drawn one to one, each line is one strip image of its dashes, which
    // the raster engine copies many times faster than it draws as many
    // short lines.
    QImage strip(horizontal_ ? 1 : length, horizontal_ ? length : 1, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    const QRgb on = qPremultiply(to_qcolor(colour_).rgba());
    for (int i = 0; i < length; ++i) {
      if (i % 6 < 3) reinterpret_cast<QRgb*>(strip.scanLine(horizontal_ ? i : 0))[horizontal_ ? 0 : i] = on;
    }
    for (const int p : ticks_) painter.drawImage(horizontal_ ? QPoint(p, start) : QPoint(plot.left, p), strip);
  } else {
    // Scaled (a high-DPI screen, a printer): lines of the cosmetic pen,
    // one device pixel wide.
    std::vector<QLine> lines;
    for (const int p : ticks_) {
      for (int k = 0; k < dashes; ++k) {
        if (horizontal_) {
          lines.emplace_back(p, plot.bottom - 6 * k, p, plot.bottom - 6 * k - 2);
        } else {
          lines.emplace_back(plot.left + 6 * k, p, plot.left + 6 * k + 2, p);
        }
      }
    }
    painter.setPen(thin_pen(colour_));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  painter.restore();
}

}  // namespace movaris::chart
