// Printing the chart to a PDF printer and saving it as an image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "chart_test_support.h"

namespace mc = movaris::chart;

namespace {

// Each test gets a 400 by 300 chart titled "Ramp test" with axes 0..10 and a line rising from (0,
// 1) to (5, 9) and falling to (10, 1), plus a temporary directory for output files.
class ChartOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    chart_test::show_chart(chart, 400, 300);
    chart.title->add_line("Ramp test");
    chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
    chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 10);
    line = chart.add_line_series(false, false);
    const double xs[] = {0, 5, 10};
    const double ys[] = {1, 9, 1};
    line->add_points(xs, ys, 3);
  }
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

  QTemporaryDir dir;
  mc::CChartWindow chart;
  mc::CChartLineSerie* line = nullptr;
};

// Counts page objects by matching "/Type /Page" but not "/Pages"; Latin-1 maps each byte to one
// character so binary content does not stop the search, and an unreadable file gives -1.
int pdf_pages(const QString& file) {
  QFile pdf(file);
  if (!pdf.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(pdf.readAll());
  return static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(ChartOutput, PrintsOnePageToAPdfPrinter) {
  const mc::ChartRect plot_before = chart.plotting_rect();
  const QString file = dir.filePath("chart.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  // print_chart receives a dialog whose printer is already set up, so the expectations describe
  // what it does with those settings.
  QPrintDialog dialog(&printer);  // never shown: the caller has filled it in
  ASSERT_TRUE(chart.print_chart("Ramp test", &dialog));
  EXPECT_EQ(pdf_pages(file), 1);
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  QFile::remove(MOVARIS_SCREENSHOT_DIR "/chart-print.pdf");
  EXPECT_TRUE(QFile::copy(file, MOVARIS_SCREENSHOT_DIR "/chart-print.pdf"));
  EXPECT_EQ(printer.docName(), "Ramp test");
  // Three quarters of the page at the screen's resolution.
  const QSize expected(static_cast<int>(static_cast<long long>(printer.width()) * 96 / printer.logicalDpiX() * 3 / 4),
                       static_cast<int>(static_cast<long long>(printer.height()) * 96 / printer.logicalDpiY() * 3 / 4));
  EXPECT_EQ(chart.printed_size(), expected);
  // The printed layout is larger than the 400 pixel window, so the window's layout must be
  // restored afterwards.
  EXPECT_GT(expected.width(), 400);
  EXPECT_EQ(chart.plotting_rect(), plot_before) << "the window is laid out again afterwards";
}

TEST_F(ChartOutput, WithoutADialogItAsksFirstAndACancelPrintsNothing) {
  bool asked = false;
  QAbstractPrintDialog::PrintDialogOptions options;
  // The zero-delay timer fires once the modal print dialog's event loop runs; it records the
  // dialog's options and rejects it, and if no dialog appeared, asked stays false.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    asked = true;
    options = dialog->options();
    dialog->reject();
  });
  EXPECT_FALSE(chart.print_chart("Cancelled"));
  ASSERT_TRUE(asked);
  EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintToFile));
  EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintSelection));
  EXPECT_FALSE(options.testFlag(QAbstractPrintDialog::PrintPageRange));
  EXPECT_TRUE(options.testFlag(QAbstractPrintDialog::PrintCollateCopies));
}

TEST_F(ChartOutput, APageRangeWithoutTheChartsPagePrintsNothing) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("none.pdf"));
  printer.setPageOrientation(QPageLayout::Landscape);
  // Pages 2 to 3 exclude the chart's single page 1, so nothing is printed and print_chart reports
  // false.
  printer.setFromTo(2, 3);
  QPrintDialog dialog(&printer);
  EXPECT_FALSE(chart.print_chart("Nothing", &dialog));
}

TEST_F(ChartOutput, ADocumentThatCannotStartPrintsNothing) {
  const mc::ChartRect plot_before = chart.plotting_rect();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The subdirectory does not exist, so the PDF output cannot be opened and printing fails before
  // the layout is touched.
  printer.setOutputFileName(dir.filePath("missing/chart.pdf"));
  QPrintDialog dialog(&printer);
  EXPECT_FALSE(chart.print_chart("Nowhere", &dialog));
  EXPECT_EQ(chart.plotting_rect(), plot_before);
}

TEST_F(ChartOutput, SavesImagesOfEachDepthAndFormat) {
  const struct {
    const char* name;
    int bits;
    const char* format;
  } cases[] = {{"chart24.png", 24, nullptr}, {"chart32.png", 32, nullptr}, {"chart24.bmp", 24, nullptr},
               {"chart32.bmp", 32, nullptr}, {"chart16.png", 16, nullptr}, {"chart8.bmp", 8, nullptr},
               {"chart1.png", 1, nullptr},   {"chart.image", 24, "PNG"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(chart.save_as_image(path(c.name), {}, c.bits, c.format)) << c.name;
    QImageReader reader(QString::fromStdString(path(c.name)));
    if (c.format != nullptr) {
      // The reader identifies the format from the file's content, so this confirms the named
      // encoder was used.
      EXPECT_EQ(reader.format(), QByteArray("png")) << "the encoder named, whatever the extension";
    }
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.size(), QSize(400, 300)) << c.name;
    // Depths below 24 bits quantise colours, so exact pixel checks are made only for 24 and 32
    // bits.
    if (c.bits >= 24) {
      // Index 1 is the peak (5, 9), a point drawn in the line's colour.
      EXPECT_TRUE(chart_test::colour_near(image, line->point_screen_position(1), 0x0000FF)) << c.name;
      EXPECT_EQ(chart_test::pixel(image, 5, 5), chart.background_colour) << c.name;
    }
  }
  const QImage image(QString::fromStdString(path("chart24.png")));
  chart_test::save_screenshot(image, "chart-saved.png");
}

TEST_F(ChartOutput, SavesAnAreaOfItsOwnSize) {
  const mc::ChartRect plot_before = chart.plotting_rect();
  // The area 50..250 by 40..190 gives a 200 by 150 image rather than a crop of the window.
  ASSERT_TRUE(chart.save_as_image(path("small.png"), {50, 40, 250, 190}, 32));
  const QImage image(QString::fromStdString(path("small.png")));
  EXPECT_EQ(image.size(), QSize(200, 150));
  // The chart is laid out anew in the area: its edge runs along the image's border.
  const QImage window = chart.grab().toImage();
  for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(3, 3)}) {
    EXPECT_EQ(chart_test::pixel(image, p.x(), p.y()), chart_test::pixel(window, p.x(), p.y()));
  }
  // Bottom-right corners match too, (199, 149) in the image against (399, 299) in the window,
  // showing the whole chart was fitted to the area.
  EXPECT_EQ(chart_test::pixel(image, 199, 149), chart_test::pixel(window, 399, 299));
  EXPECT_EQ(chart.plotting_rect(), plot_before) << "the window keeps its own layout";
}

TEST_F(ChartOutput, RefusesDepthsAndEncodersItHasNot) {
  // A depth of 12 bits is refused before any file is created; an unknown extension and a missing
  // directory also fail.
  EXPECT_FALSE(chart.save_as_image(path("chart12.png"), {}, 12));
  EXPECT_FALSE(QFile::exists(dir.filePath("chart12.png")));
  EXPECT_FALSE(chart.save_as_image(path("chart.nosuchformat"), {}, 24));
  EXPECT_FALSE(chart.save_as_image(dir.filePath("missing/chart.png").toStdString(), {}, 24));
}

}  // namespace
