// The look of filled bars that the bar and the Gantt series share: border,
// gradient or plain fill, and the setters that change it, each asking the
// chart for a redraw. UI thread only.
#pragma once

#include "movaris/chart/colour.h"

namespace movaris::chart {

struct BarStyle {
  int border_width = 1;
  COLORREF border_colour = 0;
  bool gradient = true;
  COLORREF gradient_colour = 0xFFFFFF;
  int gradient_type = 2;  // a type of fill_chart_gradient
};

// A series kind drawn as bars: Base is the series base it derives from.
template <class Base>
class CChartBarStyled : public Base {
 public:
  using Base::Base;

  void set_border_width(int width) {
    style_.border_width = width;
    this->request_redraw();
  }
  void set_border_colour(COLORREF colour) {
    style_.border_colour = colour;
    this->request_redraw();
  }
  void set_gradient(COLORREF second_colour, int type) {
    style_.gradient_colour = second_colour;
    style_.gradient_type = type;
    this->request_redraw();
  }
  void set_gradient_on(bool on) {
    style_.gradient = on;
    this->request_redraw();
  }
  const BarStyle& bar_style() const { return style_; }

 protected:
  BarStyle style_;
};

}  // namespace movaris::chart
