// Printing the chart and saving it as an image: both lay the chart out
// again on another device and redraw the window afterwards, so the window's
// own layout is back when they end.
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "movaris/chart/chart_window.h"
#include "movaris/chart/font_spec.h"

namespace movaris::chart {

bool CChartWindow::print_chart(const std::string& document_name, QPrintDialog* dialog) {
  std::unique_ptr<QPrinter> own_printer;
  std::unique_ptr<QPrintDialog> own_dialog;
  if (dialog == nullptr) {
    own_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    own_dialog = std::make_unique<QPrintDialog>(own_printer.get(), this);
    // One page, no page numbers, no selection, no printing to a file; the
    // printer makes the copies.
    own_dialog->setOptions(QAbstractPrintDialog::PrintCollateCopies);
    if (own_dialog->exec() != QDialog::Accepted) return false;
    dialog = own_dialog.get();
  }
  QPrinter* printer = dialog->printer();
  if (printer == nullptr) return false;
  printer->setDocName(QString::fromStdString(document_name));
  QPainter painter;
  if (!painter.begin(printer)) return false;
  begin_print(*printer);
  // The chart has one page: a range that leaves it out prints nothing.
  constexpr int kMaxPage = 1;
  const int from = printer->fromPage() > 0 ? printer->fromPage() : 1;
  const int to = printer->toPage() > 0 ? std::min(printer->toPage(), kMaxPage) : kMaxPage;
  bool printed = false;
  bool ok = true;
  for (int page = from; page <= to && ok; ++page) {
    if (printed) ok = printer->newPage();
    if (!ok) break;
    print_page(&painter, printer);
    printed = true;
  }
  end_print();
  if (!ok || !printed) printer->abort();
  // The document is written out when painting ends.
  const bool finished = painter.end();
  return ok && printed && finished;
}

void CChartWindow::begin_print(QPrinter& printer) {
  const long long printer_dpi_x = std::max(1, printer.logicalDpiX());
  const long long printer_dpi_y = std::max(1, printer.logicalDpiY());
  printer_font_ = QFont("Arial");
  printer_font_.setPixelSize(10);
  printer_resolution_ = QSize(printer.width(), printer.height());
  // The screen's resolution is the fixed one every chart font is sized by.
  printed_size_ = QSize(static_cast<int>(printer.width() * kLogicalDpi / printer_dpi_x * 3 / 4),
                        static_cast<int>(printer.height() * kLogicalDpi / printer_dpi_y * 3 / 4));
}

void CChartWindow::print_page(QPainter* painter, QPrinter* printer) {
  if (painter == nullptr || printer == nullptr || printed_size_.isEmpty()) return;
  painter->save();
  painter->setFont(printer_font_);
  painter->setWindow(0, 0, printed_size_.width(), printed_size_.height());
  painter->setViewport(0, 0, printer_resolution_.width(), printer_resolution_.height());
  draw_chart(*painter, {0, 0, printed_size_.width(), printed_size_.height()});
  painter->restore();
}

void CChartWindow::end_print() {
  printer_font_ = QFont();
  redraw();
}

bool CChartWindow::save_as_image(const std::string& file_name, const ChartRect& area, int bits_per_pixel,
                                 const char* format) {
  const ChartRect r = area.is_empty() ? ChartRect{0, 0, width(), height()} : area;
  if (r.is_empty()) return false;
  QImage::Format paint_format;
  QImage::Format file_format;
  switch (bits_per_pixel) {
    case 1:
      paint_format = QImage::Format_RGB32;
      file_format = QImage::Format_Mono;
      break;
    case 8:
      paint_format = QImage::Format_RGB32;
      file_format = QImage::Format_Indexed8;
      break;
    case 16:
      paint_format = file_format = QImage::Format_RGB16;
      break;
    case 24:
      paint_format = file_format = QImage::Format_RGB888;
      break;
    case 32:
      paint_format = file_format = QImage::Format_RGB32;
      break;
    default:
      return false;
  }
  QImage image(r.width(), r.height(), paint_format);
  if (image.isNull()) return false;
  {
    QPainter painter(&image);
    painter.translate(-r.left, -r.top);
    draw_background(painter, r);
    draw_chart(painter, r.deflated(3));
  }
  if (file_format != paint_format) image = image.convertToFormat(file_format);
  const bool saved = image.save(QString::fromStdString(file_name), format);
  redraw();
  return saved;
}

}  // namespace movaris::chart
