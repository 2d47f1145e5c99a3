#include "movaris/chart/line_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "band_pixels.h"
#include "column_coverage.h"

namespace movaris::chart {

namespace {

bool inside_limit(double x, double y) {
  return x >= -kPixelLimit && x <= kPixelLimit && y >= -kPixelLimit && y <= kPixelLimit;
}

// Liang-Barsky: the part t0..t1 of the segment that lies in the box.
bool clip_to_box(double x0, double y0, double dx, double dy, double left, double top, double right, double bottom,
                 double* t0, double* t1) {
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {x0 - left, right - x0, y0 - top, bottom - y0};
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

bool clip_to_limit(double x0, double y0, double dx, double dy, double* t0, double* t1) {
  return clip_to_box(x0, y0, dx, dy, -kPixelLimit, -kPixelLimit, kPixelLimit, kPixelLimit, t0, t1);
}

#if defined(MOVARIS_BAND_QUADS)
// For each mask of eight lanes, the lanes it sets in order, a nibble each:
// the permutation that packs those lanes to the front.
constexpr std::array<std::uint32_t, 256> kPackLanes = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t mask = 0; mask < 256; ++mask) {
    int at = 0;
    for (std::uint32_t lane = 0; lane < 8; ++lane) {
      if (mask & (1U << lane)) table[mask] |= lane << (4 * at++);
    }
  }
  return table;
}();

// Stores the lanes of `values` that `mask` sets at `out`, packed (all
// eight lanes are written); how many there were.
[[gnu::target("avx2")]] inline std::size_t store_packed(int* out, __m256i values, unsigned mask) {
  const __m256i lanes = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kPackLanes[mask])),
                                                           _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)),
                                         _mm256_set1_epi32(7));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(values, lanes));
  return static_cast<std::size_t>(__builtin_popcount(mask));
}

// The rows of a column going on down it from `last`, the last two kept
// rows running down it `down` or up: as PolylineBuilder::add_column's
// loop keeps them into kept[0, size), eight at a time and with no chain
// from row to row. Repeats are dropped first; of what is left, a row is
// kept where the way turns after it, and the last. kept has room for
// eight more than it takes.
[[gnu::target("avx2")]] std::size_t keep_turns(const int* rows, std::size_t n, int* last, int* down, int* kept,
                                               std::size_t size) {
  constexpr std::size_t kMost = 256;
  // Two rows before the first that go the way the kept rows go.
  int moved[2 + kMost + 8];
  moved[0] = *down ? *last - 1 : *last + 1;
  moved[1] = *last;
  std::size_t m = 2;
  if (rows[0] != *last) moved[m++] = rows[0];
  std::size_t i = 1;
  for (; i + 8 <= n; i += 8) {
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + i));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + i - 1));
    const auto repeats =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(now, before))));
    m += store_packed(moved + m, now, ~repeats & 0xFF);
  }
  for (; i < n; ++i) {
    if (rows[i] != rows[i - 1]) moved[m++] = rows[i];
  }
  // The last kept row is the one open to be moved on.
  std::size_t at = size - 1;
  std::size_t t = 2;
  for (; t + 8 <= m; t += 8) {
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(moved + t));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(moved + t - 1));
    const __m256i earlier = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(moved + t - 2));
    const __m256i turns = _mm256_xor_si256(_mm256_cmpgt_epi32(now, before), _mm256_cmpgt_epi32(before, earlier));
    at += store_packed(kept + at, before, static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(turns))));
  }
  for (; t < m; ++t) {
    if ((moved[t] > moved[t - 1]) != (moved[t - 1] > moved[t - 2])) kept[at++] = moved[t - 1];
  }
  kept[at++] = moved[m - 1];
  *down = moved[m - 1] > moved[m - 2];
  *last = moved[m - 1];
  return at;
}
#endif

// Whether the values of points [begin, end) both rise and fall within the
// first `most` of them.
bool turns_within(const SChartXYPoint* points, std::size_t begin, std::size_t end, std::size_t most) {
  bool rises = false;
  bool falls = false;
  for (std::size_t i = begin + 1; i < std::min(end, begin + most); ++i) {
    rises |= points[i].Y > points[i - 1].Y;
    falls |= points[i].Y < points[i - 1].Y;
  }
  return rises && falls;
}

QPoint to_pixel(double x, double y) { return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; }

// The point this far from a along the segment to b of that length.
QPointF along(QPointF a, QPointF b, double distance, double length) { return a + (b - a) * (distance / length); }

}  // namespace

bool Polylines::has_cut(std::size_t k) const {
  const auto at =
      std::lower_bound(cuts.begin(), cuts.end(), begin_of(k),
                       [](const std::pair<std::size_t, QPointF>& cut, std::size_t i) { return cut.first < i; });
  return at != cuts.end() && at->first < end_of(k);
}

std::vector<QPointF> Polylines::exact(std::size_t k) const {
  std::vector<QPointF> points(vertices.begin() + static_cast<long>(begin_of(k)),
                              vertices.begin() + static_cast<long>(end_of(k)));
  for (const auto& [index, at] : cuts) {
    if (index >= begin_of(k) && index < end_of(k)) points[index - begin_of(k)] = at;
  }
  return points;
}

void Polylines::move_by(QPoint offset) {
  for (QPoint& p : vertices) p += offset;
  for (auto& cut : cuts) cut.second += offset;
}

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
        add_cut(previous_x_ + t0 * dx, previous_y_ + t0 * dy);
      }
      if (inside) {
        add_vertex(to_pixel(x, y));
      } else {
        add_cut(previous_x_ + t1 * dx, previous_y_ + t1 * dy);
      }
    }
  }
  has_previous_ = true;
  previous_inside_ = inside;
  previous_x_ = x;
  previous_y_ = y;
}

void PolylineBuilder::reuse(Polylines&& spare) {
  if (!lines_.vertices.empty()) return;  // only before the first point
  lines_ = std::move(spare);
  lines_.vertices.clear();
  lines_.starts.clear();
  lines_.cuts.clear();
}

Polylines PolylineBuilder::finish() {
  break_line();
  return std::move(lines_);
}

void PolylineBuilder::add_reduced_column(int x, const int* rows, std::size_t n) {
  // Coming back from off the limit, or going on down the column being
  // collected, the rows take the way of every point.
  if (reduction_ != kPixelColumns || n == 0 || (has_previous_ && !previous_inside_) ||
      (column_open_ && column_x_ == x)) {
    for (std::size_t i = 0; i < n; ++i) add(x, rows[i]);
    return;
  }
  flush_column(true);
  column_open_ = true;
  column_reduced_ = true;
  column_x_ = x;
  column_.assign(rows, rows + n);
  has_previous_ = true;
  previous_inside_ = true;
  previous_x_ = x;
  previous_y_ = rows[n - 1];
}

void PolylineBuilder::add_column(int x, const int* rows, std::size_t n) {
  // Going on down the open polyline from a point within the limit, each
  // row is pushed as add() pushes it, without its checks.
  if (reduction_ != kStraightRuns || n == 0 || !open_ || !has_previous_ || !previous_inside_) {
    for (std::size_t i = 0; i < n; ++i) add(x, rows[i]);
    return;
  }
  // Decided without branching on the rows (a noisy column turns at
  // random): a chunk's rows go into `kept` from the last vertex on, a
  // repeat or a row going on straight onto the last of them, any other
  // after it.
  std::vector<QPoint>& vertices = lines_.vertices;
  const std::size_t start = lines_.starts.back();
  const std::size_t count = vertices.size();
  const QPoint b = vertices.back();
  // Whether the last two vertices run down this column, and which way.
  int straight = count - start >= 2 && vertices[count - 2].x() == x && b.x() == x;
  int down = straight && b.y() > vertices[count - 2].y();
  int on_column = b.x() == x;
  int last = b.y();
  constexpr std::size_t kChunk = 256;
  // Room for the last eight-wide store of keep_turns().
  int kept[kChunk + 1 + 8];
  for (std::size_t begin = 0; begin < n; begin += kChunk) {
    const std::size_t end = std::min(n, begin + kChunk);
    kept[0] = vertices.back().y();
    std::size_t size = 1;
    std::size_t i = begin;
    for (; i < end && !(straight & on_column); ++i) {
      const int row = rows[i];
      const int repeat = on_column & (row == last);
      const int goes_down = row > last;
      const int merge = repeat | (straight & (goes_down == down));
      size -= static_cast<std::size_t>(merge);
      kept[size++] = row;
      straight = (repeat & straight) | (~repeat & (merge | on_column));
      down = (repeat & down) | (~repeat & goes_down);
      on_column = 1;
      last = row;
    }
    // Once the last two vertices run down the column, only the way they
    // run is carried from row to row: a short chain the loop need not wait on.
#if defined(MOVARIS_BAND_QUADS)
    if (i < end && band_detail::has_quads()) {
      size = keep_turns(rows + i, end - i, &last, &down, kept, size);
      i = end;
    }
#endif
    for (; i < end; ++i) {
      const int row = rows[i];
      const int repeat = row == last;
      const int goes_down = row > last;
      const int merge = repeat | (goes_down == down);
      size -= static_cast<std::size_t>(merge);
      kept[size++] = row;
      down = repeat ? down : goes_down;
      last = row;
    }
    // Off the column the last vertex never takes a row.
    vertices.back().setY(kept[0]);
    for (std::size_t k = 1; k < size; ++k) vertices.emplace_back(x, kept[k]);
  }
  previous_x_ = x;
  previous_y_ = rows[n - 1];
}

void PolylineBuilder::add_cut(double x, double y) {
  if (!open_ && !column_open_) {
    // Starts a polyline: noted when its first vertex goes in.
    entry_cut_ = true;
    entry_cut_at_ = QPointF(x, y);
    add_vertex(to_pixel(x, y));
    return;
  }
  // Leaves the box: the polyline ends here.
  add_vertex(to_pixel(x, y));
  break_line();
  const std::size_t last = lines_.vertices.size() - 1;
  if (lines_.cuts.empty() || lines_.cuts.back().first != last) lines_.cuts.emplace_back(last, QPointF(x, y));
}

void PolylineBuilder::add_vertex(QPoint p) {
  if (reduction_ != kPixelColumns) {
    push(p, false);
    return;
  }
  if (column_open_ && p.x() == column_x_) {
    if (p.y() != column_.back()) column_.push_back(p.y());
    return;
  }
  flush_column(true);
  column_open_ = true;
  column_reduced_ = false;
  column_x_ = p.x();
  column_.assign(1, p.y());
}

void PolylineBuilder::flush_column(bool reduce) {
  if (!column_open_) return;
  column_open_ = false;
  const std::size_t n = column_.size();
  // A reduced column goes on to another one: its straight runs may merge.
  if (!reduce || n <= 4 || column_reduced_) {
    for (const int y : column_) push({column_x_, y}, reduce);
    return;
  }
  // The first and the last visit of each extreme; the first two and the
  // last two rows.
  std::size_t top = 0;
  std::size_t bottom = 0;
  std::size_t first_top = 0;
  std::size_t first_bottom = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (column_[i] < column_[first_top]) first_top = i;
    if (column_[i] > column_[first_bottom]) first_bottom = i;
    if (column_[i] <= column_[top]) top = i;
    if (column_[i] >= column_[bottom]) bottom = i;
  }
  std::size_t kept[] = {0, 1, first_top, top, first_bottom, bottom, n - 2, n - 1};
  std::sort(std::begin(kept), std::end(kept));
  for (const std::size_t i : kept) push({column_x_, column_[i]}, true);
}

void PolylineBuilder::push(QPoint p, bool merge_straight) {
  if (!open_) {
    if (entry_cut_) lines_.cuts.emplace_back(lines_.vertices.size(), entry_cut_at_);
    entry_cut_ = false;
    lines_.starts.push_back(lines_.vertices.size());
    lines_.vertices.push_back(p);
    open_ = true;
    return;
  }
  if (p == lines_.vertices.back()) return;
  const std::size_t n = lines_.vertices.size();
  if ((merge_straight || reduction_ == kStraightRuns) && n - lines_.starts.back() >= 2) {
    const QPoint a = lines_.vertices[n - 2];
    const QPoint b = lines_.vertices[n - 1];
    if (a.x() == b.x() && b.x() == p.x() && (b.y() > a.y()) == (p.y() > b.y()) &&
        (reduction_ == kStraightRuns || (in_straight_box(a) && in_straight_box(b) && in_straight_box(p)))) {
      lines_.vertices.back() = p;
      return;
    }
  }
  lines_.vertices.push_back(p);
}

void PolylineBuilder::break_line() {
  flush_column(false);
  open_ = false;
}

ColumnFeeder::ColumnFeeder(const LinearPixelMap& x, const LinearPixelMap& y, bool ascending)
    : x_(x), y_(y), ascending_(ascending) {
  has_bands_ = x.band_within(kPixelLimit, &x_low_, &x_high_) && y.band_within(kPixelLimit, &y_low_, &y_high_);
}

void ColumnFeeder::use_blocks(const ValueBlocks& blocks, std::size_t first) {
  blocks_ = blocks.blocks().data();
  block_count_ = blocks.blocks().size();
  first_ = first;
}

void ColumnFeeder::feed(PolylineBuilder& builder, const SChartXYPoint* points, std::size_t n,
                        const Convert& convert) const {
  // Points are converted one by one until a column proves long; the rest
  // of that column is then found by comparing values, and so is each
  // column after a long one from its first point. Feeding the kept points
  // of a column's rest after its converted ones gives the builder's
  // reduction of the whole column.
  constexpr std::size_t kLongColumn = 8;
  std::size_t threshold = kLongColumn;
  std::size_t expected = 0;
  double column = 0;
  std::size_t run = 0;
  std::size_t i = 0;
  const bool reduces_columns = builder.reduction() == PolylineBuilder::kPixelColumns;
  while (i < n) {
    const SChartXYPoint& p = points[i];
    if (!has_bands_ || !inside(p)) {
      const QPointF pixel = convert(i);
      builder.add(pixel.x(), pixel.y());
      run = 0;
      ++i;
      continue;
    }
    const double x = x_.exact_pixel(p.X);
    if (reduces_columns && run == 0 && expected <= kShortColumn) {
      // After short columns, the next is most likely short too: reduced
      // from its converted rows.
      expected = add_short_column(builder, x, points, i, n, expected);
      i += expected;
      continue;
    }
    run = run > 0 && x == column ? run + 1 : 1;
    column = x;
    if (run < threshold) {
      builder.add(x, y_.exact_pixel(p.Y));
      ++i;
      continue;
    }
    const bool straight_runs = builder.reduction() == PolylineBuilder::kStraightRuns;
    Column values;
    std::size_t end = keys_end(points, i, n, x, expected);
    // A column that turns within its first values, on a line that keeps its
    // straight runs, keeps every row: it is converted without a look over
    // its values first, up to the first value outside the band.
    const bool turns_early = straight_runs && turns_within(points, i, end, kLongColumn);
    const bool by_blocks = !turns_early && ascending_ && !straight_runs && block_values(points, i, end, &values);
    if (!turns_early && !by_blocks) end = values_end(points, i, end, &values);
    if (turns_early || (straight_runs && values.shape == kTurning)) {
      // Every row counts: converted a chunk at a time.
      constexpr std::size_t kChunk = 256;
      int rows[kChunk];
      const std::size_t begin = i;
      while (i < end) {
        const std::size_t most = std::min(kChunk, end - i);
        std::size_t m = band_pixels(y_, points + i, &SChartXYPoint::Y, most, y_low_, y_high_, rows);
        if (m == 0 && i == begin) rows[m++] = static_cast<int>(y_.exact_pixel(points[i].Y));
        if (m == 0) break;
        builder.add_column(static_cast<int>(x), rows, m);
        i += m;
        if (m < most) break;
      }
      threshold = i - begin + run > kLongColumn ? 1 : kLongColumn;
      expected = i - begin;
      run = 0;
      continue;
    }
    threshold = end - i + run > kLongColumn ? 1 : kLongColumn;
    expected = end - i;
    run = 0;
    // Whole: a short column, or one after which the line ends or breaks
    // (the builder keeps it whole).
    if (end - i <= 4 || end == n || !inside(points[end])) {
      for (; i < end; ++i) builder.add(x, y_.exact_pixel(points[i].Y));
      continue;
    }
    if (straight_runs) {
      // Values that only rise or only fall run straight from the first to the last.
      builder.add(x, y_.exact_pixel(points[i].Y));
      builder.add(x, y_.exact_pixel(points[end - 1].Y));
    } else {
      add_kept(builder, x, points, i, end, values);
    }
    i = end;
  }
}

std::size_t ColumnFeeder::add_short_column(PolylineBuilder& builder, double x, const SChartXYPoint* points,
                                           std::size_t begin, std::size_t n, std::size_t expected) const {
  // The column's points: with ascending keys found by comparing keys, else
  // by converting them; up to the first value outside the band.
  std::size_t end = begin + 1;
  if (ascending_) {
    end = keys_end(points, begin, n, x, expected);
  } else {
    while (end < n && inside(points[end]) && x_.exact_pixel(points[end].X) == x) ++end;
  }
  // Their rows with repeats in a row taken as one, as the builder collects
  // them: the first four, the last two, and the last visits of the lowest
  // and the highest. Converted a chunk at a time and gathered without
  // branching on the rows, so that the conversions overlap.
  constexpr std::size_t kChunk = 64;
  int chunk_rows[kChunk];
  int first[5] = {};  // the fifth takes every later row
  int before_last = 0;
  int last = 0;
  int lowest = 0;
  int highest = 0;
  std::size_t lowest_at = 0;
  std::size_t highest_at = 0;
  std::size_t lowest_first_at = 0;
  std::size_t highest_first_at = 0;
  std::size_t rows = 0;
  std::size_t i = begin;
  while (i < end) {
    const std::size_t most = std::min(kChunk, end - i);
    const std::size_t m = band_pixels(y_, points + i, &SChartXYPoint::Y, most, y_low_, y_high_, chunk_rows);
    std::size_t k = 0;
    if (rows == 0 && m > 0) {
      first[0] = before_last = last = lowest = highest = chunk_rows[0];
      rows = 1;
      k = 1;
    }
    for (; k < m; ++k) {
      const int row = chunk_rows[k];
      const bool fresh = row != last;
      rows += fresh ? 1 : 0;
      const std::size_t at = rows - 1;
      first[std::min<std::size_t>(at, 4)] = row;
      before_last = fresh ? last : before_last;
      last = row;
      lowest_first_at = row < lowest ? at : lowest_first_at;
      lowest_at = row <= lowest ? at : lowest_at;
      lowest = std::min(lowest, row);
      highest_first_at = row > highest ? at : highest_first_at;
      highest_at = row >= highest ? at : highest_at;
      highest = std::max(highest, row);
    }
    i += m;
    if (m < most) break;
  }
  end = std::max(i, begin + 1);  // the first point lies in the band
  if (end == n || !inside(points[end])) {
    // The line ends or breaks after it: the builder keeps it whole.
    for (i = begin; i < end; ++i) builder.add(x, y_.exact_pixel(points[i].Y));
  } else if (rows <= 4) {
    builder.add_reduced_column(static_cast<int>(x), first, rows);
  } else {
    // The first and last visits of the extremes and the ends in their
    // order; an index kept twice gives one row.
    std::pair<std::size_t, int> kept[] = {{0, first[0]},
                                          {1, first[1]},
                                          {lowest_first_at, lowest},
                                          {lowest_at, lowest},
                                          {highest_first_at, highest},
                                          {highest_at, highest},
                                          {rows - 2, before_last},
                                          {rows - 1, last}};
    std::sort(std::begin(kept), std::end(kept));
    int kept_rows[std::size(kept)];
    std::size_t m = 0;
    std::size_t previous = static_cast<std::size_t>(-1);
    for (const auto& [index, row] : kept) {
      if (index == previous) continue;
      previous = index;
      kept_rows[m++] = row;
    }
    builder.add_reduced_column(static_cast<int>(x), kept_rows, m);
  }
  return end - begin;
}

std::size_t ColumnFeeder::keys_end(const SChartXYPoint* points, std::size_t begin, std::size_t n, double column,
                                   std::size_t expected) const {
  const LinearPixelMap::ValueSpan keys = x_.values_at(column);
  const auto on_column = [&](double x) {
    return keys.surely_on(x) || (!keys.surely_off(x) && x >= x_low_ && x <= x_high_ && x_.exact_pixel(x) == column);
  };
  std::size_t end = begin + 1;
  if (ascending_) {
    // To the first key surely past the column: stepping on from a little
    // before where the last column's length puts it, else galloping and
    // bisecting. Keys near the column's edge are converted.
    const double past = keys.high + keys.margin;
    const auto before_past = [past](const SChartXYPoint& q) { return q.X <= past; };
    constexpr std::size_t kSteps = 4;
    const std::size_t near = begin + std::max(expected, kSteps) - kSteps;
    if (near > begin && near < n && before_past(points[near])) {
      end = near + 1;
      while (end < n && end < near + 2 * kSteps && before_past(points[end])) ++end;
    }
    if (end == begin + 1 || (end < n && before_past(points[end]))) {
      std::size_t inside = end - 1;
      std::size_t step = 1;
      while (inside + step < n && before_past(points[inside + step])) {
        inside += step;
        step *= 2;
      }
      end = static_cast<std::size_t>(
          std::partition_point(points + inside + 1, points + std::min(inside + step, n), before_past) - points);
    }
    while (end > begin + 1 && !keys.surely_on(points[end - 1].X) && !on_column(points[end - 1].X)) --end;
  } else {
    while (end < n && on_column(points[end].X)) ++end;
  }
  return end;
}

std::size_t ColumnFeeder::values_end(const SChartXYPoint* points, std::size_t begin, std::size_t end,
                                     Column* values) const {
  // Two of everything, so that neighbouring points do not wait for each
  // other; the band is checked on the extremes (and NaN, which they pass
  // over, on its own).
  double low[2] = {points[begin].Y, points[begin].Y};
  double high[2] = {low[0], low[0]};
  bool nan = false;
  bool rises = false;
  bool falls = false;
  double previous = low[0];
  std::size_t i = begin + 1;
  for (; i + 1 < end; i += 2) {
    const double a = points[i].Y;
    const double b = points[i + 1].Y;
    nan |= std::isnan(a) | std::isnan(b);
    low[0] = std::min(low[0], a);
    low[1] = std::min(low[1], b);
    high[0] = std::max(high[0], a);
    high[1] = std::max(high[1], b);
    rises |= (a > previous) | (b > a);
    falls |= (a < previous) | (b < a);
    previous = b;
  }
  if (i < end) {
    const double a = points[i].Y;
    nan |= std::isnan(a);
    low[0] = std::min(low[0], a);
    high[0] = std::max(high[0], a);
    rises |= a > previous;
    falls |= a < previous;
  }
  const bool in_band = !nan && std::min(low[0], low[1]) >= y_low_ && std::max(high[0], high[1]) <= y_high_;
  if (!in_band) {
    // Ends before the first value outside the band (or NaN).
    std::size_t last = begin + 1;
    while (points[last].Y >= y_low_ && points[last].Y <= y_high_) ++last;
    return values_end(points, begin, last, values);
  }
  values->lowest = std::min(low[0], low[1]);
  values->highest = std::max(high[0], high[1]);
  values->shape = rises && falls ? kTurning : falls ? kFalling : kRising;
  return end;
}

bool ColumnFeeder::block_values(const SChartXYPoint* points, std::size_t begin, std::size_t end, Column* values) const {
  if (blocks_ == nullptr) return false;
  ValueBlocks::Sweep sweep(points[begin].Y);
  for (std::size_t i = begin; i < end;) {
    const ValueBlocks::Block* block = i + ValueBlocks::kSize <= end ? block_at(i) : nullptr;
    if (block != nullptr) {
      sweep.take(*block);
      i += ValueBlocks::kSize;
    } else {
      sweep.take(points[i].Y);
      ++i;
    }
  }
  if (sweep.nan || !(sweep.low >= y_low_ && sweep.high <= y_high_)) return false;
  values->lowest = sweep.low;
  values->highest = sweep.high;
  values->shape = sweep.rises && sweep.falls ? kUnknown : sweep.falls ? kFalling : kRising;
  return true;
}

template <class Holds, class MayHold>
std::size_t ColumnFeeder::first_holding(const SChartXYPoint* points, std::size_t begin, std::size_t end, Holds holds,
                                        MayHold may_hold) const {
  for (std::size_t i = begin; i < end;) {
    const ValueBlocks::Block* block = i + ValueBlocks::kSize <= end ? block_at(i) : nullptr;
    if (block != nullptr && !may_hold(*block)) {
      i += ValueBlocks::kSize;
    } else if (holds(points[i].Y)) {
      return i;
    } else {
      ++i;
    }
  }
  return end;
}

template <class Holds, class MayHold>
std::size_t ColumnFeeder::last_holding(const SChartXYPoint* points, std::size_t begin, std::size_t end, Holds holds,
                                       MayHold may_hold) const {
  for (std::size_t i = end; i > begin;) {
    const ValueBlocks::Block* block = i >= begin + ValueBlocks::kSize ? block_before(i) : nullptr;
    if (block != nullptr && !may_hold(*block)) {
      i -= ValueBlocks::kSize;
    } else if (holds(points[--i].Y)) {
      return i;
    }
  }
  return end;
}

void ColumnFeeder::add_kept(PolylineBuilder& builder, double column, const SChartXYPoint* points, std::size_t begin,
                            std::size_t end, const Column& values) const {
  const double lowest_pixel = y_.exact_pixel(values.lowest);
  const double highest_pixel = y_.exact_pixel(values.highest);
  if (lowest_pixel == highest_pixel) {
    builder.add(column, lowest_pixel);
    return;
  }
  const double first_pixel = y_.exact_pixel(points[begin].Y);
  const double last_pixel = y_.exact_pixel(points[end - 1].Y);
  // Whether a value of the column lies on a pixel: compared with the
  // pixel's values, converted only near their edges.
  const LinearPixelMap::ValueSpan first_span = y_.values_at(first_pixel);
  const LinearPixelMap::ValueSpan last_span = y_.values_at(last_pixel);
  const auto on = [this](double pixel, const LinearPixelMap::ValueSpan& span) {
    // Asked for every point of a long column: kept inline whatever the
    // size of the function around it.
    return [ this, pixel, span ](double y) __attribute__((always_inline)) {
      return span.surely_on(y) || (!span.surely_off(y) && y_.exact_pixel(y) == pixel);
    };
  };
  const auto on_first = on(first_pixel, first_span);
  const auto on_last = on(last_pixel, last_span);
  const auto on_lowest = on(lowest_pixel, y_.values_at(lowest_pixel));
  const auto on_highest = on(highest_pixel, y_.values_at(highest_pixel));
  const auto last_where = [&](auto holds) {
    std::size_t i = end - 1;
    while (!holds(points[i].Y)) --i;
    return i;
  };
  // The first point off the first pixel, the last point off the last
  // pixel, and the first and the last points on the lowest and on the
  // highest pixel.
  // Where the values only rise (or only fall), each pixel is visited in one
  // stretch: the lowest first and the highest last (or the other way
  // round), and the stretches' ends are found by bisection.
  std::size_t second = 0;
  std::size_t before_last = 0;
  std::size_t first_lowest = 0;
  std::size_t first_highest = 0;
  std::size_t last_lowest = 0;
  std::size_t last_highest = 0;
  if (values.shape == kUnknown) {
    // From the blocks: one whose values lie surely on a pixel has no point
    // off it, and one whose lowest (highest) value is not on the lowest
    // (highest) pixel has no point on it.
    const auto surely_on = [](const LinearPixelMap::ValueSpan& span) {
      return
          [span](const ValueBlocks::Block& block) { return span.surely_on(block.low) && span.surely_on(block.high); };
    };
    const auto off_first = [&](double y) { return !on_first(y); };
    const auto off_last = [&](double y) { return !on_last(y); };
    const auto all_on_first = surely_on(first_span);
    const auto all_on_last = surely_on(last_span);
    second = first_holding(points, begin + 1, end, off_first,
                           [&](const ValueBlocks::Block& block) { return !all_on_first(block); });
    before_last = last_holding(points, begin, end, off_last,
                               [&](const ValueBlocks::Block& block) { return !all_on_last(block); });
    last_lowest = last_holding(points, begin, end, on_lowest,
                               [&](const ValueBlocks::Block& block) { return on_lowest(block.low); });
    last_highest = last_holding(points, begin, end, on_highest,
                                [&](const ValueBlocks::Block& block) { return on_highest(block.high); });
    first_lowest = first_holding(points, begin, end, on_lowest,
                                 [&](const ValueBlocks::Block& block) { return on_lowest(block.low); });
    first_highest = first_holding(points, begin, end, on_highest,
                                  [&](const ValueBlocks::Block& block) { return on_highest(block.high); });
  } else if (values.shape == kTurning) {
    second = begin + 1;
    while (on_first(points[second].Y)) ++second;
    before_last = last_where([&](double y) { return !on_last(y); });
    // Both extremes in one pass from the end.
    constexpr std::size_t kNotYet = static_cast<std::size_t>(-1);
    last_lowest = kNotYet;
    last_highest = kNotYet;
    for (std::size_t i = end; (last_lowest == kNotYet || last_highest == kNotYet) && i-- > begin;) {
      const double y = points[i].Y;
      if (last_lowest == kNotYet && on_lowest(y)) last_lowest = i;
      if (last_highest == kNotYet && on_highest(y)) last_highest = i;
    }
    first_lowest = kNotYet;
    first_highest = kNotYet;
    for (std::size_t i = begin; first_lowest == kNotYet || first_highest == kNotYet; ++i) {
      const double y = points[i].Y;
      if (first_lowest == kNotYet && on_lowest(y)) first_lowest = i;
      if (first_highest == kNotYet && on_highest(y)) first_highest = i;
    }
  } else {
    const auto first_where = [&](auto holds) {
      return static_cast<std::size_t>(
          std::partition_point(points + begin, points + end, [&](const SChartXYPoint& q) { return !holds(q.Y); }) -
          points);
    };
    second = first_where([&](double y) { return !on_first(y); });
    before_last = first_where(on_last) - 1;
    last_lowest = values.shape == kRising ? begin : end - 1;
    last_highest = values.shape == kRising ? end - 1 : begin;
    first_lowest = last_lowest;
    first_highest = last_highest;
  }
  // Their pixels, where not known yet, are converted once they are in order.
  constexpr double kNotConverted = std::numeric_limits<double>::quiet_NaN();
  std::pair<std::size_t, double> kept[] = {{begin, first_pixel},           {second, kNotConverted},
                                           {first_lowest, lowest_pixel},   {last_lowest, lowest_pixel},
                                           {first_highest, highest_pixel}, {last_highest, highest_pixel},
                                           {before_last, kNotConverted},   {end - 1, last_pixel}};
  std::sort(std::begin(kept), std::end(kept), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t previous = static_cast<std::size_t>(-1);
  for (const auto& [index, pixel] : kept) {
    if (index == previous) continue;
    previous = index;
    builder.add(column, std::isnan(pixel) ? y_.exact_pixel(points[index].Y) : pixel);
  }
}

Dasher::Dasher(std::vector<double> pattern) : pattern_(std::move(pattern)) {
  double period = 0;
  for (const double length : pattern_) period += length;
  if (!(period > 0) || pattern_.size() % 2 != 0) pattern_.clear();
  period_ = pattern_.empty() ? 0 : period;
  inverse_period_ = pattern_.empty() ? 0 : 1 / period;
  restart();
}

void Dasher::restart() {
  index_ = 0;
  left_ = pattern_.empty() ? 0 : pattern_[0];
  left_out_.reset();
}

class Dasher::Batcher {
 public:
  explicit Batcher(const DashBatch& batch) : batch_(batch) { held_.reserve(kBatch + 64); }

  void give(QPointF from, QPointF to) {
    if (!held_.empty() && apart(held_.back(), from)) apart_at_ = held_.size();
    held_.emplace_back(from, to);
    if (held_.size() >= kBatch) pass_on();
  }
  void finish() {
    if (!held_.empty()) pass(held_.size());
  }

 private:
  // Hands out what may go: up to the last dash that starts apart, or all
  // but the last dash once too many are held.
  void pass_on() {
    if (apart_at_ > 0) {
      pass(apart_at_);
    } else if (held_.size() >= kMostHeld) {
      batch_(held_.data(), held_.size());
      held_.erase(held_.begin(), held_.end() - 1);
    }
  }
  static bool apart(const QLineF& before, QPointF start) { return starts_apart(before, start); }
  void pass(std::size_t end) {
    batch_(held_.data(), end);
    held_.erase(held_.begin(), held_.begin() + static_cast<long>(end));
    apart_at_ = 0;  // it was the last place apart
  }

  const DashBatch& batch_;
  std::vector<QLineF> held_;
  // The first dash of the held ones that starts apart from the dash before
  // it, the last such; 0 for none.
  std::size_t apart_at_ = 0;
};

std::vector<QLineF> Dasher::dashes(const Polylines& lines) { return dashes(lines, nullptr); }

std::vector<QLineF> Dasher::dashes(const Polylines& lines, DashCoverage* coverage) {
  std::vector<QLineF> out;
  dashes(lines, coverage, [&out](const QLineF* batch, std::size_t n) { out.insert(out.end(), batch, batch + n); });
  return out;
}

void Dasher::dashes(const Polylines& lines, DashCoverage* coverage, const DashBatch& batch) {
  if (pattern_.empty()) return;
  last_given_.reset();
  Batcher out(batch);
  const auto walk_all = [&](auto* known) {
    for (std::size_t k = 0; k < lines.count(); ++k) {
      if (lines.has_cut(k)) {
        const std::vector<QPointF> exact = lines.exact(k);
        walk_polyline(exact.data(), exact.size(), out, known);
      } else {
        walk_polyline(lines.vertices.data() + lines.begin_of(k), lines.end_of(k) - lines.begin_of(k), out, known);
      }
    }
  };
  if (auto* columns = dynamic_cast<ColumnCoverage*>(coverage)) {
    walk_all(columns);
  } else {
    walk_all(coverage);
  }
  out.finish();
}

// Both asked for nearly every segment of a noisy line.
inline bool Dasher::vertical_in_box(QPointF a, QPointF b) const {
  if (!box_) return true;
  return a.x() >= box_->left() && a.x() <= box_->right() && std::min(a.y(), b.y()) >= box_->top() &&
         std::max(a.y(), b.y()) <= box_->bottom();
}

inline bool Dasher::part_in_box(QPointF a, QPointF b, double* from, double* to) const {
  *from = 0;
  *to = 1;
  if (!box_ || (a.x() == b.x() && vertical_in_box(a, b))) return true;
  return clip_to_box(a.x(), a.y(), b.x() - a.x(), b.y() - a.y(), box_->left(), box_->top(), box_->right(),
                     box_->bottom(), from, to);
}

template <class Vertex, class Coverage>
void Dasher::walk_polyline(const Vertex* vertices, std::size_t n, Batcher& out, Coverage* coverage) {
  // Whether segment i runs down a column within the box and adds no pixel:
  // a covered segment that meets another at a vertex of the same column
  // leaves out the pieces at that vertex too, so a noisy column's dashes
  // cost a sum of its lengths.
  // Coverage only grows: a span found covered stays covered, and most
  // segments of a noisy column fall within the last one found.
  double span_x = std::numeric_limits<double>::quiet_NaN();
  std::pair<double, double> span;
  const auto covered_down_column = [&](std::size_t i) {
    const QPointF a = vertices[i];
    const QPointF b = vertices[i + 1];
    if (a.x() != b.x() || a.y() == b.y() || !vertical_in_box(a, b)) return false;
    const double low = std::min(a.y(), b.y());
    const double high = std::max(a.y(), b.y());
    if (a.x() == span_x && low >= span.first && high <= span.second) return true;
    if (!coverage->covers_dash(a.x(), a.y(), b.y())) return false;
    span_x = a.x();
    span = coverage->covered_span(a.x(), low);
    return true;
  };
  // covered[k]: whether segment i - kReach + k is covered, known kReach
  // ahead. The pieces at a vertex are left out where kReach covered
  // segments down the column lie on either side of it: the raster engine
  // places the pieces drawn next to those as it would after the whole walk.
  constexpr std::size_t kReach = 3;
  constexpr std::size_t kWindow = 2 * kReach + 1;
  const auto covered_at = [&](std::size_t i) { return coverage != nullptr && i + 1 < n && covered_down_column(i); };
  bool covered[kWindow] = {};
  for (std::size_t k = kReach; k < kWindow; ++k) covered[k] = covered_at(k - kReach);
  const auto all_covered = [&covered](std::size_t from, std::size_t to) {
    return std::all_of(covered + from, covered + to, [](bool c) { return c; });
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const QPointF a = vertices[i];
    const QPointF b = vertices[i + 1];
    if (covered[kReach] && all_covered(0, kWindow)) {
      // Deep in a run of covered segments nothing is given: the pattern
      // moves on over the run while the segment kReach ahead lies within
      // the covered span too.
      const double x = span_x;
      const double top = box_ ? std::max(span.first, box_->top()) : span.first;
      const double bottom = box_ ? std::min(span.second, box_->bottom()) : span.second;
      const auto within = [&](std::size_t k) {
        const double y0 = vertices[k].y();
        const double y1 = vertices[k + 1].y();
        return vertices[k].x() == x && vertices[k + 1].x() == x && y0 != y1 && std::min(y0, y1) >= top &&
               std::max(y0, y1) <= bottom;
      };
      const bool x_in_box = !box_ || (x >= box_->left() && x <= box_->right());
      const auto length_of = [&](std::size_t k) {
        return std::abs(static_cast<double>(vertices[k + 1].y()) - vertices[k].y());
      };
      // The lengths are whole pixels: their sum is exact, and the pattern
      // moves over all but the last few segments at once.
      const std::size_t first = i;
      double run = 0;
      if constexpr (std::is_same_v<Vertex, QPoint>) {
        // The same with whole pixels as ints: the span's rows, and a sum
        // that waits on no floating-point add.
        constexpr double kLowest = std::numeric_limits<int>::min();
        constexpr double kHighest = std::numeric_limits<int>::max();
        const bool has_rows = x_in_box && std::ceil(top) <= std::floor(bottom);
        const int column = has_rows ? static_cast<int>(x) : 0;
        const int top_row = has_rows ? static_cast<int>(std::clamp(std::ceil(top), kLowest, kHighest)) : 0;
        const int bottom_row = has_rows ? static_cast<int>(std::clamp(std::floor(bottom), kLowest, kHighest)) : 0;
        std::int64_t rows = 0;
        for (;; ++i) {
          rows += std::abs(vertices[i + 1].y() - vertices[i].y());
          if (!has_rows || i + kReach + 2 >= n) break;
          const QPoint p = vertices[i + kReach + 1];
          const QPoint q = vertices[i + kReach + 2];
          if (p.x() != column || q.x() != column || p.y() == q.y() || std::min(p.y(), q.y()) < top_row ||
              std::max(p.y(), q.y()) > bottom_row) {
            break;
          }
        }
        run = static_cast<double>(rows);
      } else {
        for (;; ++i) {
          run += length_of(i);
          if (!x_in_box || i + kReach + 2 >= n || !within(i + kReach + 1)) break;
        }
      }
      constexpr std::size_t kTail = 4;
      const std::size_t tail = i + 1 - first > kTail ? i + 1 - kTail : first;
      double tail_length = 0;
      for (std::size_t k = tail; k <= i; ++k) tail_length += length_of(k);
      advance(run - tail_length);
      // The last few one by one: the last segment with an "on" piece, and
      // where the pattern stood at its end.
      std::size_t on_at = n;
      std::size_t on_index = 0;
      double on_left = 0;
      for (std::size_t k = tail; k <= i; ++k) {
        const double length = length_of(k);
        const bool has_on = index_ % 2 == 0 || length > left_;
        advance(length);
        if (has_on) {
          on_at = k;
          on_index = index_;
          on_left = left_;
        }
      }
      if (on_at != n) {
        const QPointF on_a = vertices[on_at];
        const QPointF on_b = vertices[on_at + 1];
        leave_out_last(on_a, on_b, length_of(on_at), on_index, on_left, 0, false);
      }
    } else if (covered[kReach]) {
      const bool at_start = !all_covered(0, kWindow - 1);
      const bool at_end = !all_covered(1, kWindow);
      give_ends_down_column(a.x(), a.y(), b.y(), at_start, at_end, out);
    } else {
      double from = 0;
      double to = 1;
      if (!part_in_box(a, b, &from, &to)) {
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        advance(length);
        leave_out_last(a, b, length, index_, left_, 0, false);
      } else if (coverage != nullptr && a.x() == b.x()) {
        walk_down_column(a, b, from, to, out, *coverage);
      } else {
        walk(a, b, from, to, [&](double start, double end, double length, bool) {
          const QPointF p = along(a, b, start, length);
          const QPointF q = along(a, b, end, length);
          give(out, p.x(), p.y(), q.x(), q.y());
        });
      }
    }
    std::copy(covered + 1, covered + kWindow, covered);
    covered[kWindow - 1] = covered_at(i + kReach + 1);
  }
}

template <class Coverage>
void Dasher::walk_down_column(QPointF a, QPointF b, double from, double to, Batcher& out, Coverage& coverage) {
  const double low = std::min(a.y(), b.y());
  const double high = std::max(a.y(), b.y());
  if (coverage.covers_dash(a.x(), a.y(), b.y())) {
    give_ends_down_column(a.x(), a.y(), b.y(), true, true, out);
    return;
  }
  // Pieces within the covered span around its middle need not ask:
  // coverage only grows. Down the column a piece lies within a hair of
  // a.y() + (start .. end) in the segment's direction: most are found in
  // the span without being placed. Asked for once a segment has an inner
  // piece (a short one has none).
  std::optional<std::pair<double, double>> span;
  const double direction = b.y() > a.y() ? 1 : -1;
  constexpr double kHair = 1e-6;
  walk(a, b, from, to, [&](double start, double end, double length, bool at_an_end) {
    if (!at_an_end) {
      if (!span) span = coverage.covered_span(a.x(), (low + high) / 2);
      const double near_low = a.y() + direction * (direction > 0 ? start : end);
      const double near_high = a.y() + direction * (direction > 0 ? end : start);
      if (near_low - kHair >= span->first && near_high + kHair <= span->second) {
        leave_out(a, b, start, end, length);
        return;
      }
    }
    const QPointF p = along(a, b, start, length);
    const QPointF q = along(a, b, end, length);
    if (!at_an_end && coverage.covers_dash(p.x(), p.y(), q.y())) {
      leave_out(a, b, start, end, length);
      return;
    }
    give(out, p.x(), p.y(), q.x(), q.y(), &coverage);
  });
}

void Dasher::give_ends_down_column(double x, double from_y, double to_y, bool at_start, bool at_end, Batcher& out) {
  // Every inner piece is covered, and so are these: they change no pixel
  // and only place the raster engine's next piece, so the coverage stays.
  const QPointF a(x, from_y);
  const QPointF b(x, to_y);
  const double length = std::abs(b.y() - a.y());
  const bool on_at_start = index_ % 2 == 0;
  const bool first_given = at_start && on_at_start;
  if (first_given) {
    const QPointF end = a + (b - a) * (std::min(left_, length) / length);
    give(out, a.x(), a.y(), end.x(), end.y());
  }
  advance(length);
  double on = 0;  // how far the piece that reaches b started before it
  if (index_ % 2 == 0) {
    on = pattern_[index_] - left_;
  } else if (left_ == pattern_[index_]) {
    on = pattern_[index_ - 1];
  }
  if (!at_end || !(on > 0 && !(on_at_start && on >= length))) {
    leave_out_last(a, b, length, index_, left_, 0, first_given);
    return;
  }
  leave_out_last(a, b, length, index_, left_, 1, first_given);
  const QPointF start = a + (b - a) * ((length - std::min(on, length)) / length);
  give(out, start.x(), start.y(), b.x(), b.y());
}

template <class Piece>
void Dasher::walk(QPointF a, QPointF b, double from, double to, Piece&& piece) {
  // Most segments of a noisy line run down a column.
  const double length = a.x() == b.x() ? std::abs(b.y() - a.y()) : std::hypot(b.x() - a.x(), b.y() - a.y());
  const double shown_from = from * length;
  const double shown_to = to * length;
  double done = 0;
  // Far before the box: to the pattern's start, then over whole periods,
  // stopping a period short so that the piece reaching into the box is
  // walked as walking from the segment's start places it.
  if (shown_from - left_ > 3 * period_) {
    do {
      done += left_;
      next_entry();
    } while (index_ != 0);
    const double periods = std::floor((shown_from - done) / period_) - 1;
    if (periods > 0) done += periods * period_;
  }
  // An entry of the pattern that ends within a hair of b ends on b, and
  // one with a hair left is done: the rounding the pattern gathered on the
  // way differs from one walk of a path to another (with its straight runs
  // merged, or drawn in parts), and a hair short of a whole pixel the
  // raster engine ends a piece on the pixel before.
  constexpr double kHair = 1e-9;
  while (done < shown_to) {
    if (left_ <= kHair) {
      next_entry();
      continue;
    }
    const bool to_end = left_ >= length - done - kHair;
    const double step = to_end ? length - done : left_;
    const double end = to_end ? length : done + step;
    if (index_ % 2 == 0 && step > 0) {
      if (end >= shown_from) {
        piece(done, end, length, done == 0 || to_end);
      } else {
        leave_out(a, b, done, end, length);
      }
    }
    done = end;
    left_ -= step;
    if (left_ <= kHair) next_entry();
  }
  if (done < length) {
    advance(length - done);
    // The pieces past the box.
    const double given_to = done;
    const std::optional<LeftOut> before = left_out_;
    leave_out_last(a, b, length, index_, left_, 0, false);
    if (left_out_ && left_out_->start < given_to) left_out_ = before;
  }
}

template <class Coverage>
void Dasher::give(Batcher& out, double from_x, double from_y, double to_x, double to_y, Coverage* coverage) {
  const QPointF from(from_x, from_y);
  const QPointF to(to_x, to_y);
  if (left_out_) {
    const LeftOut& piece = *left_out_;
    last_given_.emplace(along(piece.a, piece.b, piece.start, piece.length),
                        along(piece.a, piece.b, piece.end, piece.length));
    out.give(last_given_->p1(), last_given_->p2());
    left_out_.reset();
  }
  if (coverage != nullptr) {
    // The batcher starts a new stroke only at a dash that starts apart.
    const bool goes_on = last_given_ && !starts_apart(*last_given_, from);
    coverage->given_after(goes_on ? &*last_given_ : nullptr, from.x(), from.y(), to.y());
  }
  out.give(from, to);
  last_given_.emplace(from, to);
}

void Dasher::leave_out_last(QPointF a, QPointF b, double length, std::size_t index, double left, int skip,
                            bool first_given) {
  // Back from b over the entries of the pattern.
  double at = length;
  double taken = pattern_[index] - left;
  for (int found = 0;;) {
    const double start = at - taken;
    if (index % 2 == 0 && taken > 0 && at > 0) {
      if (found == skip) {
        if (!(first_given && start <= 0)) leave_out(a, b, std::max(start, 0.0), at, length);
        return;
      }
      ++found;
    }
    if (start <= 0) return;
    at = start;
    index = index == 0 ? pattern_.size() - 1 : index - 1;
    taken = pattern_[index];
  }
}

double Dasher::remainder_of_periods(double length) const {
  // fmod's exact result, from the quotient: with the right quotient,
  // length - quotient * period is representable, so the fused product
  // gives it exactly. The quotient's first guess, by the inverse, is off
  // by one at most.
  double quotient = std::floor(length * inverse_period_);
  if (!(quotient < 0x1p50)) return std::fmod(length, period_);
  double rest = std::fma(-quotient, period_, length);
  if (rest < 0) {
    quotient -= 1;
    rest = std::fma(-quotient, period_, length);
  } else if (rest >= period_) {
    quotient += 1;
    rest = std::fma(-quotient, period_, length);
  }
  return rest;
}

void Dasher::advance(double length) {
  if (length < left_) {
    left_ -= length;
    return;
  }
  double rest = length - left_;
  next_entry();
  if (rest >= period_) rest = remainder_of_periods(rest);
  while (rest >= left_) {
    rest -= left_;
    next_entry();
  }
  left_ -= rest;
}

}  // namespace movaris::chart
