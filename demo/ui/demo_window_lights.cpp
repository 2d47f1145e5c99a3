// Cdemo's lights, light lift and external zoom: the light steps of the
// refresh and the handlers of their controls.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>
#include <chrono>

#include "tunewright/accessory_commands.h"
#include "tunewright/demo/demo_window.h"
#include "tunewright/demo/external_zoom.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright {

namespace {

constexpr int kLightGroupBox = 1252;
constexpr int kLaserCheck = 1353;
constexpr int kSaveLevelsButton = 1344;
constexpr int kRingLevelField = 1337;
// The lift panel, shown only for a light with a lift.
constexpr int kLiftPanel[] = {1470, 1471, 1472, 1473, 1474, 1487, 1037, 1038, 1475, 1017,
                              1031, 1231, 1232, 1243, 1244, 1011, 1003, 1014, 1015};
// Passed to the application clock after every sleep switch, so each Sleep On or Sleep Off press
// holds its handler for 2000 ms.
constexpr std::chrono::milliseconds kLiftSleepPause{2000};

}  // namespace

// Every light slider and the laser check call apply_light_sliders, so any one change resends all
// three levels with the laser state. Buttons 1475, 1017, 1031, 1037 and 1038 are in kLiftPanel, so
// they are hidden whenever refresh_lights hides the lift panel.
void Cdemo::connect_light_handlers() {
  const auto on_click = [this](int id, auto handler) {
    connect(ctl<QAbstractButton>(id), &QAbstractButton::clicked, this, handler);
  };
  for (const int id : demo_id::kLightSliders)
    connect(ctl<QSlider>(id), &QSlider::valueChanged, this, &Cdemo::apply_light_sliders);
  on_click(kLaserCheck, [this] { apply_light_sliders(); });
  on_click(1326, [this] { set_light_channel(); });
  on_click(1323, [this] { step_light_test(); });
  on_click(kSaveLevelsButton, [this] { start_save_light_levels(); });
  on_click(1475, [this] { lift_home(); });
  on_click(1017, [this] { lift_move(); });
  on_click(1031, [this] { lift_stop(); });
  on_click(1037, [this] { lift_sleep(true); });
  on_click(1038, [this] { lift_sleep(false); });
  on_click(1481, [this] { zoom_home(); });
  on_click(1036, [this] { zoom_move(); });
}

void Cdemo::refresh_lights() {
  Controller& controller = *theApp.controller;
  const LightIdentity identity = read_light_identity(controller);
  // The model must be set before lift_panel_shown below reads it back through lights_.model().
  lights_.set_model(identity.model);
  // Without a model the group keeps its plain caption.
  ctl<QGroupBox>(kLightGroupBox)
      ->setTitle(to_display(identity.model.empty() ? demo_text("Light control") : light_group_caption(identity)));

  // When no stored levels come back, the three level fields keep whatever they held before.
  if (const auto stored = read_stored_light_levels(controller)) {
    fields_.ring_level = stored->ring;
    fields_.bottom_level = stored->bottom;
    fields_.coaxial_level = stored->coaxial;
  }

  // Both start at zero, so lift_panel_shown gets a defined status even if lift_read_state does not
  // write it.
  int lift_position = 0, lift_status = 0;
  lift_read_state(controller, &lift_position, &lift_status);
  const bool lift_shown = lift_panel_shown(lights_.model(), lift_status);
  for (const int id : kLiftPanel) control_widget(id)->setVisible(lift_shown);
}

void Cdemo::apply_light_sliders() {
  LightSliders sliders;
  // The i-th slider fills the i-th of surface, bottom and coaxial, and its value is also shown in
  // the matching kLightSliderValues edit.
  int* const positions[] = {&sliders.surface, &sliders.bottom, &sliders.coaxial};
  for (std::size_t i = 0; i < demo_id::kLightSliders.size(); ++i) {
    *positions[i] = ctl<QSlider>(demo_id::kLightSliders[i])->value();
    show_int(ctl<QLineEdit>(demo_id::kLightSliderValues[i]), *positions[i]);
  }
  sliders.laser = ctl<QAbstractButton>(kLaserCheck)->isChecked();
  // The status line changes only when apply_sliders returns a text.
  if (const auto status = lights_.apply_sliders(sliders)) show_status(*status);
}

void Cdemo::set_light_channel() {
  // If a field fails its check, read_fields has already shown the message and nothing is sent.
  if (!read_fields()) return;
  if (const auto status = lights_.set_channel(fields_.light_channel, fields_.brightness)) show_status(*status);
}

void Cdemo::step_light_test() {
  if (!read_fields()) return;
  lights_.step_test(fields_.brightness);
}

void Cdemo::start_save_light_levels() {
  // A second press while a save is running does nothing.
  if (saving_light_levels_) return;
  if (!read_fields()) return;
  const LightLevelSet levels =
      levels_to_store(lights_.model(), {fields_.ring_level, fields_.bottom_level, fields_.coaxial_level});
  // levels_to_store may change the ring level for this model; the field and its edit are updated
  // so that they show the value that is stored.
  if (levels.ring != fields_.ring_level) {
    fields_.ring_level = levels.ring;
    show_int(ctl<QLineEdit>(kRingLevelField), levels.ring);
  }
  // Disabled before the worker starts, so a second press cannot start another.
  saving_light_levels_ = true;
  ctl<QAbstractButton>(kSaveLevelsButton)->setEnabled(false);
  // The callback runs on the worker's thread; the queued call moves light_levels_saved onto the
  // window's thread before it touches any widgets.
  light_save_.start(levels, g_login_password, [this](int result) {
    QMetaObject::invokeMethod(
        this, [this, result] { light_levels_saved(result); }, Qt::QueuedConnection);
  });
}

void Cdemo::light_levels_saved(int result) {
  // A closed window shows nothing more.
  if (closed_) return;
  // A result of zero counts as success and goes on to the flash save with its modal wait dialog;
  // any other value is passed to the failure notice.
  if (result != 0)
    theApp.prompt->message(this, light_save_failure_notice(result));
  else
    save_to_flash_with_wait_dialog(this);
  // The flag is cleared only after the notice or the flash save, so another save can start only
  // once this one has finished.
  saving_light_levels_ = false;
  if (!closed_) ctl<QAbstractButton>(kSaveLevelsButton)->setEnabled(true);
}

// The lift handlers refuse a speed or target outside its field's range: the
// data exchange stops them before anything is sent.

void Cdemo::lift_home() {
  if (!read_fields()) return;
  lift_go_home(*theApp.controller, fields_.lift_speed);
}

void Cdemo::lift_move() {
  if (!read_fields()) return;
  lift_move_to(*theApp.controller, fields_.lift_speed, fields_.lift_target);
}

void Cdemo::lift_stop() { tunewright::lift_stop(*theApp.controller, false); }

void Cdemo::lift_sleep(bool on) {
  lift_set_sleep(*theApp.controller, on);
  // The lift takes its time to settle; the window waits with it.
  theApp.clock->sleep_for(kLiftSleepPause);
}

void Cdemo::zoom_home() { zoom_go_home(*theApp.controller); }

void Cdemo::zoom_move() {
  // zoom_home needs no field, but a move first checks the zoom target through the data exchange.
  if (!read_fields()) return;
  zoom_move_to(*theApp.controller, fields_.zoom_target);
}

}  // namespace tunewright
