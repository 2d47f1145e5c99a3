// The chart widget: axes (standard, logarithmic, date-time), series (line,
// points, bar, surface, candlestick, Gantt), grid, legend, title and cursors
// drawn into a back buffer, used to show captured curves; the chart can be
// printed and saved as an image.
//
// Layers: scale_math.h converts and ticks with pure functions; axes, series,
// cursors, legend and title use the window only as their host
// (chart_host.h), which CChartWindow implements; this header gathers them.
//
// Ownership: the window owns everything it shows. Up to four axes (0 left,
// 1 bottom, 2 right, 3 top), the series (keyed by their ids, which are also
// the drawing order), the cursors, the legend and the title; each axis owns
// its caption, grid and scroll bar. Callers get plain pointers that stay
// valid until the window removes or replaces the object; a replaced axis
// hands its series and cursors to its successor first.
//
// Painting: every change asks for a full redraw into the QImage back buffer
// (at the screen's device-pixel ratio, so text and lines stay sharp on
// high-DPI screens)
// (background and edge, title, legend layout, two axis layout passes, axes
// with grids, plot frame, series in ascending id, point labels, legend).
// The paint handler only copies the buffer and draws the zoom rectangle and
// the cursors on top. A redraw hold (enable_redraw(false) ... (true), which
// nest) turns a burst of changes into one redraw at the release. Appended
// points are drawn straight into the buffer without a full redraw, all
// those appended between two paints at once, before the buffer is shown or
// read.
//
// Threads: the UI thread only; data from a worker goes to the UI thread
// before any chart call.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "movaris/chart/bar_serie.h"
#include "movaris/chart/candlestick_serie.h"
#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_cursor.h"
#include "movaris/chart/chart_host.h"
#include "movaris/chart/chart_legend.h"
#include "movaris/chart/chart_rect.h"
#include "movaris/chart/chart_serie.h"
#include "movaris/chart/chart_title.h"
#include "movaris/chart/colour.h"
#include "movaris/chart/cross_hair_cursor.h"
#include "movaris/chart/date_time_axis.h"
#include "movaris/chart/drag_line_cursor.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/gantt_serie.h"
#include "movaris/chart/gradient.h"
#include "movaris/chart/line_serie.h"
#include "movaris/chart/logarithmic_axis.h"
#include "movaris/chart/mouse_sink.h"
#include "movaris/chart/points_serie.h"
#include "movaris/chart/standard_axis.h"
#include "movaris/chart/surface_serie.h"

class QPrintDialog;
class QPrinter;

namespace movaris::chart {

// Colours given to series in the order they are attached, then again from the start.
inline constexpr std::array<COLORREF, 10> kSeriesPalette = {0x0000FF, 0x009600, 0xFF0000, 0x00FFFF, 0xFFFF00,
                                                            0x0080FF, 0x800080, 0x008080, 0xFF00FF, 0x808040};

class CChartWindow : public QWidget, public ChartHost {
 public:
  explicit CChartWindow(QWidget* parent = nullptr);
  ~CChartWindow() override;

  // Axes. A position outside 0..3 makes no axis.
  CChartStandardAxis* add_standard_axis(int position);
  CChartLogarithmicAxis* add_logarithmic_axis(int position);
  CChartDateTimeAxis* add_date_time_axis(int position);
  // Takes the axis and puts it at the position; an axis already there is
  // deleted after its series and cursors moved to the new one.
  CChartAxis* attach_axis(std::unique_ptr<CChartAxis> axis, int position);
  CChartAxis* axis(int position) const;
  CChartAxis* left_axis() const { return axis(kLeftAxis); }
  CChartAxis* bottom_axis() const { return axis(kBottomAxis); }
  CChartAxis* right_axis() const { return axis(kRightAxis); }
  CChartAxis* top_axis() const { return axis(kTopAxis); }

  // Series. A series goes on the top (secondary_horizontal) or bottom axis
  // and on the right (secondary_vertical) or left axis; when that axis does
  // not exist the series is refused and the result is null.
  CChartLineSerie* add_line_series(bool secondary_horizontal, bool secondary_vertical);
  CChartPointsSerie* add_points_series(bool secondary_horizontal, bool secondary_vertical);
  CChartSurfaceSerie* add_surface_series(bool secondary_horizontal, bool secondary_vertical);
  CChartBarSerie* add_bar_series(bool secondary_horizontal, bool secondary_vertical);
  CChartCandlestickSerie* add_candlestick_series(bool secondary_horizontal, bool secondary_vertical);
  CChartGanttSerie* add_gantt_series(bool secondary_horizontal, bool secondary_vertical);
  CChartSerie* attach_series(std::unique_ptr<CChartSerie> series, bool secondary_horizontal, bool secondary_vertical);
  CChartSerie* series_by_id(unsigned id) const;
  unsigned series_count() const { return static_cast<unsigned>(series_.size()); }
  // All series in ascending id order.
  std::vector<CChartSerie*> all_series() const override;
  void first_series();
  CChartSerie* next_series();
  void remove_series(unsigned id);
  // Deletes every series; the axes keep their ranges.
  void remove_all_series();
  // The back buffer that series draw their new points into, with every
  // appended point drawn; null before the first redraw.
  QImage* memory_dc();
  // Appended points are drawn into the back buffer before anyone sees or
  // reads it: by the next paint, by memory_dc(), or here. Many small
  // appends between two paints so cost one drawing of their points.
  void draw_new_points_later(CChartSerie* series) override;
  void draw_pending_points() override;

  // Cursors. A cursor goes on existing axes as a series does; without them
  // the result is null.
  CChartCrossHairCursor* add_cross_hair_cursor(bool secondary_horizontal, bool secondary_vertical);
  CChartDragLineCursor* add_drag_line_cursor(int position);
  CChartCursor* attach_cursor(std::unique_ptr<CChartCursor> cursor);
  CChartCursor* cursor_by_id(unsigned id) const;
  // Deletes the cursor; no redraw.
  void remove_cursor(unsigned id);

  // Drawing.
  void enable_redraw(bool enable) override;
  void redraw() override;
  virtual void draw_chart(QPainter& painter, ChartRect area);
  virtual void draw_background(QPainter& painter, ChartRect area);
  void set_background_gradient(COLORREF first, COLORREF second, int type);
  void show_mouse_cursor(bool show);
  void undo_zoom();
  void refresh_screen_auto_axes() override;
  const ChartRect& plotting_rect() const override { return plotting_rect_; }

  // Printing: one page that the chart fills. Without a dialog the print
  // dialog is shown first and a cancel ends there; with one, its printer
  // and page range are used as they are. False when nothing was printed.
  virtual bool print_chart(const std::string& document_name, QPrintDialog* dialog = nullptr);
  // The chart is laid out on the page as on a screen three quarters of the
  // page's size at the screen's resolution, then scaled to the page.
  virtual void begin_print(QPrinter& printer);
  virtual void print_page(QPainter* painter, QPrinter* printer);
  virtual void end_print();
  // The logical drawing area of the page begin_print() set up.
  QSize printed_size() const { return printed_size_; }
  // Draws the chart laid out in the area (the whole window for an empty
  // one) into an image of that size with 1, 8, 16, 24 or 32 bits per pixel
  // and saves it with the encoder of `format`, or of the file name's
  // extension when it is null. False for another depth or a failed save.
  bool save_as_image(const std::string& file_name, const ChartRect& area, int bits_per_pixel,
                     const char* format = nullptr);

  // Mouse.
  void set_mouse_sink(CChartMouseSink* sink) { mouse_sink_ = sink; }
  void dispatch_mouse_event(int event, QPoint point);
  bool is_zooming() const { return zooming_; }
  bool is_panning() const { return panning_; }

  // Every text of the chart is measured here. Extents are kept by font and
  // text: a redraw measures each label several times, and the next redraw
  // the same labels again.
  void set_text_measurer(std::unique_ptr<TextMeasurer> measurer);
  QSize measure_text(const QFont& font, const std::string& text) const override;
  // The axes' scroll bars are children of the window.
  QWidget* widget() override { return this; }

  // Written directly by callers; changing them asks for no redraw.
  bool background_gradient = false;
  COLORREF background_colour;
  unsigned edge_type = kEdgeRaised;
  bool pan_enabled = true;
  bool zoom_enabled = true;
  std::unique_ptr<CChartLegend> legend;
  std::unique_ptr<CChartTitle> title;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void on_left_button_down(QPoint point);
  void on_left_button_up(QPoint point);
  void on_right_button_down(QPoint point);
  void on_right_button_up(QPoint point);
  void on_mouse_move(QPoint point);
  void zoom_to_rectangle();
  void undo_zoom_of_axes();
  void update_scroll_bar_hover(QPoint point);

  int redraw_hold_ = 1;
  bool redraw_pending_ = false;
  QImage back_buffer_;
  // Ids of the series with points appended since they last drew.
  std::vector<unsigned> series_with_new_points_;
  bool first_paint_done_ = false;
  COLORREF gradient_first_;
  COLORREF gradient_second_;
  int gradient_type_ = 1;
  COLORREF plot_border_colour_ = 0;
  ChartRect plotting_rect_;
  std::map<unsigned, std::unique_ptr<CChartSerie>> series_;
  std::array<std::unique_ptr<CChartAxis>, 4> axes_;
  bool panning_ = false;
  QPoint last_pan_point_;
  bool zooming_ = false;
  ChartRect zoom_rect_;
  COLORREF zoom_rect_colour_ = 0xFFFFFF;
  std::map<unsigned, std::unique_ptr<CChartCursor>> cursors_;
  CChartMouseSink* mouse_sink_ = nullptr;
  bool show_mouse_cursor_ = true;
  // The id first_series()/next_series() look at next; removing series on the way is safe.
  unsigned long long next_series_key_ = 0;
  std::unique_ptr<TextMeasurer> measurer_;
  struct FontExtents {
    QFont font;
    std::unordered_map<std::string, QSize> extents;
  };
  mutable std::vector<FontExtents> text_extents_;
  mutable std::size_t kept_extents_ = 0;
  EdgeColours edge_colours_;
  QFont printer_font_;
  QSize printed_size_;
  QSize printer_resolution_;
};

}  // namespace movaris::chart
