#include "movaris/chart/line_geometry.h"

#include <cmath>
#include <utility>

namespace movaris::chart {

namespace {

bool inside_limit(double x, double y) {
  return x >= -kPixelLimit && x <= kPixelLimit && y >= -kPixelLimit && y <= kPixelLimit;
}

// Liang-Barsky: the part t0..t1 of the segment that lies in the box.
bool clip_to_limit(double x0, double y0, double dx, double dy, double* t0, double* t1) {
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {x0 + kPixelLimit, kPixelLimit - x0, y0 + kPixelLimit, kPixelLimit - y0};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > *t1) return false;
      if (r > *t0) *t0 = r;
    } else {
      if (r < *t0) return false;
      if (r < *t1) *t1 = r;
    }
  }
  return true;
}

QPoint to_pixel(double x, double y) { return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; }

}  // namespace

void PolylineBuilder::add(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) {
    has_previous_ = false;
    break_line();
    return;
  }
  const bool inside = inside_limit(x, y);
  if (inside && (!has_previous_ || previous_inside_)) {
    // Pixels within the limit are whole numbers already.
    add_vertex({static_cast<int>(x), static_cast<int>(y)});
  } else if (!has_previous_) {
    // Far off with nothing before it: the next segment decides.
  } else {
    const double dx = x - previous_x_;
    const double dy = y - previous_y_;
    double t0 = 0;
    double t1 = 1;
    if (!std::isfinite(dx) || !std::isfinite(dy) || !clip_to_limit(previous_x_, previous_y_, dx, dy, &t0, &t1)) {
      break_line();
    } else {
      if (!previous_inside_) {
        break_line();
        add_vertex(to_pixel(previous_x_ + t0 * dx, previous_y_ + t0 * dy));
      }
      add_vertex(inside ? to_pixel(x, y) : to_pixel(previous_x_ + t1 * dx, previous_y_ + t1 * dy));
      if (!inside) break_line();
    }
  }
  has_previous_ = true;
  previous_inside_ = inside;
  previous_x_ = x;
  previous_y_ = y;
}

Polylines PolylineBuilder::finish() {
  break_line();
  return std::move(lines_);
}

void PolylineBuilder::add_vertex(QPoint p) {
  if (!reduce_) {
    push(p);
    return;
  }
  if (column_open_ && p.x() == column_x_) {
    if (p.y() == last_y_) return;
    if (!has_second_) {
      second_y_ = p.y();
      has_second_ = true;
    }
    before_last_y_ = last_y_;
    if (p.y() < smallest_y_) {
      smallest_y_ = p.y();
      smallest_came_first_ = false;
    }
    if (p.y() > largest_y_) {
      largest_y_ = p.y();
      smallest_came_first_ = true;
    }
    last_y_ = p.y();
    return;
  }
  flush_column();
  column_open_ = true;
  column_x_ = p.x();
  first_y_ = last_y_ = before_last_y_ = smallest_y_ = largest_y_ = p.y();
  has_second_ = false;
  smallest_came_first_ = true;
}

void PolylineBuilder::flush_column() {
  if (!column_open_) return;
  column_open_ = false;
  push({column_x_, first_y_});
  if (!has_second_) return;
  // The first and the last step stay as they were: the raster engine's
  // treatment of a polyline's ends depends on them. Between them, whichever
  // extreme was reached last is visited last.
  // An extreme that one of those steps visits anyway is left out, so the
  // walk turns only where the line turned.
  push({column_x_, second_y_});
  const int extremes[] = {smallest_came_first_ ? smallest_y_ : largest_y_,
                          smallest_came_first_ ? largest_y_ : smallest_y_};
  for (const int y : extremes) {
    if (y != first_y_ && y != second_y_ && y != before_last_y_ && y != last_y_) push({column_x_, y});
  }
  push({column_x_, before_last_y_});
  push({column_x_, last_y_});
}

void PolylineBuilder::push(QPoint p) {
  if (!open_) {
    lines_.starts.push_back(lines_.vertices.size());
    lines_.vertices.push_back(p);
    open_ = true;
  } else if (p != lines_.vertices.back()) {
    lines_.vertices.push_back(p);
  }
}

void PolylineBuilder::break_line() {
  flush_column();
  open_ = false;
}

Dasher::Dasher(std::vector<double> pattern) : pattern_(std::move(pattern)) {
  double period = 0;
  for (const double length : pattern_) period += length;
  if (!(period > 0) || pattern_.size() % 2 != 0) pattern_.clear();
  restart();
}

void Dasher::restart() {
  index_ = 0;
  left_ = pattern_.empty() ? 0 : pattern_[0];
}

std::vector<QLineF> Dasher::dashes(const Polylines& lines) {
  std::vector<QLineF> out;
  if (pattern_.empty()) return out;
  for (std::size_t k = 0; k < lines.count(); ++k) {
    for (std::size_t i = lines.begin_of(k); i + 1 < lines.end_of(k); ++i) {
      walk(lines.vertices[i], lines.vertices[i + 1], &out);
    }
  }
  return out;
}

void Dasher::walk(QPointF a, QPointF b, std::vector<QLineF>* out) {
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  double done = 0;
  while (done < length) {
    const double step = std::min(left_, length - done);
    if (index_ % 2 == 0 && step > 0) {
      out->emplace_back(a + (b - a) * (done / length), a + (b - a) * ((done + step) / length));
    }
    done += step;
    left_ -= step;
    if (left_ <= 0) {
      index_ = (index_ + 1) % pattern_.size();
      left_ = pattern_[index_];
    }
  }
}

}  // namespace movaris::chart
