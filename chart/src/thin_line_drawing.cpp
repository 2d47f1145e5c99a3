#include "movaris/chart/thin_line_drawing.h"

#include <QPen>
#include <QPoint>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace movaris::chart {

namespace {

// The rows a cut leaves to the stroke at each end of a segment: enough for
// the stroke to treat the end as it treats it in the whole segment (it
// may move the first row of a segment by one, after a turn by two).
constexpr int kStub = 2;
// Vertical segments at least this long are cut.
constexpr int kShortestCut = 8;

class ThinLine {
 public:
  ThinLine(QPainter& painter, QImage& image, const QRect& clip)
      : painter_(painter),
        device_(image.rect()),
        clip_(clip & image.rect()),
        pixels_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
        colour_(painter.pen().color().rgba()) {}
  ~ThinLine() { write_pending(); }

  void add(const QPoint* v, std::size_t n);

 private:
  // Rows low .. high of column x, both included, painted by the line.
  void fill(int x, int low, int high);
  void write_pending();
  void end_piece(bool at_cut);

  QPainter& painter_;
  QRect device_;
  QRect clip_;
  QRgb* pixels_;
  qsizetype stride_;
  QRgb colour_;
  // The polyline being collected for the stroke, and whether it starts at a cut.
  std::vector<QPoint> piece_;
  bool piece_from_cut_ = false;
  // Rows waiting to be written: consecutive fills down one column merge.
  bool pending_ = false;
  int pending_x_ = 0;
  int pending_low_ = 0;
  int pending_high_ = 0;
};

void ThinLine::add(const QPoint* v, std::size_t n) {
  bool cuts = false;
  // Not the first or the last segment (their caps), within the device (the
  // stroke cuts segments at its edges and forgets the last pixel). A closed
  // polyline is stroked without caps, from the direction of its last
  // segment: left whole.
  const auto cuttable = [&](std::size_t i) {
    const QPoint a = v[i];
    const QPoint b = v[i + 1];
    return i > 0 && i + 2 < n && a.x() == b.x() && std::abs(b.y() - a.y()) >= kShortestCut && device_.contains(a) &&
           device_.contains(b);
  };
  if (n >= 4 && v[0] != v[n - 1]) {
    for (std::size_t i = 1; i + 2 < n && !cuts; ++i) cuts = cuttable(i);
  }
  if (!cuts) {
    painter_.drawPolyline(v, static_cast<int>(n));
    return;
  }
  piece_.assign(1, v[0]);
  piece_from_cut_ = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (cuttable(i)) {
      const QPoint a = v[i];
      const QPoint b = v[i + 1];
      const int d = b.y() > a.y() ? 1 : -1;
      // Neither piece may end where it starts (the stroke would close it).
      QPoint end(a.x(), a.y() + kStub * d);
      if (end == piece_.front()) end.ry() += d;
      QPoint start(b.x(), b.y() - kStub * d);
      if (start == v[n - 1]) start.ry() -= d;
      piece_.push_back(end);
      end_piece(true);
      fill(a.x(), std::min(end.y(), start.y()), std::max(end.y(), start.y()));
      piece_.assign(1, start);
      piece_from_cut_ = true;
    }
    piece_.push_back(v[i + 1]);
  }
  end_piece(false);
}

void ThinLine::end_piece(bool at_cut) {
  const std::size_t n = piece_.size();
  if (piece_from_cut_ && at_cut && n == 3 && piece_[0].x() == piece_[1].x() && piece_[1].x() == piece_[2].x()) {
    // A turn or a pass between two cuts paints the rows between its ends.
    const auto [low, high] = std::minmax({piece_[0].y(), piece_[1].y(), piece_[2].y()});
    fill(piece_[0].x(), low, high);
    return;
  }
  painter_.drawPolyline(piece_.data(), static_cast<int>(n));
}

void ThinLine::fill(int x, int low, int high) {
  if (pending_ && x == pending_x_ && low <= pending_high_ + 1 && high >= pending_low_ - 1) {
    pending_low_ = std::min(pending_low_, low);
    pending_high_ = std::max(pending_high_, high);
    return;
  }
  write_pending();
  pending_ = true;
  pending_x_ = x;
  pending_low_ = low;
  pending_high_ = high;
}

void ThinLine::write_pending() {
  if (!pending_) return;
  pending_ = false;
  if (pending_x_ < clip_.left() || pending_x_ > clip_.right()) return;
  const int top = std::max(pending_low_, clip_.top());
  const int bottom = std::min(pending_high_, clip_.bottom());
  QRgb* pixel = pixels_ + static_cast<qsizetype>(top) * stride_ + pending_x_;
  for (int y = top; y <= bottom; ++y, pixel += stride_) *pixel = colour_;
}

}  // namespace

bool draws_thin_line(const QPainter& painter, const QImage& image) {
  const QPen& pen = painter.pen();
  const QImage::Format format = image.format();
  return pen.style() == Qt::SolidLine && pen.widthF() <= 1 && pen.brush().style() == Qt::SolidPattern &&
         pen.color().alpha() == 255 && !painter.testRenderHint(QPainter::Antialiasing) &&
         painter.deviceTransform().type() == QTransform::TxNone &&
         (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied);
}

void draw_thin_polylines(QPainter& painter, QImage& image, const QRect& clip, const Polylines& lines) {
  ThinLine line(painter, image, clip);
  for (std::size_t k = 0; k < lines.count(); ++k) {
    if (lines.has_cut(k)) {
      const std::vector<QPointF> exact = lines.exact(k);
      painter.drawPolyline(exact.data(), static_cast<int>(exact.size()));
    } else {
      line.add(lines.vertices.data() + lines.begin_of(k), lines.end_of(k) - lines.begin_of(k));
    }
  }
}

}  // namespace movaris::chart
