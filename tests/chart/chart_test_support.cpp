/*
 * Implements the shared chart-test helpers: text extents that do not depend on installed fonts,
 * showing a chart that uses them, saving renders, and pixel and colour checks on a QImage.
 * show_chart installs a FixedExtents before it sizes and shows the chart, so the chart's labels
 * are measured by it. Pixels are turned into COLORREF by from_qcolor, and the colour comparisons
 * work on that form.
 */
#include "chart_test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLineF>
#include <QString>
#include <QTest>
#include <cstdlib>

#include "movaris/chart/line_geometry.h"

namespace chart_test {

QSize FixedExtents::text_extent(const QFont&, const std::string& text) const {
  const auto it = extents_.find(text);
  if (it != extents_.end()) return it->second;
  // Characters are counted as QString units, not UTF-8 bytes, so "100" measures 18 x 12.
  return {6 * static_cast<int>(QString::fromStdString(text).size()), 12};
}

void show_chart(movaris::chart::CChartWindow& chart, int width, int height, std::map<std::string, QSize> extents) {
  chart.set_text_measurer(std::make_unique<FixedExtents>(std::move(extents)));
  chart.resize(width, height);
  chart.show();
  // A failed ASSERT in this void helper returns from show_chart only; the calling test carries on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
}

void save_screenshot(const QImage& image, const std::string& name) {
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  const QString path = QString(MOVARIS_SCREENSHOT_DIR "/") + QString::fromStdString(name);
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

movaris::chart::COLORREF pixel(const QImage& image, int x, int y) {
  return movaris::chart::from_qcolor(image.pixelColor(x, y));
}

bool colour_close(movaris::chart::COLORREF a, movaris::chart::COLORREF b, int tolerance) {
  using movaris::chart::blue_of;
  using movaris::chart::green_of;
  using movaris::chart::red_of;
  return std::abs(red_of(a) - red_of(b)) <= tolerance && std::abs(green_of(a) - green_of(b)) <= tolerance &&
         std::abs(blue_of(a) - blue_of(b)) <= tolerance;
}

bool colour_near(const QImage& image, QPoint at, movaris::chart::COLORREF colour, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      // The bounds check lets a point near the image edge scan only the part of its square inside
      // the image. A radius of 1 looks at 9 pixels.
      if (image.rect().contains(p) && pixel(image, p.x(), p.y()) == colour) return true;
    }
  }
  return false;
}

}  // namespace chart_test
