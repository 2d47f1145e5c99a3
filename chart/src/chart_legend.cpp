/*
 * Lays out and draws the chart's legend: a box listing each visible, named series beside a sample
 * that the series draws of itself. The setters store a value and ask the chart to redraw. During
 * the chart's drawing, layout runs after the title and before the axes. It sizes the box from the
 * entries' text extents, places it at a free position or docks it against one side of the
 * remaining area, and shrinks that area so the plot leaves room for it. draw then paints into the
 * rect that layout left, so layout must come first on every pass.
 */
#include "movaris/chart/chart_legend.h"

#include <algorithm>
#include <vector>

#include "movaris/chart/chart_host.h"
#include "movaris/chart/chart_serie.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/font_spec.h"

namespace movaris::chart {

namespace {

// Both layout and draw gather the entries afresh, in the order all_series gives them, so the two
// passes walk the same list unless series change in between. A hidden series or one with an empty
// name gets no entry.
std::vector<CChartSerie*> legend_entries(const ChartHost& chart) {
  std::vector<CChartSerie*> entries;
  for (CChartSerie* s : chart.all_series()) {
    if (!s->name().empty() && s->is_visible()) entries.push_back(s);
  }
  return entries;
}

}  // namespace

void CChartLegend::set_visible(bool visible) {
  visible_ = visible;
  request_redraw();
}

void CChartLegend::dock(int side) {
  docked_ = true;
  dock_side_ = side;
  request_redraw();
}

void CChartLegend::set_position(int left, int top) {
  free_left_ = left;
  free_top_ = top;
  docked_ = false;
  request_redraw();
}

void CChartLegend::set_font(int size, const std::string& face) {
  font_size_ = size;
  font_face_ = face;
  request_redraw();
}

void CChartLegend::set_transparent(bool transparent) {
  transparent_ = transparent;
  request_redraw();
}

void CChartLegend::set_horizontal(bool horizontal) {
  horizontal_ = horizontal;
  request_redraw();
}

void CChartLegend::set_shadow(bool shadow) {
  shadow_ = shadow;
  request_redraw();
}

void CChartLegend::set_shadow_depth(int depth) {
  shadow_depth_ = depth;
  request_redraw();
}

void CChartLegend::set_background_colour(COLORREF colour) {
  background_colour_ = colour;
  request_redraw();
}

void CChartLegend::set_shadow_colour(COLORREF colour) {
  shadow_colour_ = colour;
  request_redraw();
}

void CChartLegend::layout(ChartRect& area) {
  // The rect is cleared first, so a hidden legend, or one with no entries, leaves an empty rect
  // that draw skips and leaves the area unchanged.
  rect_ = {};
  if (!visible_ || chart_ == nullptr) return;
  const QFont font = point_font(font_size_, font_face_);
  int count = 0;
  int width = 0;
  int height = 0;
  int widest = 0;
  int tallest = 0;
  for (const CChartSerie* s : legend_entries(*chart_)) {
    ++count;
    const QSize e = chart_->measure_text(font, s->name());
    if (horizontal_) {
      // Each horizontal entry takes 14 + sample width + text width. With sample_width_ 20 and
      // texts 30 and 40 wide, the width is 64 + 74 = 138, and the 6 taken off below leaves 132.
      width += 14 + sample_width_ + e.width();
      tallest = std::max(tallest, e.height());
    } else {
      height += std::max(sample_height_, e.height()) + 2;
      widest = std::max(widest, e.width());
    }
  }
  if (count == 0) return;
  if (horizontal_) {
    // The 6 removed here is the trailing gap after the last entry. The height is one row: the
    // taller of the sample and the tallest text, plus 8.
    width -= 6;
    height = std::max(sample_height_, tallest) + 8;
  } else {
    // The vertical box is as wide as the sample plus the widest text plus 12. Its height is the
    // sum of the rows, each the taller of sample and text plus 2, with 6 added.
    width = 12 + sample_width_ + widest;
    height += 6;
  }

  if (!docked_) {
    // A free legend keeps its own position and is 2 taller than a docked one, and it never shrinks
    // the area.
    rect_ = {free_left_, free_top_, free_left_ + width, free_top_ + height + 2};
    return;
  }
  // The halves are of the area's extent, not added to its origin.
  switch (dock_side_) {
    case kDockRight:
    case kDockLeft:
      // With area top 40, area bottom 440 and height 100, the legend gets top = 400 / 2 - 102 / 2
      // = 149 and bottom = 249.
      rect_.top = (area.bottom - area.top) / 2 - (height + 2) / 2;
      rect_.bottom = rect_.top + height;
      if (dock_side_ == kDockRight) {
        rect_.left = area.right - width - 6;
        rect_.right = area.right - 6;
      } else {
        rect_.left = area.left + 3;
        rect_.right = area.left + 3 + width;
      }
      break;
    case kDockTop:
    case kDockBottom:
      if (dock_side_ == kDockTop) {
        rect_.top = area.top + 3;
        rect_.bottom = area.top + 3 + height;
      } else {
        rect_.top = area.bottom - height - 2;
        rect_.bottom = area.bottom - 2;
      }
      rect_.left = (area.right - area.left) / 2 - width / 2;
      rect_.right = rect_.left + width;
      break;
    default:
      break;
  }
  // An unknown dock side leaves the rect empty, so it takes nothing from the area.
  if (rect_.is_empty()) return;
  switch (dock_side_) {
    case kDockRight:
      // The area's edge ends 2 pixels inside the legend's near edge.
      area.right = rect_.left + 2;
      break;
    case kDockLeft:
      area.left = rect_.right - 2;
      break;
    case kDockTop:
      area.top = rect_.bottom + 2;
      break;
    case kDockBottom:
      area.bottom = rect_.top - 2;
      break;
    default:
      break;
  }
}

void CChartLegend::draw(QPainter& painter) {
  if (!painter.isActive() || !visible_ || rect_.is_empty() || chart_ == nullptr) return;
  painter.save();
  // The shadow is filled first, offset by shadow_depth_ on both axes, so the box painted over it
  // leaves only the offset part showing.
  if (shadow_) painter.fillRect(rect_.moved(shadow_depth_, shadow_depth_).to_qrect(), to_qcolor(shadow_colour_));
  if (!transparent_) painter.fillRect(rect_.to_qrect(), to_qcolor(background_colour_));
  const QFont font = point_font(font_size_, font_face_);
  painter.setFont(font);
  painter.setPen(thin_pen(0));
  draw_frame(painter, rect_);
  painter.setBackgroundMode(Qt::TransparentMode);

  // The first sample box starts 2 pixels right of and 5 pixels below the legend's corner. Its text
  // goes 4 pixels right of the box.
  ChartRect sample{rect_.left + 2, rect_.top + 5, rect_.left + 2 + sample_width_, rect_.top + 6 + sample_height_};
  for (CChartSerie* s : legend_entries(*chart_)) {
    const QSize e = chart_->measure_text(font, s->name());
    int entry_height;
    painter.setPen(thin_pen(0));
    // A text taller than the sample is drawn at the sample's top, with the sample centred on the
    // text's height. Otherwise the text is centred on the sample. Either way the row is as tall as
    // the taller of the two, matching layout.
    if (e.height() > sample_height_) {
      draw_text_top_left(painter, sample.right + 4, sample.top, s->name());
      s->draw_legend_sample(painter, sample.moved(0, e.height() / 2 - sample.height() / 2));
      entry_height = e.height();
    } else {
      draw_text_top_left(painter, sample.right + 4, (sample.top + sample.bottom) / 2 - e.height() / 2, s->name());
      s->draw_legend_sample(painter, sample);
      entry_height = sample_height_;
    }
    // The step between entries matches layout: text width + 14 + sample width across, or row
    // height + 2 down.
    sample = horizontal_ ? sample.moved(e.width() + 14 + sample_width_, 0) : sample.moved(0, entry_height + 2);
  }
  painter.restore();
}

void CChartLegend::request_redraw() {
  if (chart_ != nullptr) chart_->redraw();
}

}  // namespace movaris::chart
