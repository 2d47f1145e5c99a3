#include "movaris/chart/line_serie.h"

#include <QLine>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "movaris/chart/chart_window.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/thin_line_drawing.h"
#include "vector_state.h"

namespace movaris::chart {

namespace {
// A click this many pixels across and along from a segment hits it; one this
// near an end reports that point.
constexpr int kSegmentTolerance = 3;
constexpr int kPointTolerance = 5;
}  // namespace

void CChartLineSerie::set_pen_width(int width) {
  pen_width_ = width;
  request_redraw();
}

void CChartLineSerie::set_pen_style(int style) {
  pen_style_ = style;
  request_redraw();
}

void CChartLineSerie::set_smooth(bool smooth) {
  smooth_ = smooth;
  request_redraw();
}

QPen CChartLineSerie::pen(COLORREF colour) const { return series_pen(colour, pen_width_, pen_style_, pen_style_ != 0); }

Polylines CChartLineSerie::polylines(unsigned first, unsigned last, PolylineBuilder::Reduction reduction) const {
  clear_upper_vector_state();
  // The clip lies within any device the series draws on.
  PolylineBuilder builder(reduction, clipping_rect().to_qrect());
  const CChartAxis* horizontal = horizontal_axis();
  const CChartAxis* vertical = vertical_axis();
  if (horizontal == nullptr || vertical == nullptr || first > last) return builder.finish();
  if (reduction != PolylineBuilder::kKeepAll) {
    const std::optional<LinearPixelMap> x = horizontal->linear_pixel_map();
    const std::optional<LinearPixelMap> y = vertical->linear_pixel_map();
    if (x && y) {
      const SChartXYPoint* points = &store_[first];
      ColumnFeeder feeder(*x, *y, store_.order() == kOrderByHorizontal);
      if (holds_runs_per_column(first, last) && store_.value_blocks().describe(store_.count(), store_.revision())) {
        feeder.use_blocks(store_.value_blocks(), first);
      }
      feeder.feed(builder, points, last - first + 1, [&](std::size_t i) {
        QPointF pixel;
        horizontal->values_to_exact_pixels(&points[i].X, 1, &pixel.rx());
        vertical->values_to_exact_pixels(&points[i].Y, 1, &pixel.ry());
        return pixel;
      });
      return builder.finish();
    }
  }
  // Converted in blocks: one call per axis and block instead of one per point.
  const unsigned block = std::min(4096u, last - first + 1);
  const auto xs = std::make_unique_for_overwrite<double[]>(block);
  const auto ys = std::make_unique_for_overwrite<double[]>(block);
  const auto px = std::make_unique_for_overwrite<double[]>(block);
  const auto py = std::make_unique_for_overwrite<double[]>(block);
  for (unsigned begin = first; begin <= last; begin += block) {
    const unsigned n = std::min(block, last - begin + 1);
    for (unsigned i = 0; i < n; ++i) {
      xs[i] = store_[begin + i].X;
      ys[i] = store_[begin + i].Y;
    }
    horizontal->values_to_exact_pixels(xs.get(), n, px.get());
    vertical->values_to_exact_pixels(ys.get(), n, py.get());
    for (unsigned i = 0; i < n; ++i) builder.add(px[i], py[i]);
    if (last - begin < block) break;  // also ends when last is the largest index
  }
  return builder.finish();
}

bool CChartLineSerie::holds_runs_per_column(unsigned first, unsigned last) const {
  // Value runs only help columns that hold a run or more of points.
  const unsigned columns = static_cast<unsigned>(std::max(clipping_rect().width(), 1));
  return (last - first + 1) / columns >= ValueBlocks::kSize;
}

std::vector<double> CChartLineSerie::dash_pattern() const {
  const QPen styled = pen(colour());
  if (styled.style() == Qt::SolidLine || styled.style() == Qt::NoPen) return {};
  std::vector<double> pattern;
  for (const qreal length : styled.dashPattern()) pattern.push_back(length * styled.widthF());
  return pattern;
}

PolylineBuilder::Reduction CChartLineSerie::reduction(unsigned points, int columns) const {
  if (points <= static_cast<unsigned>(std::max(columns, 1))) return PolylineBuilder::kKeepAll;
  return pen(colour()).style() == Qt::SolidLine ? PolylineBuilder::kPixelColumns : PolylineBuilder::kStraightRuns;
}

namespace {

// The pixels of the plot's columns that the dashes given out so far paint,
// as runs of rows per column. A thin flat-capped dash down a column paints
// the rows whose middle lies below its upper end and at or above its lower
// one (rows counted downwards); what it may paint is taken a pixel wider,
// what it surely paints a little narrower, so both answers hold. Columns
// outside the clip are covered: nothing drawn there shows.
class ColumnCoverage final : public DashCoverage {
 public:
  explicit ColumnCoverage(const QRect& area) : area_(area), columns_(std::max(area_.width(), 0)) {}

  bool covers(double x, double low, double high) override {
    const int column = static_cast<int>(x);
    if (column != x) return false;
    if (column < area_.left() || column > area_.right()) return true;
    const int top = std::max(static_cast<int>(std::floor(low)) - 1, area_.top());
    const int bottom = std::min(static_cast<int>(std::ceil(high)) + 1, area_.bottom());
    if (top > bottom) return true;
    const std::vector<std::pair<int, int>>& runs = runs_of(column);
    const auto after = std::upper_bound(runs.begin(), runs.end(), top,
                                        [](int v, const std::pair<int, int>& run) { return v < run.first; });
    return after != runs.begin() && std::prev(after)->second >= bottom;
  }

  void given(double x, double low, double high) override {
    const int column = static_cast<int>(x);
    if (column != x || column < area_.left() || column > area_.right()) return;
    const int top = std::max(static_cast<int>(std::floor(low + kSlack - 0.5)) + 1, area_.top());
    const int bottom = std::min(static_cast<int>(std::floor(high - kSlack - 0.5)), area_.bottom());
    if (top > bottom) return;
    // Joins every run that overlaps or borders the new one.
    std::vector<std::pair<int, int>>& runs = runs_of(column);
    auto first = std::lower_bound(runs.begin(), runs.end(), top,
                                  [](const std::pair<int, int>& run, int v) { return run.second + 1 < v; });
    auto last = first;
    int from = top;
    int to = bottom;
    while (last != runs.end() && last->first <= to + 1) {
      from = std::min(from, last->first);
      to = std::max(to, last->second);
      ++last;
    }
    first = runs.erase(first, last);
    runs.insert(first, {from, to});
  }

 private:
  // More than the raster engine's rounding of a line's ends (to 1/64 pixel).
  static constexpr double kSlack = 1.0 / 32;
  // Rows, both ends included; apart, ascending.
  std::vector<std::pair<int, int>>& runs_of(int x) { return columns_[static_cast<std::size_t>(x - area_.left())]; }

  QRect area_;
  std::vector<std::vector<std::pair<int, int>>> columns_;
};

}  // namespace

void CChartLineSerie::draw_polylines(QPainter& painter, const Polylines& lines, COLORREF colour, Dasher* dasher,
                                     QImage* plain_image, const QRect& clip) const {
  QPen line_pen = pen(colour);
  if (line_pen.style() == Qt::NoPen) return;
  if (line_pen.style() == Qt::SolidLine) {
    painter.setPen(line_pen);
    if (plain_image != nullptr && draws_thin_line(painter, *plain_image)) {
      draw_thin_polylines(painter, *plain_image, clip, lines);
      return;
    }
    for (std::size_t k = 0; k < lines.count(); ++k) {
      if (lines.has_cut(k)) {
        const std::vector<QPointF> exact = lines.exact(k);
        painter.drawPolyline(exact.data(), static_cast<int>(exact.size()));
      } else {
        painter.drawPolyline(lines.vertices.data() + lines.begin_of(k),
                             static_cast<int>(lines.end_of(k) - lines.begin_of(k)));
      }
    }
    return;
  }
  line_pen.setStyle(Qt::SolidLine);
  painter.setPen(line_pen);
  dashes(lines, dasher, dash_coverage_area(painter, plain_image), [&painter](const QLineF* batch, std::size_t n) {
    painter.drawLines(batch, static_cast<int>(n));
    clear_upper_vector_state();  // the dashes go on being computed
  });
}

std::optional<QRect> CChartLineSerie::dash_coverage_area(const QPainter& painter, const QImage* plain_image) const {
  // A thin dashed line drawn straight onto an image's pixels leaves out the
  // dashes down a pixel column that its other dashes paint over.
  const QPen line_pen = pen(colour());
  if (plain_image == nullptr || line_pen.widthF() > 1 || line_pen.color().alpha() != 255 ||
      painter.testRenderHint(QPainter::Antialiasing)) {
    return std::nullopt;
  }
  return clipping_rect().to_qrect() & plain_image->rect();
}

void CChartLineSerie::dashes(const Polylines& lines, Dasher* dasher, const std::optional<QRect>& coverage_area,
                             const Dasher::DashBatch& batch) const {
  std::optional<ColumnCoverage> coverage;
  if (coverage_area) coverage.emplace(*coverage_area);
  dasher->dashes(lines, coverage ? &*coverage : nullptr, batch);
}

void CChartLineSerie::draw_dashes(QPainter& painter, COLORREF colour, const std::vector<QLineF>& dashes) const {
  QPen line_pen = pen(colour);
  line_pen.setStyle(Qt::SolidLine);
  painter.setPen(line_pen);
  painter.drawLines(dashes.data(), static_cast<int>(dashes.size()));
}

bool CChartLineSerie::drawn_range(unsigned* first, unsigned* last) const {
  const unsigned count = store_.count();
  if (count == 0) return false;
  const CChartAxis* axis = store_.order() == kOrderByHorizontal ? horizontal_axis()
                           : store_.order() == kOrderByVertical ? vertical_axis()
                                                                : nullptr;
  if (axis == nullptr) return widened_visible_range(first, last);
  // A wide pen, and a shadow, reach into the plot from points beside it.
  const int reach = (pen_width_ > 1 ? pen_width_ / 2 + 1 : 0) + (has_shadow() ? std::abs(shadow_depth()) : 0);
  const int low = std::min(axis->start_pixel(), axis->end_pixel()) - reach;
  const int high = std::max(axis->start_pixel(), axis->end_pixel()) + reach;
  unsigned begin = 0;
  unsigned end = 0;
  if (!points_between_key_pixels(low, high, &begin, &end)) return widened_visible_range(first, last);
  // Every point on the plot's pixels, however many share the minimum's key,
  // the point before them and, as the visible range has it, two after them.
  *first = begin > 0 ? begin - 1 : 0;
  *last = end + 1 < count ? end + 1 : count - 1;
  return true;
}

std::vector<QPolygon> CChartLineSerie::visible_polylines() const {
  unsigned first = 0;
  unsigned last = 0;
  if (!drawn_range(&first, &last)) return {};
  const Polylines lines = polylines(first, last, PolylineBuilder::kKeepAll);
  std::vector<QPolygon> result;
  for (std::size_t k = 0; k < lines.count(); ++k) {
    result.emplace_back(QList<QPoint>(lines.vertices.begin() + static_cast<long>(lines.begin_of(k)),
                                      lines.vertices.begin() + static_cast<long>(lines.end_of(k))));
  }
  return result;
}

std::vector<std::vector<QPointF>> CChartLineSerie::bezier_runs() const {
  std::vector<std::vector<QPointF>> runs;
  std::vector<QPointF> run;
  const auto flush = [&] {
    if (run.size() >= 2) {
      const BezierControls controls = bezier_controls(run);
      std::vector<QPointF> sequence{run.front()};
      for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        sequence.push_back(controls.first[i]);
        sequence.push_back(controls.second[i]);
        sequence.push_back(run[i + 1]);
      }
      runs.push_back(std::move(sequence));
    }
    run.clear();
  };
  for (unsigned i = 0; i < store_.count(); ++i) {
    const SChartXYPoint& p = store_[i];
    if (!shows_point(p.X, p.Y)) {
      flush();
      continue;
    }
    run.push_back(value_to_screen(p.X, p.Y));
  }
  flush();
  return runs;
}

void CChartLineSerie::draw_all(QPainter& painter) {
  if (!is_visible() || !painter.isActive()) return;
  unsigned first = 0;
  unsigned last = 0;
  if (!drawn_range(&first, &last) || last - first < 1) return;

  const int depth = shadow_depth();
  const QPen previous_pen = painter.pen();
  // Nothing between the painter and the image's pixels but the clip set here.
  QImage* plain_image = plain_image_target(painter);
  painter.setBackgroundMode(Qt::TransparentMode);
  const QRect clip = clipping_rect().to_qrect();
  painter.setClipRect(clip, Qt::IntersectClip);
  if (!smooth_) {
    DrawnLines drawn;
    drawn.state = smooth_state();
    drawn.first = first;
    drawn.last = last;
    drawn.reduction = reduction(last - first + 1, clipping_rect().width());
    drawn.clip = clipping_rect();
    if (drawn_lines_ != drawn) {
      drawn_lines_.reset();  // kept only once built
      if (store_.order() == kOrderByHorizontal && holds_runs_per_column(first, last)) store_.update_value_blocks();
      drawn_polylines_ = polylines(first, last, drawn.reduction);
      drawn_lines_ = drawn;
    }
    const Polylines& lines = drawn_polylines_;
    last_drawn_index_ = last;
    dasher_ = Dasher(dash_pattern());
    if (has_shadow()) {
      Polylines moved = lines;
      moved.move_by(QPoint(depth, depth));
      Dasher shadow_dasher = dasher_;
      draw_polylines(painter, moved, shadow_colour(), &shadow_dasher, nullptr, clip);
    }
    QImage* line_image = has_shadow() ? nullptr : plain_image;
    if (dasher_.pattern().empty() || pen(colour()).style() == Qt::NoPen) {
      draw_polylines(painter, lines, colour(), &dasher_, line_image, clip);
    } else {
      DrawnDashes dashed;
      dashed.lines = drawn;
      dashed.pattern = dasher_.pattern();
      dashed.coverage_area = dash_coverage_area(painter, line_image);
      if (dashed.coverage_area) {
        dashed.image_size = line_image->size();
        dashed.image_format = line_image->format();
      }
      if (drawn_dashes_ != dashed) {
        drawn_dashes_.reset();  // kept only once built
        drawn_dash_lines_.clear();
        drawn_dash_pixels_.reset();
        if (dashed.coverage_area) {
          QPen dash_pen = pen(colour());
          dash_pen.setStyle(Qt::SolidLine);
          drawn_dash_pixels_ = PaintedRuns::of_drawing(*line_image, clip, dash_pen, [&](QPainter& blank) {
            dashes(lines, &dasher_, dashed.coverage_area, [&blank](const QLineF* batch, std::size_t n) {
              blank.drawLines(batch, static_cast<int>(n));
              clear_upper_vector_state();  // the dashes go on being computed
            });
          });
        } else {
          dashes(lines, &dasher_, std::nullopt, [this](const QLineF* batch, std::size_t n) {
            drawn_dash_lines_.insert(drawn_dash_lines_.end(), batch, batch + n);
          });
        }
        dasher_after_drawn_ = dasher_;
        drawn_dashes_ = std::move(dashed);
      }
      dasher_ = dasher_after_drawn_;
      if (drawn_dash_pixels_) {
        drawn_dash_pixels_->write(*line_image, pen(colour()).color().rgba());
      } else {
        draw_dashes(painter, colour(), drawn_dash_lines_);
      }
    }
  } else {
    smooth_drawn_ = smooth_state();
    QPainterPath path;
    for (const std::vector<QPointF>& sequence : bezier_runs()) {
      path.moveTo(sequence[0]);
      for (std::size_t i = 1; i + 2 < sequence.size(); i += 3) {
        path.cubicTo(sequence[i], sequence[i + 1], sequence[i + 2]);
      }
    }
    const QBrush previous_brush = painter.brush();
    painter.setBrush(Qt::NoBrush);
    if (has_shadow()) {
      painter.setPen(pen(shadow_colour()));
      painter.drawPath(path.translated(depth, depth));
    }
    painter.setPen(pen(colour()));
    painter.drawPath(path);
    painter.setBrush(previous_brush);
  }
  painter.setClipping(false);
  painter.setPen(previous_pen);
}

CChartLineSerie::SmoothDrawn CChartLineSerie::smooth_state() const {
  SmoothDrawn state;
  state.count = store_.count();
  state.revision = store_.revision();
  state.horizontal = horizontal_axis();
  state.vertical = vertical_axis();
  if (state.horizontal != nullptr) state.horizontal_scale = state.horizontal->scale();
  if (state.vertical != nullptr) state.vertical_scale = state.vertical->scale();
  state.between_ticks = (state.horizontal != nullptr && state.horizontal->labels_between_ticks()) ||
                        (state.vertical != nullptr && state.vertical->labels_between_ticks());
  return state;
}

void CChartLineSerie::draw_smooth_tail(QPainter& painter) {
  // A point moves the control points of the segments before it by less
  // than (2 - sqrt 3)^k at k segments' distance: beyond kReach segments by
  // nothing a double holds. So the segments from kReach before the last
  // drawn point on change, and a system over kReach more points before
  // them gives their control points as the whole curve's system does.
  constexpr unsigned kReach = 40;
  SmoothDrawn now = smooth_state();
  const unsigned drawn = smooth_drawn_.count;
  now.count = drawn;
  if (drawn < 2 || drawn > store_.count() || !(now == smooth_drawn_)) {
    draw_all(painter);
    return;
  }
  const unsigned n = store_.count();
  if (drawn == n) return;
  const unsigned from = drawn - 1 > kReach ? drawn - 1 - kReach : 0;
  const unsigned begin = from > kReach ? from - kReach : 0;
  QPainterPath path;
  std::vector<QPointF> run;
  // Runs end where a point has no place; each draws its segments from `from` on.
  unsigned run_begin = begin;
  const auto flush = [&] {
    if (run.size() >= 2) {
      const BezierControls controls = bezier_controls(run);
      const std::size_t first = from > run_begin ? from - run_begin : 0;
      if (first + 1 < run.size()) path.moveTo(run[first]);
      for (std::size_t i = first; i + 1 < run.size(); ++i)
        path.cubicTo(controls.first[i], controls.second[i], run[i + 1]);
    }
    run.clear();
  };
  for (unsigned i = begin; i < n; ++i) {
    const SChartXYPoint& p = store_[i];
    if (!shows_point(p.X, p.Y)) {
      flush();
      run_begin = i + 1;
      continue;
    }
    run.push_back(value_to_screen(p.X, p.Y));
  }
  flush();
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(clipping_rect().to_qrect(), Qt::IntersectClip);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(pen(colour()));
  painter.drawPath(path);
  painter.restore();
  smooth_drawn_.count = n;
}

void CChartLineSerie::draw_new_points(QPainter& painter) {
  if (!is_visible()) return;
  if (smooth_ && !has_shadow() && painter.isActive()) {
    draw_smooth_tail(painter);
    return;
  }
  if (has_shadow() || smooth_) {
    draw_all(painter);
    return;
  }
  if (!painter.isActive() || store_.count() < 2 || chart() == nullptr) return;
  const unsigned first = last_drawn_index_;
  const unsigned last = store_.count() - 1;
  if (first >= last) return;
  // The plot with its last column and row, as the full redraw clips.
  const ChartRect& plot = chart()->plotting_rect();
  const ChartRect clip{plot.left, plot.top, plot.right + 1, plot.bottom + 1};
  const Polylines lines = polylines(first, last, reduction(last - first + 1, plot.width()));
  last_drawn_index_ = last;
  // A line drawn from its first point starts its dashes afresh; one that
  // goes on continues the pattern where the last drawing left it.
  if (first == 0 || dasher_.pattern() != dash_pattern()) dasher_ = Dasher(dash_pattern());
  QImage* plain_image = plain_image_target(painter);
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(clip.to_qrect(), Qt::IntersectClip);
  draw_polylines(painter, lines, colour(), &dasher_, plain_image, clip.to_qrect());
  painter.restore();
}

void CChartLineSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  if (name().empty() || !painter.isActive()) return;
  painter.save();
  painter.setPen(series_pen(colour(), pen_width_, pen_style_, true));
  const int y = (area.top + area.bottom) / 2;
  draw_segment(painter, area.left, y, area.right, y);
  painter.restore();
}

bool CChartLineSerie::visible_vertical_extent(double* minimum, double* maximum) const {
  bool found = CChartXYSerie::visible_vertical_extent(minimum, maximum);
  if (store_.order() != kOrderByHorizontal || !is_visible() || horizontal_axis() == nullptr) return found;
  unsigned begin = 0;
  unsigned end = 0;
  const double left = horizontal_axis()->minimum();
  const double right = horizontal_axis()->maximum();
  store_.points_within(left, right, &begin, &end);
  // The segment into the range and the one out of it, where they exist.
  const std::pair<unsigned, double> crossings[] = {{begin, left}, {end, right}};
  for (const auto& [after, x] : crossings) {
    if (after == 0 || after >= store_.count()) continue;
    const SChartXYPoint& a = store_[after - 1];
    const SChartXYPoint& b = store_[after];
    if (!shows_point(a.X, a.Y) || !shows_point(b.X, b.Y) || a.X == b.X) continue;
    const double y = a.Y + (x - a.X) / (b.X - a.X) * (b.Y - a.Y);
    if (!std::isfinite(y)) continue;
    *minimum = found ? std::min(*minimum, y) : y;
    *maximum = found ? std::max(*maximum, y) : y;
    found = true;
  }
  return found;
}

bool CChartLineSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || !drawn_range(&first, &last) || horizontal_axis() == nullptr || vertical_axis() == nullptr) {
    return false;
  }
  // Only segments with an end within the tolerance along the key, or that
  // span it, can be hit: those from the point before that window to the
  // point after it.
  const bool by_x = store_.order() != kOrderByVertical;
  const int along = by_x ? point.x() : point.y();
  if (!narrow_by_key_pixels(by_x, along - kSegmentTolerance, along + kSegmentTolerance, 1, &first, &last)) {
    return false;
  }
  const double px = point.x();
  const double py = point.y();
  for (unsigned i = first; i < last; ++i) {
    const double xs[] = {store_[i].X, store_[i + 1].X};
    const double ys[] = {store_[i].Y, store_[i + 1].Y};
    double sx[2];
    double sy[2];
    horizontal_axis()->values_to_exact_pixels(xs, 2, sx);
    vertical_axis()->values_to_exact_pixels(ys, 2, sy);
    if (std::isnan(sx[0]) || std::isnan(sy[0]) || std::isnan(sx[1]) || std::isnan(sy[1])) continue;
    const double dx = sx[1] - sx[0];
    const double dy = sy[1] - sy[0];
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0 || !std::isfinite(length2)) continue;
    const double u = ((px - sx[0]) * dx + (py - sy[0]) * dy) / length2;
    if (u < 0 || u > 1) continue;
    if (std::fabs(px - (sx[0] + u * dx)) > kSegmentTolerance || std::fabs(py - (sy[0] + u * dy)) > kSegmentTolerance) {
      continue;
    }
    if (std::fabs(px - sx[0]) <= kPointTolerance && std::fabs(py - sy[0]) <= kPointTolerance) *index = i;
    if (std::fabs(px - sx[1]) <= kPointTolerance && std::fabs(py - sy[1]) <= kPointTolerance) *index = i + 1;
    return true;
  }
  return false;
}

}  // namespace movaris::chart
