// The linear axis: ticks at whole multiples of a step of 1, 2 or 5 times a
// power of ten, labelled in fixed notation.
#pragma once

#include <string>
#include <vector>

#include "movaris/chart/chart_axis.h"

namespace movaris::chart {

class CChartStandardAxis : public CChartAxis {
 public:
  double first_tick_value() const override;
  bool next_tick_value(double current, double* next) const override;
  int tick_screen_position(double value) const override;
  int label_screen_position(double value) const override;
  std::string tick_label(double value) const override;
  void compute_tick_step() override;
  void compute_first_tick() override;
  // Tick i is first + i * step, so the count is bounded whatever the values.
  std::vector<double> tick_values() const override;
  void values_to_pixels(const double* values, std::size_t n, int* pixels) const override;
  void values_to_exact_pixels(const double* values, std::size_t n, double* pixels) const override;
  // None while labels stand between ticks.
  std::optional<LinearPixelMap> linear_pixel_map() const override;

  // A manual step that is zero, negative or not finite is refused: nothing
  // changes and the result is false.
  bool set_tick_increment(bool automatic, double step);

  double tick_step() const { return tick_.step; }
  int decimals() const { return tick_.decimals; }
  double first_tick() const { return first_tick_; }

 private:
  double first_tick_ = 0.0;
  TickStep tick_{1.0, 0};
};

}  // namespace movaris::chart
