/*
 * Maps values between a range (minimum_ to maximum_) and pixels between two plot edges, and lays
 * out, draws and moves one axis of a chart with its caption, tick marks, labels and grid.
 * set_axis_rect must give the pixel ends before any mapping means anything. clip_plot_margin
 * decides whether labels are shown, and draw and label_cells then follow that choice. The range is
 * set by hand, taken from the union of the registered series' extents, or moved by zoom, pan and
 * scroll. set_range and the automatic range also store a saved range that undo_zoom returns to,
 * while zooming leaves it alone.
 */
#include "movaris/chart/chart_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "movaris/chart/chart_host.h"
#include "movaris/chart/chart_serie.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/font_spec.h"

namespace movaris::chart {

CChartAxis::CChartAxis()
    : tick_font_(point_font(tick_font_size_, tick_font_face_)),
      grid_(std::make_unique<CChartGrid>()),
      caption_(std::make_unique<CChartAxisLabel>()) {}

CChartAxis::~CChartAxis() { delete scroll_bar_.data(); }

void CChartAxis::set_labels_between_ticks(bool between) {
  labels_between_ticks_ = between;
  request_redraw();
}

double CChartAxis::screen_to_value(int pixel) const { return chart::screen_to_value(scale(), pixel); }

int CChartAxis::value_to_screen(double value) const { return chart::value_to_screen(scale(), value); }

// Steps and position compare the current range with the extent of all points of all registered
// series, whatever the automatic mode.
void CChartAxis::scroll_metrics(int* steps, int* position) const {
  double full_minimum = 0;
  double full_maximum = 0;
  series_extent(&full_minimum, &full_maximum);
  const ScrollMetrics metrics = chart::scroll_metrics(minimum_, maximum_, full_minimum, full_maximum);
  *steps = metrics.steps;
  *position = metrics.position;
}

void CChartAxis::scroll_by_steps(int from, int to, bool backwards) {
  // Each step moves a tenth of the span: range 0..50, from 2 to 5 gives d = 5 * 3 = 15 and a range
  // of 15..65.
  double d = (maximum_ - minimum_) / 10 * (to - from);
  if (backwards) d = -d;
  set_zoom_range(minimum_ + d, maximum_ + d);
  if (chart_ != nullptr) chart_->refresh_screen_auto_axes();
}

void CChartAxis::pan_by_pixels(int from, int to) {
  // The value under pixel from ends up under pixel to, so the content follows the pointer.
  const double d = screen_to_value(from) - screen_to_value(to);
  set_zoom_range(minimum_ + d, maximum_ + d);
}

void CChartAxis::set_zoom_range(double minimum, double maximum) {
  // A zero span can't be zoomed or panned out of; only set_range, the automatic range or undo_zoom
  // change it.
  if (minimum_ == maximum_) return;
  if (maximum - minimum < kMinimumZoomSpan) maximum = minimum + kMinimumZoomSpan;
  // A move past the largest number (or from a range that holds an
  // infinity, or below zero on a logarithmic axis) would leave a range that
  // nothing can draw or move back.
  if (!shows_value(minimum) || !shows_value(maximum)) return;
  // The saved range is kept, so undo_zoom returns to the range before zooming.
  minimum_ = minimum;
  maximum_ = maximum;
  if (scroll_bar_) scroll_bar_->refresh();
}

std::vector<double> CChartAxis::tick_values() const {
  std::vector<double> values{first_tick_value()};
  double next = 0;
  // Stops at kMaxTickCount, when there is no next tick, or when a step is too small to change the
  // value, so the loop always ends.
  while (values.size() < kMaxTickCount && next_tick_value(values.back(), &next) && next > values.back()) {
    values.push_back(next);
  }
  return values;
}

void CChartAxis::values_to_pixels(const double* values, std::size_t n, int* pixels) const {
  for (std::size_t i = 0; i < n; ++i) pixels[i] = value_to_pixel(values[i]);
}

void CChartAxis::values_to_exact_pixels(const double* values, std::size_t n, double* pixels) const {
  for (std::size_t i = 0; i < n; ++i) {
    // Unlike values_to_pixels, a value the axis can't show gives NaN rather than a pixel.
    pixels[i] = shows_value(values[i]) ? value_to_pixel(values[i]) : std::numeric_limits<double>::quiet_NaN();
  }
}

std::optional<LinearPixelMap> CChartAxis::linear_pixel_map() const { return std::nullopt; }

bool CChartAxis::shows_value(double value) const { return std::isfinite(value); }

void CChartAxis::set_range(double minimum, double maximum) {
  // Setting the saved range too makes this the range undo_zoom goes back to.
  minimum_ = saved_minimum_ = minimum;
  maximum_ = saved_maximum_ = maximum;
  if (scroll_bar_) scroll_bar_->refresh();
  request_redraw();
}

void CChartAxis::set_auto_range(bool automatic) {
  if (automatic) {
    // Turning automatic on starts from 0..0, which update_auto_range then replaces with the
    // series' extent; turning it off keeps the current range.
    minimum_ = maximum_ = 0;
    automatic_mode_ = kRangeFromAllPoints;
  } else {
    automatic_mode_ = kManualRange;
  }
  update_auto_range();
}

void CChartAxis::set_auto_mode(int mode) {
  automatic_mode_ = mode;
  if (mode != kManualRange) minimum_ = maximum_ = 0;
  update_auto_range();
}

namespace {

bool extent_for_mode(const CChartSerie& series, int mode, bool horizontal, bool positive_only, double* minimum,
                     double* maximum) {
  // On a positive-only axis the extent covers only positive values, from visible points in any
  // mode but kRangeFromAllPoints.
  if (positive_only) return series.positive_extent(horizontal, mode != kRangeFromAllPoints, minimum, maximum);
  if (mode == kRangeFromAllPoints) {
    return horizontal ? series.horizontal_extent(minimum, maximum) : series.vertical_extent(minimum, maximum);
  }
  return horizontal ? series.visible_horizontal_extent(minimum, maximum)
                    : series.visible_vertical_extent(minimum, maximum);
}

// From (0, 0): the first series' extent, widened by every series' extent.
// Positive only: from the first extent there is, as 0 is no value of it.
void union_of_extents(const std::vector<CChartSerie*>& series, int mode, bool horizontal, bool positive_only,
                      double* minimum, double* maximum) {
  *minimum = 0;
  *maximum = 0;
  // With no series, or none with an extent, the range stays 0..0. Without positive_only, when the
  // first series has no extent, 0 stays an end: a second series over 2..5 then gives 0..5.
  if (series.empty()) return;
  double low = 0;
  double high = 0;
  bool found = false;
  if (extent_for_mode(*series.front(), mode, horizontal, positive_only, &low, &high)) {
    *minimum = low;
    *maximum = high;
    found = true;
  }
  for (const CChartSerie* s : series) {
    if (extent_for_mode(*s, mode, horizontal, positive_only, &low, &high)) {
      *minimum = positive_only && !found ? low : std::min(*minimum, low);
      *maximum = positive_only && !found ? high : std::max(*maximum, high);
      found = true;
    }
  }
}

}  // namespace

bool CChartAxis::update_auto_range() {
  // The scroll bar is refreshed in every mode; the range is recomputed only in the two automatic
  // modes. The result is false on every path.
  if (scroll_bar_) scroll_bar_->refresh();
  if (automatic_mode_ != kRangeFromAllPoints && automatic_mode_ != kRangeFromVisiblePoints) return false;
  double minimum = 0;
  double maximum = 0;
  union_of_extents(series_, automatic_mode_, horizontal_, shows_positive_values_only(), &minimum, &maximum);
  // An unchanged extent leaves the range as it is and asks for no redraw.
  if (maximum == maximum_ && minimum == minimum_) return false;
  minimum_ = saved_minimum_ = minimum;
  maximum_ = saved_maximum_ = maximum;
  if (scroll_bar_) scroll_bar_->refresh();
  request_redraw();
  return false;
}

void CChartAxis::series_extent(double* minimum, double* maximum) const {
  union_of_extents(series_, kRangeFromAllPoints, horizontal_, shows_positive_values_only(), minimum, maximum);
}

void CChartAxis::undo_zoom() {
  minimum_ = saved_minimum_;
  maximum_ = saved_maximum_;
  if (scroll_bar_) scroll_bar_->refresh();
  request_redraw();
}

void CChartAxis::set_axis_colour(COLORREF colour) {
  axis_colour_ = colour;
  request_redraw();
}

void CChartAxis::set_text_colour(COLORREF colour) {
  text_colour_ = colour;
  request_redraw();
}

void CChartAxis::set_font(int size, const std::string& face) {
  tick_font_size_ = size;
  tick_font_face_ = face;
  tick_font_ = point_font(size, face);
  // Kept label layouts belong to the old font, so they are dropped.
  laid_out_labels_.clear();
  request_redraw();
}

void CChartAxis::set_visible(bool visible) {
  visible_ = visible;
  request_redraw();
}

void CChartAxis::set_inverted(bool inverted) {
  inverted_ = inverted;
  if (scroll_bar_) scroll_bar_->refresh();
  request_redraw();
}

void CChartAxis::set_auto_margin(bool automatic, int margin) {
  automatic_margin_ = automatic;
  margin_ = margin;
  request_redraw();
}

void CChartAxis::enable_scroll_bar(bool enabled) {
  if (!scroll_bar_) return;
  // Enabling and showing go together; without a scroll bar nothing happens.
  scroll_bar_->set_bar_enabled(enabled);
  scroll_bar_->setVisible(enabled);
}

void CChartAxis::set_scroll_bar_auto_hide(bool auto_hide) {
  if (scroll_bar_) scroll_bar_->set_auto_hide(auto_hide);
}

bool CChartAxis::scroll_bar_auto_hide() const { return scroll_bar_ ? scroll_bar_->auto_hide() : false; }

int CChartAxis::value_to_pixel(double value) const {
  // With a zero span every value maps to the axis's middle pixel.
  if (!has_span(scale())) return axis_middle(scale());
  return labels_between_ticks_ ? label_screen_position(value) : value_to_screen(value);
}

int CChartAxis::axis_length() const { return chart::axis_length(scale()); }

int CChartAxis::edge_percent() const {
  if (horizontal_) return secondary_ ? 0 : 100;
  return secondary_ ? 100 : 0;
}

bool CChartAxis::contains_point(QPoint point) const { return axis_rect_.contains(point); }

void CChartAxis::register_series(CChartSerie* series) {
  // A series is registered once however often this is called.
  if (std::find(series_.begin(), series_.end(), series) == series_.end()) series_.push_back(series);
}

void CChartAxis::unregister_series(CChartSerie* series) { std::erase(series_, series); }

AxisScale CChartAxis::scale() const { return {minimum_, maximum_, start_pixel_, end_pixel_, horizontal_, inverted_}; }

int CChartAxis::position() const {
  if (horizontal_) return secondary_ ? kTopAxis : kBottomAxis;
  return secondary_ ? kRightAxis : kLeftAxis;
}

void CChartAxis::set_parent(ChartHost* chart) {
  chart_ = chart;
  grid_->set_chart(chart);
  caption_->set_chart(chart);
}

void CChartAxis::set_horizontal(bool horizontal) {
  horizontal_ = horizontal;
  grid_->set_horizontal(horizontal);
  caption_->set_horizontal(horizontal);
}

void CChartAxis::create_scroll_bar(const ChartRect& plot) {
  QWidget* parent = chart_ != nullptr ? chart_->widget() : nullptr;
  if (parent == nullptr) return;
  // Any earlier scroll bar is replaced; without a host widget none is made.
  delete scroll_bar_.data();
  scroll_bar_ = new CChartScrollBar(this, parent);
  scroll_bar_->create_bar(plot);
}

// Vertical axes start at the plot's bottom, so larger values lie higher on screen. The axis area
// is what lies between the outer area and the plot on the axis's side.
void CChartAxis::set_axis_rect(const ChartRect& area, const ChartRect& plot) {
  if (horizontal_) {
    start_pixel_ = plot.left;
    end_pixel_ = plot.right;
  } else {
    start_pixel_ = plot.bottom;
    end_pixel_ = plot.top;
  }
  axis_rect_ = area;
  switch (position()) {
    case kLeftAxis:
      axis_rect_.right = plot.left;
      break;
    case kRightAxis:
      axis_rect_.left = plot.right;
      break;
    case kBottomAxis:
      axis_rect_.top = plot.bottom;
      break;
    default:
      axis_rect_.bottom = plot.top;
      break;
  }
}

void CChartAxis::refresh_ticks() {
  // The step is recomputed only when it is automatic; the first tick always is.
  if (automatic_tick_step_) compute_tick_step();
  compute_first_tick();
}

QSize CChartAxis::label_extent(const std::string& text) const {
  if (chart_ == nullptr) return {0, 0};
  return chart_->measure_text(tick_font_, text);
}

const QStaticText& CChartAxis::laid_out_label(const std::string& text) const {
  // Zooming through many ranges must not grow the labels without end.
  constexpr std::size_t kMaxKeptLabels = 1024;
  // The returned reference stays valid only until the store is cleared, here when full or by
  // set_font.
  const auto kept = laid_out_labels_.find(text);
  if (kept != laid_out_labels_.end()) return kept->second;
  if (laid_out_labels_.size() >= kMaxKeptLabels) laid_out_labels_.clear();
  QStaticText label(QString::fromStdString(text));
  label.setTextFormat(Qt::PlainText);
  return laid_out_labels_.emplace(text, label).first->second;
}

int CChartAxis::label_pixel(double value) const {
  if (!has_span(scale())) return axis_middle(scale());
  return labels_between_ticks_ ? label_screen_position(value) : value_to_screen(value);
}

QSize CChartAxis::largest_label_extent() const {
  // A zero span has one label, that of minimum_; otherwise only labels whose pixel lies on the
  // axis count.
  if (!has_span(scale())) return label_extent(tick_label(minimum_));
  QSize largest(0, 0);
  for (const double v : tick_values()) {
    if (on_axis(scale(), label_pixel(v))) largest = largest.expandedTo(label_extent(tick_label(v)));
  }
  return largest;
}

int CChartAxis::clip_plot_margin(const ChartRect& area, ChartRect* plot) {
  if (!visible_) return 0;
  const QSize caption = caption_->measure();
  const ChartRect before = *plot;
  // With the labels first; when they would squeeze the plot below its
  // minimum size, they give way.
  for (const bool with_labels : {true, false}) {
    labels_shown_ = with_labels;
    const QSize label = with_labels ? largest_label_extent() : QSize(0, 0);
    *plot = before;
    if (!horizontal_) {
      // An automatic margin fits label and caption: a label 40 wide and a caption 12 wide give 40
      // + 10 + 12 = 62 pixels.
      if (automatic_margin_) margin_ = label.width() + 10 + caption.width();
      // Half a label above and below, for the labels at the plot's ends.
      plot->top = std::max(plot->top, area.top + label.height() / 2 + 3);
      plot->bottom = std::min(plot->bottom, area.bottom - label.height() / 2 - 3);
      if (secondary_) {
        plot->right = std::min(plot->right, area.right - margin_);
      } else {
        plot->left = std::max(plot->left, area.left + margin_);
      }
    } else {
      if (automatic_margin_) margin_ = label.height() + 6 + caption.height();
      // Half a label either side, for the labels at the plot's ends.
      plot->left = std::max(plot->left, area.left + label.width() / 2 + 3);
      plot->right = std::min(plot->right, area.right - label.width() / 2 - 3);
      if (secondary_) {
        plot->top = std::max(plot->top, area.top + margin_);
      } else {
        plot->bottom = std::min(plot->bottom, area.bottom - margin_);
      }
    }
    const bool roomy = plot->width() >= std::min(kMinimumPlotSize, before.width()) &&
                       plot->height() >= std::min(kMinimumPlotSize, before.height());
    if (roomy) break;
  }
  // What the axis takes is never more than the plot had: the plot shrinks
  // to nothing rather than turn inside out.
  plot->left = std::min(plot->left, before.right);
  plot->right = std::max(plot->right, plot->left);
  plot->top = std::min(plot->top, before.bottom);
  plot->bottom = std::max(plot->bottom, plot->top);
  return margin_;
}

void CChartAxis::draw(QPainter& painter) {
  if (!visible_ || !painter.isActive()) return;
  painter.save();
  painter.setFont(tick_font_);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(thin_pen(axis_colour_));

  const ChartRect& r = axis_rect_;
  switch (position()) {
    case kLeftAxis:
      draw_segment(painter, r.right - 1, start_pixel_, r.right - 1, end_pixel_);
      break;
    case kRightAxis:
      draw_segment(painter, r.left + 1, start_pixel_, r.left + 1, end_pixel_);
      break;
    case kBottomAxis:
      draw_segment(painter, start_pixel_, r.top + 1, end_pixel_, r.top + 1);
      break;
    default:
      draw_segment(painter, start_pixel_, r.bottom - 1, end_pixel_, r.bottom - 1);
      break;
  }

  const QSize caption = caption_->measure();
  // The caption is centred on the middle of the axis's pixel span.
  const int middle = std::abs((start_pixel_ + end_pixel_) / 2);
  int x;
  int y;
  if (!horizontal_) {
    y = middle + caption.height() / 2;
    x = secondary_ ? r.right - caption.width() - 2 : r.left;
  } else {
    x = middle - caption.width() / 2;
    // On a bottom axis the caption goes below the labels, if they are shown.
    const int label_height = labels_shown_ ? largest_label_extent().height() : 0;
    y = secondary_ ? r.top : r.top + label_height + 2;
  }
  caption_->set_position(x, y);
  caption_->draw(painter);

  // A zero span has one label, in the middle, and neither tick mark nor grid line.
  grid_->clear_ticks();
  painter.setPen(thin_pen(axis_colour_));
  if (has_span(scale())) {
    for (const double v : tick_values()) draw_tick_mark(painter, v);
  }
  painter.setPen(to_qcolor(text_colour_));
  for (const LabelCell& cell : label_cells()) {
    draw_text_top_left(painter, cell.rect.left, cell.rect.top, laid_out_label(cell.text));
  }
  grid_->draw(painter);
  painter.restore();
}

void CChartAxis::draw_tick_mark(QPainter& painter, double value) {
  // Tick marks are 3 pixels long, drawn outward from the axis line into the axis area.
  const int p = tick_screen_position(value);
  const ChartRect& r = axis_rect_;
  if (on_axis(scale(), p)) {
    switch (position()) {
      case kLeftAxis:
        draw_segment(painter, r.right - 1, p, r.right - 4, p);
        break;
      case kRightAxis:
        draw_segment(painter, r.left + 1, p, r.left + 4, p);
        break;
      case kBottomAxis:
        draw_segment(painter, p, r.top + 1, p, r.top + 4);
        break;
      default:
        draw_segment(painter, p, r.bottom - 1, p, r.bottom - 4);
        break;
    }
  }
  // The grid gets each tick's pixel even when the mark itself is off the axis.
  grid_->add_tick(p);
}

bool CChartAxis::label_cell(double value, int caption_width, LabelCell* cell) const {
  const int q = label_pixel(value);
  if (!on_axis(scale(), q)) return false;
  cell->text = tick_label(value);
  const QSize e = label_extent(cell->text);
  const ChartRect& r = axis_rect_;
  int x;
  int y;
  switch (position()) {
    case kLeftAxis:
      // Left-axis labels sit right of the caption, which takes the area's left side.
      x = r.left + caption_width + 4;
      y = q - e.height() / 2;
      break;
    case kRightAxis:
      x = r.left + 6;
      y = q - e.height() / 2;
      break;
    case kBottomAxis:
      x = q - e.width() / 2;
      y = r.top + 5;
      break;
    default:
      x = q - e.width() / 2;
      y = r.bottom - e.height() - 5;
      break;
  }
  cell->rect = {x, y, x + e.width(), y + e.height()};
  return true;
}

std::vector<CChartAxis::LabelCell> CChartAxis::label_cells() const {
  std::vector<LabelCell> cells;
  if (!visible_ || !labels_shown_) return cells;
  const int caption_width = caption_->measure().width();
  const std::vector<double> values = has_span(scale()) ? tick_values() : std::vector<double>{minimum_};
  for (const double v : values) {
    LabelCell cell;
    if (!label_cell(v, caption_width, &cell)) continue;
    // Each label is checked only against the last one kept, so a label dropped for crowding does
    // not push the next one away.
    if (!cells.empty()) {
      // Labels run along the axis either way; they must not come near in the direction they run.
      const ChartRect& previous = cells.back().rect;
      const bool apart =
          horizontal_ ? (cell.rect.left >= previous.right + kLabelGap || cell.rect.right + kLabelGap <= previous.left)
                      : (cell.rect.top >= previous.bottom + kLabelGap || cell.rect.bottom + kLabelGap <= previous.top);
      if (!apart) continue;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

// The scroll bar lies inside the plot along the axis's side, one pixel in from the plot's edges.
void CChartAxis::place_scroll_bar(const ChartRect& plot) {
  if (!scroll_bar_) return;
  const int w = scroll_bar_->width();
  const int h = scroll_bar_->height();
  switch (position()) {
    case kLeftAxis:
      scroll_bar_->setGeometry(plot.left + 1, plot.top + 1, w, plot.bottom - plot.top - 1);
      break;
    case kRightAxis:
      scroll_bar_->setGeometry(plot.right - w, plot.top + 1, w, plot.bottom - plot.top - 1);
      break;
    case kBottomAxis:
      scroll_bar_->setGeometry(plot.left + 1, plot.bottom - h, plot.right - plot.left - 1, h);
      break;
    default:
      scroll_bar_->setGeometry(plot.left + 1, plot.top + 1, plot.right - plot.left - 1, h);
      break;
  }
}

void CChartAxis::refresh_after_scroll() {
  if (scroll_bar_) scroll_bar_->refresh();
  // Only the visible-points mode depends on the scroll position, so only it is re-ranged.
  if (automatic_mode_ == kRangeFromVisiblePoints) update_auto_range();
}

void CChartAxis::request_redraw() {
  if (chart_ != nullptr) chart_->redraw();
}

}  // namespace movaris::chart
