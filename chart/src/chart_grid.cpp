#include "movaris/chart/chart_grid.h"

#include <QLine>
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
  // Each dash covers three pixels: its far end is left out.
  std::vector<QLine> dashes;
  for (const int p : ticks_) {
    if (horizontal_) {
      for (int y = plot.bottom; y > plot.top; y -= 6) dashes.emplace_back(p, y, p, y - 2);
    } else {
      for (int x = plot.left; x < plot.right; x += 6) dashes.emplace_back(x, p, x + 2, p);
    }
  }
  painter.save();
  painter.setClipRect(plot.to_qrect(), Qt::IntersectClip);
  painter.setPen(thin_pen(colour_));
  painter.drawLines(dashes.data(), static_cast<int>(dashes.size()));
  painter.restore();
}

}  // namespace movaris::chart
