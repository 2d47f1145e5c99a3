// The PID page of the tuning guide (template 142), the sheet's second tab:
// position and two lamps of the chosen axis (X, Y or Z), its Kp and Kvff
// with Save, and the ramp test with its two captured curves on the chart.
//
// The page owns the RampMonitor (its worker supervises a running test) and
// the chart. Its first showing fills the controls, sets the chart up, starts
// the 100 ms timer and the monitor. The page keeps the monitor's copy of its
// choices current; what the monitor shows comes back to this thread through
// queued calls. The destructor stops a running test and the axis and joins
// the monitor. User-interface thread only; controller and clock are theApp's.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <memory>

#include "tunewright/param_access.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/oscope_chart.h"
#include "tunewright/tuning/ramp_monitor.h"
#include "tunewright/widgets/lamp.h"

namespace Ui {
class OscopePage;
}

namespace movaris::chart {
class CChartWindow;
}

namespace tunewright {

class OscopePage : public CGuidePage {
  Q_OBJECT
 public:
  explicit OscopePage(QWidget* parent = nullptr);
  ~OscopePage() override;

  void set_texts();
  // Handlers.
  void on_axis_selected();
  void on_save();
  void on_start();
  void on_stop();
  void on_clear_error();
  void on_back_to_start();
  void OnTimer();

  RampMonitor& ramp() { return *ramp_; }
  movaris::chart::CChartWindow* chart() const;
  const OscopeChart& curves() const { return curves_; }
  bool timer_running() const { return timer_.isActive(); }

 protected:
  void OnInitDialog() override;

 private:
  class View;

  int axis() const;
  // The monitor's copy of the axis, the quantities and the two texts.
  void update_selection();
  void show_log(const QString& text);
  void colour_quantity_lists();

  std::unique_ptr<Ui::OscopePage> ui_;
  std::unique_ptr<View> view_;
  std::unique_ptr<RampMonitor> ramp_;
  OscopeChart curves_;
  QTimer timer_;
  Lamp lamp_;
  float m_kp = 0.0f;
  float m_kvff = 0.0f;
  // The last tick's read failed: its text stands in the log edit.
  bool read_failed_ = false;
  // A tick's reads are out, waiting off the page's thread.
  bool reading_ = false;
  // The gains the last load of the axis could not read.
  UnreadParams gains_unread_;
};

}  // namespace tunewright
