// An axis of the chart: maps one dimension of the series' values to pixels
// of the plotting rectangle and back, chooses and labels its ticks, takes
// the margin its labels and caption need, draws itself with caption and
// grid, and keeps its range manual or automatic from its series. It owns
// its caption, grid and scroll bar; the chart owns the axis.
//
// Positions: 0 left, 1 bottom, 2 right, 3 top (1 and 3 are horizontal,
// 2 and 3 secondary). UI thread only.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "movaris/chart/axis_label.h"
#include "movaris/chart/chart_grid.h"
#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"
#include "movaris/chart/scale_math.h"
#include "movaris/chart/scroll_bar.h"

namespace movaris::chart {

class ChartHost;
class CChartSerie;

enum AxisPosition { kLeftAxis = 0, kBottomAxis = 1, kRightAxis = 2, kTopAxis = 3 };

// Automatic range modes.
enum AutoMode { kManualRange = 0, kRangeFromAllPoints = 1, kRangeFromVisiblePoints = 2 };

// Zooming, panning and scrolling never show a span smaller than this.
inline constexpr double kMinimumZoomSpan = 0.001;

// Tick labels keep this many pixels between them.
inline constexpr int kLabelGap = 4;
// An axis whose labels would leave the plot smaller than this (in pixels,
// either way) lays itself out without them.
inline constexpr int kMinimumPlotSize = 20;

class CChartAxis {
 public:
  CChartAxis();
  virtual ~CChartAxis();
  CChartAxis(const CChartAxis&) = delete;
  CChartAxis& operator=(const CChartAxis&) = delete;

  // Tick and conversion rules; the axis kinds differ here.
  virtual void set_labels_between_ticks(bool between);
  virtual double screen_to_value(int pixel) const;
  virtual double first_tick_value() const = 0;
  virtual bool next_tick_value(double current, double* next) const = 0;
  virtual int tick_screen_position(double value) const = 0;
  virtual int label_screen_position(double value) const = 0;
  virtual int value_to_screen(double value) const;
  virtual std::string tick_label(double value) const = 0;
  virtual void compute_tick_step() = 0;
  virtual void compute_first_tick() = 0;
  virtual void scroll_metrics(int* steps, int* position) const;
  virtual void scroll_by_steps(int from, int to, bool backwards);
  virtual void pan_by_pixels(int from, int to);
  virtual void set_zoom_range(double minimum, double maximum);
  // Every tick value from first_tick_value() on, at most kMaxTickCount of
  // them; stops where next_tick_value() ends or stops advancing.
  virtual std::vector<double> tick_values() const;
  // value_to_pixel() of many values at once, for drawing long series. An
  // axis kind whose conversion can be done in bulk overrides this; one that
  // changes value_to_screen() without overriding it stays correct.
  virtual void values_to_pixels(const double* values, std::size_t n, int* pixels) const;
  // The pixels of many values as doubles, not clamped where the axis kind
  // can do without (whole numbers equal to value_to_pixel() within
  // kPixelLimit), and NaN for a value the axis does not show. Lines are
  // clipped to the plot from these, so a deep zoom keeps their slopes.
  virtual void values_to_exact_pixels(const double* values, std::size_t n, double* pixels) const;
  // The map values_to_exact_pixels() applies, when it is a plain linear one
  // (LinearPixelMap over scale()); long lines then compare values with the
  // limits of pixels instead of converting each. None for other axis kinds.
  virtual std::optional<LinearPixelMap> linear_pixel_map() const;
  // Whether the value has a place on this axis (any finite value, unless an
  // axis kind says otherwise); series leave out points whose values have none.
  virtual bool shows_value(double value) const;
  // Whether the axis shows values above zero alone; its automatic range
  // then comes from those.
  virtual bool shows_positive_values_only() const { return false; }

  void set_range(double minimum, double maximum);
  void set_auto_range(bool automatic);
  void set_auto_mode(int mode);
  bool update_auto_range();
  void undo_zoom();
  void set_axis_colour(COLORREF colour);
  void set_text_colour(COLORREF colour);
  void set_font(int size, const std::string& face);
  void set_visible(bool visible);
  void set_inverted(bool inverted);
  void set_auto_margin(bool automatic, int margin);
  void enable_scroll_bar(bool enabled);
  void set_scroll_bar_auto_hide(bool auto_hide);
  bool scroll_bar_auto_hide() const;

  // The conversion series and cursors use: the middle of the axis for a
  // zero span, the middle of the tick interval while labels stand between
  // ticks, else value_to_screen().
  int value_to_pixel(double value) const;
  int axis_length() const;
  // Where the axis stands across the plotting rectangle, in percent from
  // its left or top.
  int edge_percent() const;
  bool contains_point(QPoint point) const;
  void register_series(CChartSerie* series);
  void unregister_series(CChartSerie* series);
  // Union of the full extents of the attached series, from (0, 0).
  void series_extent(double* minimum, double* maximum) const;

  CChartGrid* grid() { return grid_.get(); }
  CChartAxisLabel* caption() { return caption_.get(); }
  CChartScrollBar* scroll_bar() const { return scroll_bar_; }

  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  double saved_minimum() const { return saved_minimum_; }
  double saved_maximum() const { return saved_maximum_; }
  bool is_horizontal() const { return horizontal_; }
  bool is_secondary() const { return secondary_; }
  bool is_inverted() const { return inverted_; }
  bool is_visible() const { return visible_; }
  int auto_mode() const { return automatic_mode_; }
  bool labels_between_ticks() const { return labels_between_ticks_; }
  bool automatic_tick_step() const { return automatic_tick_step_; }
  int start_pixel() const { return start_pixel_; }
  int end_pixel() const { return end_pixel_; }
  const ChartRect& axis_rect() const { return axis_rect_; }
  int margin() const { return margin_; }
  bool auto_margin() const { return automatic_margin_; }
  COLORREF axis_colour() const { return axis_colour_; }
  COLORREF text_colour() const { return text_colour_; }
  int font_size() const { return tick_font_size_; }
  const std::string& font_face() const { return tick_font_face_; }
  const std::vector<CChartSerie*>& series() const { return series_; }
  ChartHost* chart() const { return chart_; }
  AxisScale scale() const;
  int position() const;

  // Used by the chart while it attaches, lays out and draws its axes.
  void set_parent(ChartHost* chart);
  void set_secondary(bool secondary) { secondary_ = secondary; }
  void set_horizontal(bool horizontal);
  void create_scroll_bar(const ChartRect& plot);
  void set_axis_rect(const ChartRect& area, const ChartRect& plot);
  void refresh_ticks();
  // Takes the axis's margin off the plotting rectangle; returns the margin
  // (0 for a hidden axis).
  int clip_plot_margin(const ChartRect& area, ChartRect* plot);
  void draw(QPainter& painter);
  void place_scroll_bar(const ChartRect& plot);
  void refresh_after_scroll();
  // The widest and the tallest tick label that stands on the axis.
  QSize largest_label_extent() const;
  // A tick label as drawn: its text and the cell it takes.
  struct LabelCell {
    std::string text;
    ChartRect rect;
  };
  // The labels the axis draws, in tick order: those that stand on the axis,
  // less each one that would come nearer than kLabelGap to the label drawn
  // before it (the ticks stay); none while the labels give way to the plot.
  std::vector<LabelCell> label_cells() const;
  // False when the last layout found no room for the labels beside a plot
  // of kMinimumPlotSize.
  bool labels_shown() const { return labels_shown_; }

 protected:
  void request_redraw();
  // The pixel of a tick's label: the middle for a zero span, else between
  // ticks or at the tick.
  int label_pixel(double value) const;
  void set_automatic_tick_step(bool automatic) { automatic_tick_step_ = automatic; }

 private:
  // In the painter's pen, which draw() sets to the axis colour.
  void draw_tick_mark(QPainter& painter, double value);
  QSize label_extent(const std::string& text) const;
  // The label laid out in the tick font.
  const QStaticText& laid_out_label(const std::string& text) const;
  // Where the label of a tick value goes, or nothing when it is off the axis.
  bool label_cell(double value, int caption_width, LabelCell* cell) const;

  ChartHost* chart_ = nullptr;
  bool horizontal_ = true;
  bool inverted_ = false;
  int automatic_mode_ = kManualRange;
  bool visible_ = true;
  bool secondary_ = false;
  double maximum_ = 0.0;
  double minimum_ = 0.0;
  double saved_minimum_ = 0.0;
  double saved_maximum_ = 0.0;
  bool labels_between_ticks_ = false;
  int start_pixel_ = 0;
  int end_pixel_ = 0;
  ChartRect axis_rect_;
  int tick_font_size_ = 80;
  std::string tick_font_face_ = "Microsoft Sans Serif";
  // Built from the two above; every label is measured and drawn in it.
  QFont tick_font_;
  // Labels laid out in that font, kept for the next redraws.
  mutable std::unordered_map<std::string, QStaticText> laid_out_labels_;
  COLORREF text_colour_ = 0;
  COLORREF axis_colour_ = 0;
  std::unique_ptr<CChartGrid> grid_;
  std::unique_ptr<CChartAxisLabel> caption_;
  std::vector<CChartSerie*> series_;
  bool automatic_margin_ = true;
  int margin_ = 0;
  // The bar is a child widget of the chart; the pointer clears itself
  // should the chart's widget tree go first.
  QPointer<CChartScrollBar> scroll_bar_;
  bool automatic_tick_step_ = true;
  bool labels_shown_ = true;
};

}  // namespace movaris::chart
