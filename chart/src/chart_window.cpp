/*
 * A Qt widget that owns the chart's axes (one slot per position), its series and cursors (maps
 * keyed by id), its legend and its title. It paints all of them into a back-buffer image that
 * paintEvent copies to the screen. redraw lays out and draws the whole chart into the buffer
 * unless the enable_redraw count is at or below zero. Points added later are queued by series id
 * and drawn into the buffer before the next copy. Mouse input drives left-drag zoom, right-drag
 * pan, the cursors and scroll-bar hover. Each mouse event then goes to the mouse sink and to the
 * series, newest first.
 */
#include "movaris/chart/chart_window.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QtMath>
#include <algorithm>
#include <limits>

namespace movaris::chart {

namespace {
// Marks that no iteration over series is under way. Ids are unsigned but the key is held in
// unsigned long long, so "last id + 1" can never reach this value.
constexpr unsigned long long kIterationEnded = std::numeric_limits<unsigned long long>::max();
}  // namespace

CChartWindow::CChartWindow(QWidget* parent)
    : QWidget(parent),
      legend(std::make_unique<CChartLegend>(this)),
      title(std::make_unique<CChartTitle>(this)),
      measurer_(std::make_unique<FontMetricsMeasurer>()),
      edge_colours_(palette_edge_colours()) {
  // The button face of the desktop, as the other controls of the page.
  background_colour = from_qcolor(palette().color(QPalette::Button));
  // Both gradient colours start as the background, so setting background_gradient directly gives a
  // flat fill until set_background_gradient is called.
  gradient_first_ = background_colour;
  gradient_second_ = background_colour;
  // No iteration is under way until first_series is called.
  next_series_key_ = kIterationEnded;
  // Every paint covers the whole window from the back buffer.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

CChartWindow::~CChartWindow() {
  // Series and cursors are destroyed before the axes, because a series' destructor unregisters
  // itself from its axes, which must still exist.
  series_.clear();
  cursors_.clear();
  for (auto& axis : axes_) axis.reset();
  legend.reset();
  title.reset();
}

CChartStandardAxis* CChartWindow::add_standard_axis(int position) {
  if (position < kLeftAxis || position > kTopAxis) return nullptr;
  auto axis = std::make_unique<CChartStandardAxis>();
  CChartStandardAxis* raw = axis.get();
  attach_axis(std::move(axis), position);
  return raw;
}

CChartAxis* CChartWindow::attach_axis(std::unique_ptr<CChartAxis> axis, int position) {
  if (!axis || position < kLeftAxis || position > kTopAxis) return nullptr;
  CChartAxis* raw = axis.get();
  raw->set_parent(this);
  // The flags come from the position: right and top axes are secondary, and bottom and top axes
  // are horizontal.
  raw->set_secondary(position == kRightAxis || position == kTopAxis);
  raw->set_horizontal(position == kBottomAxis || position == kTopAxis);
  // The scroll bar is created against the current plotting rect and is placed again after every
  // redraw.
  raw->create_scroll_bar(plotting_rect_);
  // Before the slot is overwritten, which destroys the old axis, every series and cursor on the
  // old axis is moved to the new one.
  if (CChartAxis* old = axes_[position].get()) {
    for (auto& entry : series_) entry.second->replace_axis(old, raw);
    for (auto& entry : cursors_) entry.second->replace_axis(old, raw);
  }
  axes_[position] = std::move(axis);
  return raw;
}

CChartAxis* CChartWindow::axis(int position) const {
  if (position < kLeftAxis || position > kTopAxis) return nullptr;
  return axes_[position].get();
}

CChartLineSerie* CChartWindow::add_line_series(bool secondary_horizontal, bool secondary_vertical) {
  return static_cast<CChartLineSerie*>(
      attach_series(std::make_unique<CChartLineSerie>(this), secondary_horizontal, secondary_vertical));
}

CChartSerie* CChartWindow::attach_series(std::unique_ptr<CChartSerie> series, bool secondary_horizontal,
                                         bool secondary_vertical) {
  // Uses the primary axes (bottom, left) unless the secondary ones (top, right) are asked for.
  // Returns null without keeping the series when either axis is missing.
  CChartAxis* horizontal = secondary_horizontal ? top_axis() : bottom_axis();
  CChartAxis* vertical = secondary_vertical ? right_axis() : left_axis();
  if (!series || horizontal == nullptr || vertical == nullptr) return nullptr;

  CChartSerie* raw = series.get();
  raw->set_clipping_rect(plotting_rect_);
  // The n-th series present takes palette entry n modulo the palette size, so colours repeat once
  // the palette is used up.
  raw->set_colour(kSeriesPalette[series_.size() % kSeriesPalette.size()]);
  raw->set_axes(horizontal, vertical);
  series_[raw->id()] = std::move(series);

  {
    // Both axes register the series and re-range under one hold, and redraw is called inside it.
    const RedrawHold hold(this);
    vertical->register_series(raw);
    vertical->update_auto_range();
    horizontal->register_series(raw);
    horizontal->update_auto_range();
    redraw();
  }
  return raw;
}

CChartSerie* CChartWindow::series_by_id(unsigned id) const {
  const auto it = series_.find(id);
  return it != series_.end() ? it->second.get() : nullptr;
}

std::vector<CChartSerie*> CChartWindow::all_series() const {
  std::vector<CChartSerie*> all;
  all.reserve(series_.size());
  for (const auto& entry : series_) all.push_back(entry.second.get());
  return all;
}

// Iteration remembers a key, not a map iterator, so series may be added or removed between calls.
// For keys 3, 5 and 9: first_series stores 3, next_series returns 3 and stores 4, then
// lower_bound(4) finds 5, and so on.
void CChartWindow::first_series() { next_series_key_ = series_.empty() ? kIterationEnded : series_.begin()->first; }

CChartSerie* CChartWindow::next_series() {
  if (next_series_key_ == kIterationEnded) return nullptr;
  const auto it = series_.lower_bound(static_cast<unsigned>(next_series_key_));
  if (it == series_.end()) {
    next_series_key_ = kIterationEnded;
    return nullptr;
  }
  // Widening before adding 1 keeps the largest possible id from wrapping to 0.
  next_series_key_ = static_cast<unsigned long long>(it->first) + 1;
  return it->second.get();
}

void CChartWindow::remove_series(unsigned id) {
  const auto it = series_.find(id);
  if (it == series_.end()) return;
  // The series is taken out of the map first, so the axes re-range without it while the object
  // still exists for unregister_series.
  std::unique_ptr<CChartSerie> series = std::move(it->second);
  series_.erase(it);
  const RedrawHold hold(this);
  for (CChartAxis* axis : {series->vertical_axis(), series->horizontal_axis()}) {
    if (axis == nullptr) continue;
    axis->unregister_series(series.get());
    axis->update_auto_range();
  }
  series.reset();
  redraw();
}

QImage* CChartWindow::memory_dc() {
  // Queued points are drawn first, so the caller gets a buffer that already holds them.
  draw_pending_points();
  return back_buffer_.isNull() ? nullptr : &back_buffer_;
}

void CChartWindow::draw_new_points_later(CChartSerie* series) {
  // Without a buffer nothing is queued, because the redraw that creates the buffer draws every
  // point.
  if (back_buffer_.isNull() || series == nullptr) return;
  if (std::find(series_with_new_points_.begin(), series_with_new_points_.end(), series->id()) ==
      series_with_new_points_.end()) {
    series_with_new_points_.push_back(series->id());
  }
  update();
}

void CChartWindow::draw_pending_points() {
  if (series_with_new_points_.empty() || back_buffer_.isNull()) return;
  // In drawing order; a series removed meanwhile is no longer found.
  std::vector<unsigned> ids;
  // Swapping empties the queue before drawing, so points queued while drawing wait for the next
  // call.
  ids.swap(series_with_new_points_);
  std::sort(ids.begin(), ids.end());
  QPainter painter(&back_buffer_);
  for (const unsigned id : ids) {
    if (CChartSerie* series = series_by_id(id)) series->draw_new_points(painter);
  }
}

void CChartWindow::remove_all_series() {
  // The map is emptied before the series are destroyed, so series_ is already empty while their
  // destructors unregister from the axes.
  auto doomed = std::move(series_);
  series_.clear();
  doomed.clear();
  redraw();
}

CChartCursor* CChartWindow::attach_cursor(std::unique_ptr<CChartCursor> cursor) {
  if (!cursor) return nullptr;
  CChartCursor* raw = cursor.get();
  cursors_[raw->id()] = std::move(cursor);
  return raw;
}

CChartCursor* CChartWindow::cursor_by_id(unsigned id) const {
  const auto it = cursors_.find(id);
  return it != cursors_.end() ? it->second.get() : nullptr;
}

// Erasing the entry destroys the cursor; no redraw follows.
void CChartWindow::remove_cursor(unsigned id) { cursors_.erase(id); }

void CChartWindow::enable_redraw(bool enable) {
  // enable_redraw(true) adds one and enable_redraw(false) takes one away, so calls must pair. A
  // redraw asked for while the count was at or below zero runs once the count is above zero again.
  redraw_hold_ += enable ? 1 : -1;
  if (redraw_hold_ > 0 && redraw_pending_) {
    redraw_pending_ = false;
    redraw();
  }
}

void CChartWindow::redraw() {
  if (redraw_hold_ <= 0) {
    redraw_pending_ = true;
    return;
  }
  const ChartRect client{0, 0, width(), height()};
  // The plotting rect is reset to the whole client area, and it stays that way if the area is
  // empty.
  plotting_rect_ = client;
  if (client.is_empty()) return;
  // The buffer has the screen's pixels, and is drawn in the window's.
  const qreal ratio = devicePixelRatioF();
  // The buffer is sized in device pixels: a 300 by 200 window at ratio 1.5 gives 450 by 300. It is
  // rebuilt only when the size or the ratio changes.
  const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
  if (back_buffer_.size() != pixels || back_buffer_.devicePixelRatio() != ratio) {
    back_buffer_ = QImage(pixels, QImage::Format_RGB32);
    back_buffer_.setDevicePixelRatio(ratio);
  }
  {
    QPainter painter(&back_buffer_);
    draw_background(painter, client);
    draw_chart(painter, client.deflated(3));
  }
  // Every point is drawn now.
  series_with_new_points_.clear();
  // Scroll bars are placed only after draw_chart has fixed the final plotting rect.
  for (auto& axis : axes_) {
    if (axis) axis->place_scroll_bar(plotting_rect_);
  }
  update();
}

void CChartWindow::draw_background(QPainter& painter, ChartRect area) {
  if (background_gradient) {
    fill_chart_gradient(painter, area, gradient_first_, gradient_second_, gradient_type_);
  } else {
    painter.fillRect(area.to_qrect(), to_qcolor(background_colour));
  }
  draw_edge(painter, area, edge_type, edge_colours_);
}

void CChartWindow::draw_chart(QPainter& painter, ChartRect area) {
  // The title takes the top of the area, then the legend takes its side. The axes run twice. In
  // the first pass each axis cuts its margin from plotting_rect_. In the second, every axis is
  // laid out against the final rect and drawn, so an early axis also sees the margins taken by
  // later ones.
  plotting_rect_ = area;

  const QSize title_size = title->measure();
  title->set_rect({area.left, area.top, area.right, area.top + title_size.height()});
  area.top += title_size.height();
  title->draw(painter);

  legend->layout(area);

  for (auto& axis : axes_) {
    if (!axis) continue;
    axis->set_axis_rect(area, plotting_rect_);
    axis->refresh_ticks();
    axis->clip_plot_margin(area, &plotting_rect_);
  }
  for (auto& axis : axes_) {
    if (!axis) continue;
    axis->set_axis_rect(area, plotting_rect_);
    axis->refresh_ticks();
    axis->draw(painter);
  }

  painter.setPen(thin_pen(plot_border_colour_));
  draw_frame(painter, plotting_rect_);

  // The clip is one pixel wider and taller than the plot, so points on its right and bottom edges
  // still show.
  const ChartRect clip{plotting_rect_.left, plotting_rect_.top, plotting_rect_.right + 1, plotting_rect_.bottom + 1};
  for (auto& entry : series_) {
    entry.second->set_clipping_rect(clip);
    entry.second->draw_all(painter);
  }
  painter.save();
  painter.setClipRect(plotting_rect_.to_qrect(), Qt::IntersectClip);
  // Point labels are clipped to the plot itself.
  for (auto& entry : series_) entry.second->draw_point_labels(painter);
  painter.restore();

  legend->draw(painter);
}

void CChartWindow::set_background_gradient(COLORREF first, COLORREF second, int type) {
  gradient_first_ = first;
  gradient_second_ = second;
  gradient_type_ = type;
  background_gradient = true;
  redraw();
}

void CChartWindow::show_mouse_cursor(bool show) {
  show_mouse_cursor_ = show;
  if (!show) setCursor(Qt::BlankCursor);
}

void CChartWindow::undo_zoom_of_axes() {
  for (int position : {kBottomAxis, kLeftAxis, kTopAxis, kRightAxis}) {
    if (CChartAxis* a = axis(position)) a->undo_zoom();
  }
}

void CChartWindow::undo_zoom() {
  const RedrawHold hold(this);
  undo_zoom_of_axes();
}

void CChartWindow::refresh_screen_auto_axes() {
  for (auto& axis : axes_) {
    if (axis) axis->refresh_after_scroll();
  }
}

void CChartWindow::set_text_measurer(std::unique_ptr<TextMeasurer> measurer) {
  if (!measurer) return;
  measurer_ = std::move(measurer);
  text_extents_.clear();
  kept_extents_ = 0;
}

QSize CChartWindow::measure_text(const QFont& font, const std::string& text) const {
  // Zooming through many ranges must not grow the cache without end.
  constexpr std::size_t kMaxKeptExtents = 4096;
  // A chart has a few fonts, each shared by the texts it measures: found
  // by comparing fonts (the same font compares by its shared data), the
  // texts by their bytes, neither hashed nor converted per call.
  auto same_font = std::find_if(text_extents_.begin(), text_extents_.end(),
                                [&font](const FontExtents& kept) { return kept.font == font; });
  // The cache is a list of fonts, each with a map from text to extent.
  if (same_font != text_extents_.end()) {
    const auto kept = same_font->extents.find(text);
    if (kept != same_font->extents.end()) return kept->second;
  }
  // Once 4096 extents are kept, the whole cache is dropped before the new one is added.
  if (kept_extents_ >= kMaxKeptExtents) {
    text_extents_.clear();
    kept_extents_ = 0;
    // The clear invalidated the iterator, so the font entry is created again below.
    same_font = text_extents_.end();
  }
  if (same_font == text_extents_.end()) same_font = text_extents_.insert(text_extents_.end(), FontExtents{font, {}});
  const QSize extent = measurer_->text_extent(font, text);
  same_font->extents.emplace(text, extent);
  ++kept_extents_;
  return extent;
}

void CChartWindow::paintEvent(QPaintEvent*) {
  // The buffer is first filled at the first paint, whatever redraws came before.
  if (!first_paint_done_) {
    redraw();
    first_paint_done_ = true;
  }
  draw_pending_points();
  QPainter painter(this);
  // With no buffer yet (for example, redraws held or an empty window), only the background colour
  // is shown.
  if (back_buffer_.isNull()) {
    painter.fillRect(rect(), to_qcolor(background_colour));
  } else {
    painter.drawImage(0, 0, back_buffer_);
  }
  if (zoom_enabled && zooming_) {
    // The frame in the zoom colour with its complement just inside it, so it
    // shows on a light background as on a dark one.
    painter.setPen(thin_pen(zoom_rect_colour_));
    const ChartRect& z = zoom_rect_;
    const QPoint corners[] = {
        {z.left, z.top}, {z.right, z.top}, {z.right, z.bottom}, {z.left, z.bottom}, {z.left, z.top}};
    painter.drawPolyline(corners, 5);
    // The rect is normalised for drags in any direction and deflated by 1. The inner frame is
    // skipped when the drag is too small to hold it.
    const ChartRect inner = ChartRect{std::min(z.left, z.right), std::min(z.top, z.bottom), std::max(z.left, z.right),
                                      std::max(z.top, z.bottom)}
                                .deflated(1);
    if (inner.right >= inner.left && inner.bottom >= inner.top) {
      // Flips the RGB bits: 0x0000FF becomes 0xFFFF00.
      painter.setPen(thin_pen(~zoom_rect_colour_ & 0xFFFFFF));
      draw_frame(painter, inner);
    }
  }
  // Cursors are drawn over the copied buffer on every paint, so moving them never touches the
  // buffer.
  for (auto& entry : cursors_) entry.second->draw(painter);
}

void CChartWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Dropping the buffer makes redraw build it at the new size. While redraws are held, paints show
  // only the background.
  back_buffer_ = QImage();
  redraw();
}

void CChartWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    on_left_button_down(point);
  } else if (event->button() == Qt::RightButton) {
    on_right_button_down(point);
  }
}

void CChartWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    on_left_button_up(point);
  } else if (event->button() == Qt::RightButton) {
    on_right_button_up(point);
  }
}

void CChartWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click starts neither zoom nor pan.
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    dispatch_mouse_event(kLeftDoubleClick, point);
  } else if (event->button() == Qt::RightButton) {
    dispatch_mouse_event(kRightDoubleClick, point);
  }
}

void CChartWindow::mouseMoveEvent(QMouseEvent* event) { on_mouse_move(event->position().toPoint()); }

void CChartWindow::on_left_button_down(QPoint point) {
  if (zoom_enabled) {
    zooming_ = true;
    // The zoom rectangle starts as a single point at the press.
    zoom_rect_ = {point.x(), point.y(), point.x(), point.y()};
  }
  if (plotting_rect_.contains(point)) {
    for (auto& entry : cursors_) entry.second->on_button_down(point);
    update();
  }
  dispatch_mouse_event(kLeftButtonDown, point);
}

void CChartWindow::on_left_button_up(QPoint point) {
  // Only a press of this window starts a zoom: a release that follows a
  // double click (or any second release) finds no drag and zooms nothing.
  const bool was_zooming = zooming_;
  zooming_ = false;
  // A plot squeezed to nothing has no values under the mouse to zoom to.
  if (zoom_enabled && was_zooming && !plotting_rect_.is_empty()) {
    const ChartRect& z = zoom_rect_;
    // A drag up or to the left undoes the zoom: pressing at (100,100) and releasing at (50,150)
    // gives right < left. A drag with no width or height only repaints to erase the frame.
    if (z.right < z.left || z.bottom < z.top) {
      undo_zoom();
    } else if (z.right != z.left && z.bottom != z.top) {
      zoom_to_rectangle();
    } else {
      update();
    }
  }
  // A release outside the plotting rectangle still ends a cursor's drag,
  // or the line would follow the mouse with no button held.
  for (auto& entry : cursors_) entry.second->on_button_up(point);
  if (plotting_rect_.contains(point)) update();
  dispatch_mouse_event(kLeftButtonUp, point);
}

void CChartWindow::zoom_to_rectangle() {
  const ChartRect& z = zoom_rect_;
  const auto zoom_horizontal = [&z](CChartAxis* a) {
    if (a == nullptr) return;
    const double left = a->screen_to_value(z.left);
    const double right = a->screen_to_value(z.right);
    a->is_inverted() ? a->set_zoom_range(right, left) : a->set_zoom_range(left, right);
  };
  const auto zoom_vertical = [&z](CChartAxis* a) {
    if (a == nullptr) return;
    const double bottom = a->screen_to_value(z.bottom);
    const double top = a->screen_to_value(z.top);
    a->is_inverted() ? a->set_zoom_range(top, bottom) : a->set_zoom_range(bottom, top);
  };
  zoom_horizontal(bottom_axis());
  zoom_vertical(left_axis());
  zoom_horizontal(top_axis());
  zoom_vertical(right_axis());
  // One redraw after all four axes have taken their new ranges.
  redraw();
}

void CChartWindow::on_right_button_down(QPoint point) {
  // panning_ is set even when panning is disabled; mouse moves check both flags.
  panning_ = true;
  if (pan_enabled) last_pan_point_ = point;
  dispatch_mouse_event(kRightButtonDown, point);
}

void CChartWindow::on_right_button_up(QPoint point) {
  panning_ = false;
  dispatch_mouse_event(kRightButtonUp, point);
}

void CChartWindow::on_mouse_move(QPoint point) {
  if (panning_ && pan_enabled && point != last_pan_point_) {
    {
      const RedrawHold hold(this);
      // Vertical axes pan by the change in y and horizontal axes by the change in x, from the last
      // pan point to this one.
      for (CChartAxis* a : {left_axis(), right_axis()}) {
        if (a != nullptr) a->pan_by_pixels(last_pan_point_.y(), point.y());
      }
      for (CChartAxis* a : {bottom_axis(), top_axis()}) {
        if (a != nullptr) a->pan_by_pixels(last_pan_point_.x(), point.x());
      }
      redraw();
    }
    // repaint paints at once, rather than waiting as update does, so the plot keeps up with the
    // mouse.
    repaint();
    last_pan_point_ = point;
  }
  if (zooming_ && zoom_enabled) {
    zoom_rect_.right = point.x();
    zoom_rect_.bottom = point.y();
    update();
  }
  update_scroll_bar_hover(point);
  const bool in_plot = plotting_rect_.contains(point);
  if (in_plot) {
    for (auto& entry : cursors_) entry.second->on_mouse_move(point);
    update();
  }
  // The mouse pointer is blanked only inside the plot, and only when show_mouse_cursor_ is off.
  const Qt::CursorShape shape = (!show_mouse_cursor_ && in_plot) ? Qt::BlankCursor : Qt::ArrowCursor;
  if (cursor().shape() != shape) setCursor(shape);
  dispatch_mouse_event(kMouseMove, point);
}

void CChartWindow::update_scroll_bar_hover(QPoint point) {
  // Every auto-hiding bar is hidden first. Then only the first bar whose area holds the point is
  // considered.
  for (auto& axis : axes_) {
    CChartScrollBar* bar = axis ? axis->scroll_bar() : nullptr;
    if (bar != nullptr && bar->bar_enabled() && bar->auto_hide()) bar->hide_on_leave();
  }
  // A hidden bar still answers for its area, so hovering there shows it.
  for (auto& axis : axes_) {
    CChartScrollBar* bar = axis ? axis->scroll_bar() : nullptr;
    if (bar != nullptr && bar->geometry().contains(point)) {
      if (bar->bar_enabled() && bar->auto_hide()) bar->show_on_hover();
      break;
    }
  }
}

void CChartWindow::dispatch_mouse_event(int event, QPoint point) {
  if (mouse_sink_ != nullptr) {
    // Each region is tested on its own, so a point inside several of them (a legend over the plot,
    // for example) reports to each.
    if (title->is_visible() && title->contains_point(point)) mouse_sink_->on_title_event(event, point);
    if (legend->is_visible() && legend->contains_point(point)) mouse_sink_->on_legend_event(event, point);
    for (auto& axis : axes_) {
      if (axis && axis->is_visible() && axis->contains_point(point))
        mouse_sink_->on_axis_event(event, point, axis.get());
    }
    if (plotting_rect_.contains(point)) mouse_sink_->on_plot_event(event, point);
  }
  // The series created last is asked first; a listener may remove series,
  // so each is looked up again by its id.
  std::vector<unsigned> ids;
  ids.reserve(series_.size());
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) ids.push_back(it->first);
  for (const unsigned id : ids) {
    CChartSerie* series = series_by_id(id);
    // Stops at the first series whose handler returns true.
    if (series != nullptr && series->on_mouse_event(event, point)) break;
  }
}

}  // namespace movaris::chart
