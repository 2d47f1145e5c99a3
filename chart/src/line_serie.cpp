#include "movaris/chart/line_serie.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "dashed_line.h"
#include "kept_polylines.h"
#include "line_basis.h"
#include "line_end_pixels.h"
#include "movaris/chart/chart_host.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/thin_line_drawing.h"
#include "smooth_line.h"
#include "solid_line.h"
#include "vector_state.h"

namespace movaris::chart {

namespace {
// A click this many pixels across and along from a segment hits it; one this
// near an end reports that point.
constexpr int kSegmentTolerance = 3;
constexpr int kPointTolerance = 5;
}  // namespace

CChartLineSerie::CChartLineSerie(ChartHost* chart)
    : CChartXYSerie(chart),
      kept_polylines_(std::make_unique<KeptPolylines>()),
      dashed_(std::make_unique<DashedLine>()),
      solid_(std::make_unique<SolidLine>()),
      smooth_line_(std::make_unique<SmoothLine>()),
      painted_end_(std::make_unique<LineEndPixels>()) {}

CChartLineSerie::~CChartLineSerie() = default;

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

Polylines CChartLineSerie::polylines(unsigned first, unsigned last, PolylineBuilder::Reduction reduction,
                                     Polylines spare) const {
  clear_upper_vector_state();
  // The clip lies within any device the series draws on. A wide pen keeps
  // the straight runs of its columns: where a run ends on the edge of its
  // round join, a merged run may tip a pixel there the other way.
  PolylineBuilder builder(reduction, pen_width_ <= 1 ? clipping_rect().to_qrect() : QRect());
  builder.reuse(std::move(spare));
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

PolylineBuilder::Reduction CChartLineSerie::reduction(unsigned points, int columns) const {
  if (points <= static_cast<unsigned>(std::max(columns, 1))) return PolylineBuilder::kKeepAll;
  return pen(colour()).style() == Qt::SolidLine ? PolylineBuilder::kPixelColumns : PolylineBuilder::kStraightRuns;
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
  // Points on the pixel of the first one past them add no segment: the
  // stroke joins the segment into that pixel with the one that leaves it,
  // and the join can reach the plot's edge, so the range goes on to the
  // first point on another pixel, as the line drawn on by appends does.
  const CChartAxis* horizontal = horizontal_axis();
  const CChartAxis* vertical = vertical_axis();
  if (end < count && horizontal != nullptr && vertical != nullptr) {
    const auto pixel = [&](unsigned i) {
      QPointF at;
      horizontal->values_to_exact_pixels(&store_[i].X, 1, &at.rx());
      vertical->values_to_exact_pixels(&store_[i].Y, 1, &at.ry());
      return at;
    };
    const QPointF past = pixel(end);
    while (*last + 1 < count && pixel(*last) == past) ++*last;
  }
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

LineBasis CChartLineSerie::basis() const {
  LineBasis basis;
  basis.count = store_.count();
  basis.revision = store_.revision();
  basis.horizontal = horizontal_axis();
  basis.vertical = vertical_axis();
  if (basis.horizontal != nullptr) basis.horizontal_scale = basis.horizontal->scale();
  if (basis.vertical != nullptr) basis.vertical_scale = basis.vertical->scale();
  basis.between_ticks = (basis.horizontal != nullptr && basis.horizontal->labels_between_ticks()) ||
                        (basis.vertical != nullptr && basis.vertical->labels_between_ticks());
  return basis;
}

std::vector<PixelRun> CChartLineSerie::pixel_runs(unsigned begin) const {
  std::vector<PixelRun> runs;
  PixelRun run{begin, {}};
  const auto end_run = [&](unsigned next) {
    if (run.pixels.size() >= 2) runs.push_back(std::move(run));
    run = PixelRun{next, {}};
  };
  for (unsigned i = begin; i < store_.count(); ++i) {
    const SChartXYPoint& p = store_[i];
    if (!shows_point(p.X, p.Y)) {
      end_run(i + 1);
      continue;
    }
    run.pixels.push_back(value_to_screen(p.X, p.Y));
  }
  end_run(store_.count());
  return runs;
}

std::vector<std::vector<QPointF>> CChartLineSerie::bezier_runs() const {
  std::vector<std::vector<QPointF>> runs;
  for (const PixelRun& run : pixel_runs(0)) {
    const std::vector<QPointF>& p = run.pixels;
    const BezierControls controls = bezier_controls(p);
    std::vector<QPointF> sequence{p.front()};
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      sequence.push_back(controls.first[i]);
      sequence.push_back(controls.second[i]);
      sequence.push_back(p[i + 1]);
    }
    runs.push_back(std::move(sequence));
  }
  return runs;
}

void CChartLineSerie::draw_all(QPainter& painter) {
  solid_->forget();
  painted_end_->forget();
  if (!is_visible() || !painter.isActive()) return;
  unsigned first = 0;
  unsigned last = 0;
  if (!drawn_range(&first, &last) || last - first < 1) return;

  const QPen previous_pen = painter.pen();
  // Nothing between the painter and the image's pixels but the clip set here.
  QImage* plain_image = plain_image_target(painter);
  painter.setBackgroundMode(Qt::TransparentMode);
  const QRect clip = clipping_rect().to_qrect();
  painter.setClipRect(clip, Qt::IntersectClip);
  if (smooth_) {
    const std::optional<QPen> shadow_pen = has_shadow() ? std::optional(pen(shadow_colour())) : std::nullopt;
    smooth_line_->draw(painter, bezier_runs(), pen(colour()), shadow_pen, shadow_depth(), basis());
  } else {
    draw_straight(painter, first, last, plain_image, clip);
  }
  painter.setClipping(false);
  painter.setPen(previous_pen);
}

void CChartLineSerie::draw_straight(QPainter& painter, unsigned first, unsigned last, QImage* plain_image,
                                    const QRect& clip) {
  KeptPolylines::Source source;
  source.basis = basis();
  source.first = first;
  source.last = last;
  source.reduction = reduction(last - first + 1, clipping_rect().width());
  source.clip = clipping_rect();
  source.wide_pen = pen_width_ > 1;
  const Polylines& lines = kept_polylines_->of(source, [&](Polylines spare) {
    if (store_.order() == kOrderByHorizontal && holds_runs_per_column(first, last)) store_.update_value_blocks();
    return polylines(first, last, source.reduction, std::move(spare));
  });
  last_drawn_index_ = last;
  const QPen line_pen = pen(colour());
  const std::vector<double> pattern = dash_pattern_of(line_pen);
  dashed_->restart(pattern);
  if (line_pen.style() == Qt::NoPen) return;
  if (has_shadow()) {
    Polylines moved = lines;
    moved.move_by(QPoint(shadow_depth(), shadow_depth()));
    if (pattern.empty()) {
      draw_solid_polylines(painter, moved, pen(shadow_colour()), nullptr, clip);
    } else {
      Dasher shadow_dasher(pattern);
      draw_dashes(painter, moved, shadow_dasher, pen(shadow_colour()), clip, std::nullopt);
    }
  }
  // Over a shadow the line goes through the painter.
  QImage* line_image = has_shadow() ? nullptr : plain_image;
  if (pattern.empty()) {
    if (!has_shadow()) note_painted_end(painter, lines, line_pen, line_image, clip);
    solid_->draw(painter, lines, line_pen, line_image, clip);
  } else {
    dashed_->draw_again(painter, lines, kept_polylines_->generation(), line_pen, line_image, clip);
  }
}

void CChartLineSerie::draw_smooth_tail(QPainter& painter) {
  const LineBasis now = basis();
  const std::optional<unsigned> begin = smooth_line_->tail_begin(now);
  if (!begin) {
    draw_all(painter);
    return;
  }
  if (now.count == smooth_line_->drawn_count()) return;
  smooth_line_->draw_tail(painter, pixel_runs(*begin), pen(colour()), clipping_rect().to_qrect(), now.count);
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
  // Appended points go on from the point a full redraw would start at, not
  // from points before it that it leaves out (drawn before the line reached
  // the plot).
  unsigned first = last_drawn_index_;
  unsigned drawn_first = 0;
  unsigned drawn_last = 0;
  if (store_.order() != kNoOrder && !key_on_plot(first) && drawn_range(&drawn_first, &drawn_last)) {
    first = std::max(first, drawn_first);
  }
  const unsigned last = store_.count() - 1;
  if (first >= last) return;
  // The plot with its last column and row, as the full redraw clips.
  const ChartRect& plot = chart()->plotting_rect();
  const ChartRect clip{plot.left, plot.top, plot.right + 1, plot.bottom + 1};
  const Polylines lines = polylines(first, last, reduction(last - first + 1, plot.width()));
  last_drawn_index_ = last;
  const QPen line_pen = pen(colour());
  // A line drawn from its first point starts its dashes afresh; one that
  // goes on continues the pattern where the last drawing left it.
  const std::vector<double> pattern = dash_pattern_of(line_pen);
  if (first == 0 || dashed_->pattern() != pattern) dashed_->restart(pattern);
  if (line_pen.style() == Qt::NoPen) return;
  QImage* plain_image = plain_image_target(painter);
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(clip.to_qrect(), Qt::IntersectClip);
  if (pattern.empty()) {
    // The end drawn before, put back once the new segments are drawn.
    QImage* image = scaled_image_target(painter);
    std::optional<LineEndPixels> drawn_end;
    if (image != nullptr && !lines.vertices.empty() && painted_end_->ends_at(*image, lines.vertices.front())) {
      drawn_end = std::move(*painted_end_);
      drawn_end->put_back(*image);  // before noting the new end, which may overlap it
    }
    note_painted_end(painter, lines, line_pen, plain_image, clip.to_qrect());
    solid_->draw_next(painter, lines, line_pen, plain_image, clip.to_qrect());
    if (drawn_end) redraw_around(painter, drawn_end->put_back(*image), line_pen, clip.to_qrect());
  } else {
    dashed_->draw_next(painter, lines, line_pen, clip.to_qrect(),
                       dash_coverage_area(painter, plain_image, line_pen, clipping_rect().to_qrect()));
  }
  painter.restore();
}

bool CChartLineSerie::key_on_plot(unsigned i) const {
  const CChartAxis* axis = store_.order() == kOrderByHorizontal ? horizontal_axis() : vertical_axis();
  if (axis == nullptr || i >= store_.count()) return false;
  const double key = store_.key(store_[i]);
  double pixel = 0;
  axis->values_to_exact_pixels(&key, 1, &pixel);
  return pixel >= std::min(axis->start_pixel(), axis->end_pixel()) &&
         pixel <= std::max(axis->start_pixel(), axis->end_pixel());
}

void CChartLineSerie::note_painted_end(QPainter& painter, const Polylines& lines, const QPen& line_pen,
                                       QImage* plain_image, const QRect& clip) {
  painted_end_->forget();
  if (plain_image != nullptr && draws_thin_line(painter, line_pen, *plain_image)) return;  // takes its own end back
  QImage* image = scaled_image_target(painter);
  // Only a line ordered by its key can be drawn again around a place.
  if (image == nullptr || lines.vertices.empty() || store_.order() == kNoOrder ||
      (!lines.cuts.empty() && lines.cuts.back().first + 1 == lines.vertices.size())) {
    return;
  }
  painted_end_->save(*image, lines.vertices.back(), pen_width_ / 2 + 2, clip);
}

void CChartLineSerie::redraw_around(QPainter& painter, const QRect& area, const QPen& line_pen, const QRect& clip) {
  // The points whose segments or caps reach into the area, and one more
  // on either side, whose caps then lie outside it.
  const bool by_x = store_.order() == kOrderByHorizontal;
  const int reach = pen_width_ / 2 + 2;
  const int low = (by_x ? area.left() : area.top()) - reach;
  const int high = (by_x ? area.right() : area.bottom()) + reach;
  unsigned first = 0;
  unsigned last = store_.count() - 1;
  unsigned drawn_first = 0;
  unsigned drawn_last = 0;
  if (!drawn_range(&drawn_first, &drawn_last)) return;
  if (!narrow_by_key_pixels(by_x, low, high, 1, &first, &last)) return;
  first = std::max(first, drawn_first);
  last = std::min(last, drawn_last);
  if (first >= last) return;
  // Reduced as the full redraw reduces the line, to the same vertices.
  const Polylines around = polylines(first, last, reduction(drawn_last - drawn_first + 1, clipping_rect().width()));
  painter.save();
  painter.setClipRect(area & clip, Qt::IntersectClip);
  draw_solid_polylines(painter, around, line_pen, nullptr, area & clip);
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
