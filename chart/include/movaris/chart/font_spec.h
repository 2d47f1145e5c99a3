// Font descriptions of the chart. Sizes are in tenths of a point and become
// pixels through a fixed logical resolution, so a layout is the same on
// every display.
#pragma once

#include <QFont>
#include <QPainter>
#include <optional>
#include <string>

namespace movaris::chart {

inline constexpr int kLogicalDpi = 96;
// Longer faces are cut to this many characters.
inline constexpr int kMaxFaceLength = 30;

// Pixel height of a font of `tenths` tenths of a point, rounded to nearest
// (100 -> 13, 80 -> 11); at least 1.
int point_size_to_pixels(int tenths);
QFont point_font(int tenths, const std::string& face, bool italic = false, bool bold = false, bool underline = false);

class CChartFontSpec {
 public:
  CChartFontSpec() = default;
  CChartFontSpec(const std::string& face, int size);
  // Copies face, size and styles, not the created font.
  CChartFontSpec(const CChartFontSpec& other);
  CChartFontSpec& operator=(const CChartFontSpec& other);
  void assign(const CChartFontSpec& other);

  void set(const std::string& face, int size, bool italic, bool bold, bool underline);
  // Vertical text is turned by 90 degrees and runs upwards.
  void set_vertical(bool vertical);

  // Makes the font current on the painter, creating it after a change;
  // restore() brings back the font that was current before.
  void select_into(QPainter& painter);
  void restore(QPainter& painter);
  const QFont& font();

  const std::string& face() const { return face_; }
  int size() const { return size_; }
  bool italic() const { return italic_; }
  bool bold() const { return bold_; }
  bool underline() const { return underline_; }
  bool vertical() const { return vertical_; }

 private:
  std::string face_ = "Microsoft Sans Serif";
  int size_ = 100;
  bool italic_ = false;
  bool bold_ = false;
  bool underline_ = false;
  bool vertical_ = false;
  QFont font_;
  bool dirty_ = true;
  std::optional<QFont> previous_;
};

}  // namespace movaris::chart
