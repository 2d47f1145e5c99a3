// The pixels a drawing paints onto an image, kept as runs along rows: the
// same drawing again writes them in its colour without the raster engine.
// Drawn once onto a blank image of the same size and format with the same
// pen in white, so the raster engine decides every pixel; valid for an
// opaque pen without antialiasing on a painter with no transform, clip or
// blending of its own (plain_image_target). Used on the UI thread.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPen>
#include <QRect>
#include <QRgb>
#include <vector>

namespace movaris::chart {

class PaintedRuns {
 public:
  // What drawing `lines` with `pen`, clipped to `clip`, paints onto an
  // image of the size and format of `like`.
  static PaintedRuns of_lines(const QImage& like, const QRect& clip, QPen pen, const std::vector<QLineF>& lines);
  // Writes the runs onto an image of that size and format.
  void write(QImage& image, QRgb colour) const;
  std::size_t count() const { return runs_.size(); }

 private:
  struct Run {
    int y;
    int x;
    int length;
  };
  std::vector<Run> runs_;
};

}  // namespace movaris::chart
