// The logarithmic axis: values spread by decades, ticks at whole decades
// labelled 0.01, 0.1, 1, 10 ... Every value it shows must be positive: with
// a range that is not positive it draws no ticks and places nothing, and
// series leave out their points at or below zero. Layout, drawing, zoom and
// the automatic range are those of every axis.
#pragma once

#include <string>
#include <vector>

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/log_scale.h"

namespace movaris::chart {

class CChartLogarithmicAxis : public CChartAxis {
 public:
  double screen_to_value(int pixel) const override;
  double first_tick_value() const override;
  bool next_tick_value(double current, double* next) const override;
  int tick_screen_position(double value) const override;
  int label_screen_position(double value) const override;
  int value_to_screen(double value) const override;
  std::string tick_label(double value) const override;
  // Ticks are decades whatever the length: nothing to compute.
  void compute_tick_step() override {}
  void compute_first_tick() override;
  void scroll_metrics(int* steps, int* position) const override;
  void scroll_by_steps(int from, int to, bool backwards) override;
  void pan_by_pixels(int from, int to) override;
  std::vector<double> tick_values() const override;
  bool shows_value(double value) const override;
  bool shows_positive_values_only() const override { return true; }
  void values_to_exact_pixels(const double* values, std::size_t n, double* pixels) const override;

  double first_tick() const { return first_tick_; }

 private:
  bool has_positive_range() const;

  double first_tick_ = 1.0;
};

}  // namespace movaris::chart
