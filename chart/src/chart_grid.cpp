#include "movaris/chart/chart_grid.h"

#include <QImage>
#include <QLine>
#include <QTransform>
#include <vector>

#include "movaris/chart/chart_window.h"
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
  painter.save();
  painter.setClipRect(plot.to_qrect(), Qt::IntersectClip);
  if (painter.deviceTransform().type() == QTransform::TxNone) {
    // Drawn one to one, each line is one strip image of its dashes, which
    // the raster engine copies many times faster than it draws as many
    // short lines.
    const int length = 6 * (dashes - 1) + 3;
    QImage strip(horizontal_ ? 1 : length, horizontal_ ? length : 1, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    const QRgb on = qPremultiply(to_qcolor(colour_).rgba());
    for (int i = 0; i < length; ++i) {
      if (i % 6 < 3) reinterpret_cast<QRgb*>(strip.scanLine(horizontal_ ? i : 0))[horizontal_ ? 0 : i] = on;
    }
    const int top = plot.bottom - 6 * (dashes - 1) - 2;
    for (const int p : ticks_) painter.drawImage(horizontal_ ? QPoint(p, top) : QPoint(plot.left, p), strip);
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
