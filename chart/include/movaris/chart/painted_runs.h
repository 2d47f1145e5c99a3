// The pixels a drawing paints onto an image, kept as runs along rows: the
// same drawing again writes them in its colour without the raster engine.
// Drawn once onto a blank image of the same size and format with the same
// pen in white, so the raster engine decides every pixel; valid for an
// opaque pen without antialiasing on a painter with no transform, clip or
// blending of its own (plain_image_target). Used on the UI thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRgb>
#include <functional>
#include <vector>

namespace movaris::chart {

class PaintedRuns {
 public:
  // What `draw` paints with a painter whose pen is `pen`, clipped to
  // `clip`, onto an image of the size and format of `like`.
  static PaintedRuns of_drawing(const QImage& like, const QRect& clip, QPen pen,
                                const std::function<void(QPainter&)>& draw);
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
