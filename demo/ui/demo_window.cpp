/*
 * Runs the demo tool window with Qt widgets, owning the poll, probe log, burn-in, light and
 * light-save helpers and sharing the app's controller with them. The constructor wires the
 * handlers; OnInitDialog then reads the controller into fields_ and starts the timer. Each handler
 * first copies field text into fields_ through read_fields and does nothing if that fails. Motion
 * handlers release the poll's own watch on their axes, claim the axes, and hand a started motion
 * to the poll with its claim. OnTimer runs the poll off the window's thread and applies the
 * returned DemoView to the widgets, so the poll never touches a widget itself.
 */
#include "tunewright/demo/demo_window.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTableWidget>
#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/monitor.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/read_failures.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/captions.h"
#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/lamp.h"
#include "tunewright/widgets/link_events.h"
#include "tunewright/widgets/modal_loops.h"
#include "tunewright/widgets/off_thread_controller.h"
#include "tunewright/widgets/program_state.h"
#include "ui_demo.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

using movaris::protocol::kAxisU;
constexpr int kFourthAxisConfig = 5;  // element of g_function_describe

// Field controls, by axis.
constexpr std::array<int, 4> kHomingSpeedFields{1139, 1142, 1145, 1148};
constexpr std::array<int, 4> kTargetFields{1141, 1144, 1147, 1150};
constexpr std::array<int, 4> kJogSpeedFields{1170, 1171, 1172, 1173};
constexpr std::array<int, 4> kStartFields{1143, 1146, 1149, 1151};
constexpr std::array<int, 4> kEndFields{1152, 1153, 1154, 1155};
// Tick boxes for X, Y, Z and U. They choose the axes for burn-in; linear moves read only the first
// three.
constexpr std::array<int, 4> kAxisChoices{996, 997, 1010, 1012};
// Tick boxes for outputs 1 to 3; output n is bit n-1 of output_word_.
constexpr std::array<int, 3> kOutputs{1350, 1351, 1352};
constexpr std::array<int, 3> kJoystickHighFields{1186, 1187, 1188};
constexpr int kJoystickRatioField = 1524;
// The slider's position, in thousandths, sets ratio_, which is shown in the text field to four
// places.
constexpr int kSpeedRatioSlider = 1317;
constexpr int kSpeedRatioText = 1324;
// Labels naming U's speed unit, chosen by the U mode.
constexpr std::array<int, 3> kUUnitLabels{1468, 1469, 1517};
constexpr int kInputList = 1008;
constexpr int kProbeLogField = 1082;
constexpr int kLiftSpeedField = 1014;
constexpr int kMonitorGroupField = 1005;
// Parameter number of U's homing speed, used both in the refresh and when homing U.
constexpr int kHomingSpeedUParam = proto::axis_param(kAxisU, proto::axis_offset::kHomingSpeed);

// Controls a window without a controller locks.
constexpr int kLockedWithoutLink[] = {1190, 1191, 1210, 1211, 1212, 1213, 1214, 1215,
                                      1275, 1030, 1339, 1006, 1016, 1277, 1250, 1251};
// The fourth axis's homing, point-move and jog buttons.
constexpr int kFourthAxisControls[] = {1211, 1215, 1242, 1238, 1220, 1225};

// Captions from section "Demo".
const std::vector<CaptionRow>& captions() {
  // Built once on first use. Each row names a key in the Demo section and the controls that show
  // it, with a string of axis letters where a row covers several axes.
  static const std::vector<CaptionRow> list{
      {"All axis status", {1130}},
      {"Follow error flag", {1132}},
      {"Clear axis status", {1013}},
      {"Homed flag", {1133}},
      {"Motion completed", {1134}},
      {"Negative limit", {1138}},
      {"Postive limit", {1140}},
      {"Axis status", {1156, 1160, 1193, 1209}, "XYZU"},
      {"Homing move", {1178}},
      {"Homing speed", {1265, 1266, 1267, 1268}, "XYZU"},
      {"Homing start", {1190, 1191, 1210, 1211}},
      {"Positioning move", {1179}},
      {"Target position", {1269, 1270, 1271}, "XYZ"},
      {"Rel target position", {1272}, "U"},
      {"PTP move", {1212, 1213, 1214, 1215}},
      {"Linear move to", {1087}},
      {"Linear move to zero", {1088}},
      {"Burn-in", {1181}},
      {"Start position", {1273, 1274, 1278, 1279}, "XYZU"},
      {"End position", {1280, 1281, 1282, 1283}},
      {"Set times", {1284}},
      {"Current times", {1285}},
      {"Sleep factor", {1286}},
      {"Burn-in start", {1275}},
      {"Burn-in complete", {1277}},
      {"Current position as start", {1006}},
      {"Current position as end", {1016}},
      {"Coord position", {1177}},
      {"Command", {1291, 1292, 1293, 1294}},
      {"Zero coord", {1040}},
      {"Zero command", {1042}},
      {"Jog motion", {1180}},
      {"Jog speed", {1295, 1296, 1297, 1298}, "XYZU"},
      {"All decelerate stop", {1250}},
      {"All immediately stop", {1251}},
      {"Clear", {1081}},
      {"Light control", {1252}},
      {"Area number", {1300}},
      {"Ring alone", {1464}},
      {"Brightness", {1301}},
      {"Whole adjust", {1302}},
      {"Contour adjust", {1303}},
      {"Axis adjust", {1304}},
      {"Save Level", {1344}},
      {"Joystick mode", {1000}},
      {"High level speed", {1305, 1306, 1307}, "XYZ"},
      {"High low", {1495}},
      {"Enable joystick", {1339}},
      {"Light test", {1323}},
      {"Separately Set", {1326}},
      {"Ring level", {1046}},
      {"Contour level", {1047}},
      {"Coaxial level", {1048}},
      {"Speed scale", {1325}},
      {"General purpose output1", {1350}},
      {"General purpose output2", {1351}},
      {"General purpose output3", {1352}},
      {"General purpose output4", {1353}},
      {"Param watch", {1450}},
      {"Param index apply", {1032}},
      {"Param index", {1451}},
      {"What's this", {1033}},
      {"Move speed", {1452}},
      {"Axis speed", {1453, 1454, 1455, 1532}, "XYZU"},
      {"Light Lift operate", {1470}},
      {"Lift coord", {1471}},
      {"Lift status", {1472}},
      {"Lift Move speed", {1473}},
      {"Target Pos", {1474}},
      {"Sleep set", {1487}},
      {"Enable sleep", {1037}},
      {"Disable sleep", {1038}},
      {"Lift Gohome", {1475}},
      {"Lift move to", {1017}},
      {"Lift stop", {1031}},
      {"Lift up fast", {1231}},
      {"Lift up slow", {1232}},
      {"Lift down slow", {1243}},
      {"Lift down fast", {1244}},
      {"Extern Zoom Controller", {1477}},
      {"Extern Zoom Gohome", {1481}},
      {"Extern Zoom target", {1482}},
      {"Extern Zoom start", {1036}},
  };
  return list;
}

// Line edits and labels are written only when their text changed, so an unchanged value keeps its
// cursor or selection. Plain text edits are always rewritten, and other widget types are ignored.
void set_control_text(QWidget* widget, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text() != text) edit->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->text() != text) label->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->setPlainText(text);
  }
}

QString shown(const std::string& text) { return to_display(text); }

}  // namespace

// The probe log and burn-in write to the same data stream, and the poll is given both so it can
// feed the log and step the burn-in.
Cdemo::Cdemo(QWidget* parent)
    : ToolWindow(parent),
      ui_(std::make_unique<Ui::Cdemo>()),
      lamp_(QColor(0, 200, 0)),
      lights_(*theApp.controller, texts_, program_light_test_channel()),
      probe_log_(g_demo_log_stream),
      burn_in_(*theApp.controller, *theApp.clock, g_demo_log_stream, texts_),
      poll_(*theApp.controller, *theApp.clock, *theApp.beeper, texts_, probe_log_, burn_in_),
      light_save_(*theApp.controller, *theApp.clock) {
  // The form must exist before controls are indexed and the jog buttons are looked up by id.
  ui_->setupUi(this);
  index_controls();
  for (const JogButtonSpec& spec : kJogButtons) jog_buttons_.push_back(ctl<CMyButton>(spec.id));
  timer_.setInterval(theApp.timings.demo_poll);
  connect(&timer_, &QTimer::timeout, this, &Cdemo::OnTimer);
  // A poll stopped by the outage starts again, as in a window opened anew.
  connect(&link_events(), &LinkEvents::controller_back, this, [this] {
    // Not under a tick that is out: it resumes once the tick is back.
    if (ticking_)
      resume_after_tick_ = true;
    else
      poll_.resume();
  });
  // Handlers are connected before OnInitDialog, which is why the ratio slider is set up under a
  // signal blocker.
  connect_handlers();

  OnInitDialog();
  show();
  // Published to the app only after setup is done; close_sequence clears it.
  theApp.m_pDemoDlg = this;
}

Cdemo::~Cdemo() {
  // reject and the destructor both run close_sequence only if it has not run yet.
  if (!closed_) close_sequence();
}

void Cdemo::connect_handlers() {
  // Connects a button's clicked signal to a handler that ignores the checked flag.
  const auto on_click = [this](int id, auto handler) {
    connect(ctl<QAbstractButton>(id), &QAbstractButton::clicked, this, handler);
  };
  for (int axis = 0; axis < 4; ++axis) {
    on_click(demo_id::kHomingButtons[axis], [this, axis] { home_axis(axis); });
    on_click(demo_id::kPointMoveButtons[axis], [this, axis] { move_axis_to_target(axis); });
  }
  on_click(1250, [this] { stop_all(proto::stop_mode::kDecelerate); });
  on_click(1251, [this] { stop_all(proto::stop_mode::kImmediately); });
  on_click(1275, [this] { start_burn_in(); });
  on_click(1013, [this] { clear_axis_status(); });
  on_click(1277, [this] { complete_burn_in(); });
  on_click(1030, [this] { apply_jog_speeds(); });
  on_click(1040, [this] { zero_coordinates(); });
  on_click(1042, [this] { zero_command_counts(); });
  on_click(1016, [this] { copy_position_to({kEndFields[0], kEndFields[1], kEndFields[2]}); });
  on_click(1006, [this] { copy_position_to({kStartFields[0], kStartFields[1], kStartFields[2]}); });
  on_click(1081, [this] { clear_probe_log(); });
  on_click(demo_id::kLinearToStart, [this] { linear_move_to(false); });
  on_click(demo_id::kLinearToEnd, [this] { linear_move_to(true); });
  on_click(1032, [this] { apply_monitor_group(); });
  on_click(1033, [this] { show_group_help(); });
  // Outputs are numbered from 1 in set_output.
  for (int k = 0; k < 3; ++k) on_click(kOutputs[k], [this, k] { set_output(k + 1); });
  connect(ctl<QAbstractButton>(demo_id::kJoystickEnable), &QAbstractButton::clicked, this, &Cdemo::toggle_joystick);
  connect(ctl<QSlider>(kSpeedRatioSlider), &QSlider::valueChanged, this, &Cdemo::OnHScroll);
  connect_light_handlers();
  // Leaving the lift speed field reapplies the jog speeds through eventFilter.
  ctl<QLineEdit>(kLiftSpeedField)->installEventFilter(this);
}

void Cdemo::OnInitDialog() {
  load_texts();
  init_sliders_and_jog_buttons();
  // ratio_ starts where the slider starts, because the slider was set under a blocker and sent no
  // value.
  ratio_ = speed_ratio_of(kRatioSliderStart);
  ctl<QLineEdit>(kSpeedRatioText)->setText(QString::fromStdString(format_fixed(ratio_, 4)));
  for (const int id : kOutputs) ctl<QAbstractButton>(id)->setChecked(false);
  // All bits high, which is every output off in this active-low word, until the refresh reads the
  // controller's word.
  output_word_ = 0xFFFF;
  for (int axis = 0; axis < 4; ++axis) {
    for (int k = 0; k < 4; ++k) ctl<QLabel>(demo_id::lamp(axis, k))->setPixmap(lamp_.look(false));
    ctl<QLabel>(demo_id::kFollowingErrorLamps[axis])->setPixmap(lamp_.look(false));
  }
  // Reads the controller before the timer starts, so the first tick has units, max speeds and the
  // monitor group.
  refresh_from_controller();
  timer_.start();
  // Without a link the controls are locked instead of the input list being set up.
  if (g_connected != 0)
    set_up_input_list();
  else
    lock_out();
}

void Cdemo::load_texts() {
  texts_ = DemoTexts::load();
  setWindowTitle(shown(demo_text("Demo title")));
  set_captions(this, kDemoSection, captions());
  set_caption(control_widget(1030), shown(lookup_text("Setting guide step1", "Param apply")));
  // Lights and lift, burn-in and joystick share one column as tabs, so the
  // window fits a laptop screen.
  ui_->demoTabs->setTabText(0, shown(demo_text("Lights tab")));
  ui_->demoTabs->setTabText(1, shown(demo_text("Burn-in tab")));
}

void Cdemo::init_sliders_and_jog_buttons() {
  for (std::size_t i = 0; i < demo_id::kLightSliders.size(); ++i) {
    auto* slider = ctl<QSlider>(demo_id::kLightSliders[i]);
    // Brightness sliders span 0 to 200, the same range as the brightness field.
    slider->setRange(0, 200);
    slider->setValue(0);
    ctl<QLineEdit>(demo_id::kLightSliderValues[i])->setText("0");
  }
  auto* ratio = ctl<QSlider>(kSpeedRatioSlider);
  // Blocks valueChanged while the range and value are set, so OnHScroll does not run.
  const QSignalBlocker quiet(ratio);
  ratio->setRange(kRatioSliderMin, kRatioSliderMax);
  ratio->setValue(kRatioSliderStart);
  for (std::size_t i = 0; i < kJogButtons.size(); ++i) {
    jog_buttons_[i]->set_mode(kJogButtons[i].mode);
    // Zero speeds until apply_jog_speeds sets the read ones at the end of the refresh.
    jog_buttons_[i]->set_speeds(JogSpeeds{});
  }
}

void Cdemo::set_up_input_list() {
  auto* list = ctl<QTableWidget>(kInputList);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setShowGrid(true);
  list->verticalHeader()->hide();
  list->setColumnCount(2);
  list->setHorizontalHeaderLabels({shown(demo_text("Item")), shown(demo_text("Value"))});
  // Two columns, each half the list's width.
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  const std::string input = demo_text("General purpose input");
  // Rows follow the kRow indices the poll writes: emergency stop, probe, inputs 1 to 3, then
  // collision.
  const std::string rows[kInputRows] = {
      demo_text("Emergency stop switch"), demo_text("Touch probe"), input + "1", input + "2", input + "3",
      demo_text("Collided signal")};
  list->setRowCount(kInputRows);
  for (int row = 0; row < kInputRows; ++row) {
    list->setItem(row, 0, new QTableWidgetItem(shown(rows[row])));
    list->setItem(row, 1, new QTableWidgetItem());
  }
}

void Cdemo::lock_out() {
  for (const int id : kLockedWithoutLink) control_widget(id)->setEnabled(false);
  for (std::size_t i = 0; i < 16; ++i) jog_buttons_[i]->setEnabled(false);
  theApp.prompt->message(this, Notice{"控制器连接失败,无法使用!", "", NoticeIcon::none});
}

void Cdemo::refresh_from_controller() {
  Controller& controller = *theApp.controller;
  controller.get_output(&output_word_);
  // Active low: a cleared bit shows as a ticked output.
  for (int k = 0; k < 3; ++k) ctl<QAbstractButton>(kOutputs[k])->setChecked((output_word_ & (1 << k)) == 0);
  refresh_lights();

  refresh_max_speeds();
  // Repeats the read while parameters fail and the user answers yes; any other answer keeps the
  // fields as read, with the missing ones marked.
  while (true) {
    const UnreadParams unread = read_params_into_fields();
    if (unread.empty()) break;
    // Shown before the question, so the user sees which fields are missing.
    show_fields();
    // Without a controller the lock-out tells it; there is nothing to read again.
    if (g_connected == 0) break;
    if (theApp.prompt->message(this, unread_question(unread, to_utf8(windowTitle())), PromptButtons::yes_no) !=
        PromptAnswer::yes)
      break;
  }

  // A non-zero entry here means a U axis is fitted; otherwise U's homing, point-move and jog
  // buttons are disabled.
  u_axis_fitted_ = g_function_describe[kFourthAxisConfig] != 0;
  if (!u_axis_fitted_)
    for (const int id : kFourthAxisControls) control_widget(id)->setEnabled(false);

  show_fields();
  // The jog buttons get the speeds just read.
  apply_jog_speeds();
}

UnreadParams Cdemo::read_params_into_fields() {
  Controller& controller = *theApp.controller;
  UnreadParams unread;
  // Cleared on each read, so only the fields this read missed are marked.
  unread_fields_.clear();
  const auto homing_speed = [&](int axis, int number) {
    if (const Read<float> speed = unread.note(number, read_finite_f32(controller, number)))
      fields_.homing_speed[axis] = *speed;
    else
      unread_fields_.insert(kHomingSpeedFields[axis]);
  };
  // Jog speeds come from the max speeds, which must already be refreshed.
  for (int axis = 0; axis < 4; ++axis) fields_.jog_speed[axis] = jog_speed_from_max(max_speeds_[axis]);

  // U's homing speed is read before the U units, so the conversion below uses the fresh value.
  homing_speed(kAxisU, kHomingSpeedUParam);
  u_units_ = read_u_units(controller, &unread);
  const QString unit = shown(lookup_text(
      "Setting guide step1", u_units_.in_pulses() ? "Unit_Pulse_Per_second" : "Unit_ShiftHolds_Per_second"));
  // In pulse mode U's homing and jog speeds are shown in pulses: with a resolution of 0.5, a
  // homing speed of 10 shows as 20.
  if (u_units_.in_pulses()) {
    // A resolution of 0 leaves the values unconverted rather than infinite.
    if (const auto homing = u_units_.homing_speed_in_pulses(fields_.homing_speed[kAxisU]))
      fields_.homing_speed[kAxisU] = *homing;
    if (const auto jog = u_units_.jog_speed_in_pulses(fields_.jog_speed[kAxisU])) fields_.jog_speed[kAxisU] = *jog;
  }
  for (const int id : kUUnitLabels) ctl<QLabel>(id)->setText(unit);

  // Shown as read; switching the joystick on writes back what was not typed
  // over exactly as read.
  joystick_speeds_ = read_joystick_speeds(controller);
  unread.add(joystick_speeds_.failed);
  show_joystick_speeds();

  // The X to Z homing speeds come last; their parameters are numbered by axis.
  for (int axis = 0; axis < 3; ++axis) homing_speed(axis, proto::axis_param(axis, proto::axis_offset::kHomingSpeed));
  return unread;
}

void Cdemo::show_joystick_speeds() {
  for (int axis = 0; axis < 3; ++axis) {
    auto* field = ctl<QLineEdit>(kJoystickHighFields[axis]);
    // An unread high speed shows as missing.
    if (!joystick_speeds_.high[axis]) {
      show_missing(field);
      continue;
    }
    // The high speed is held as raw bits and read as a float; a non-finite one shows as 0.
    const float high = std::bit_cast<float>(*joystick_speeds_.high[axis]);
    show_fixed(field, std::isfinite(high) ? high : 0.0f, 2);
  }
  // Without a high speed on X there is no ratio to show.
  auto* ratio_field = ctl<QLineEdit>(kJoystickRatioField);
  // When X's high speed is zero, the ratio goes through show_value with an empty text instead of
  // two decimals.
  const std::optional<double> ratio = stored_joystick_ratio(joystick_speeds_);
  if (!ratio)
    show_missing(ratio_field);
  else if (std::bit_cast<float>(*joystick_speeds_.high[0]) != 0.0f)
    show_fixed(ratio_field, *ratio, 2);
  else
    show_value(ratio_field, QString(), *ratio);
}

template <class Visit>
void Cdemo::for_each_field(Visit&& visit) {
  const std::optional<RealRange> any_real;
  const std::optional<IntRange> any_int;
  for (int axis = 0; axis < 4; ++axis) {
    visit(kHomingSpeedFields[axis], fields_.homing_speed[axis], any_real);
    visit(kTargetFields[axis], fields_.target[axis], any_real);
    visit(kJogSpeedFields[axis], fields_.jog_speed[axis], any_real);
    visit(kStartFields[axis], fields_.start[axis], any_real);
    visit(kEndFields[axis], fields_.end[axis], any_real);
  }
  visit(1184, fields_.set_count, any_int);
  visit(1192, fields_.dwell_ms, std::optional(IntRange{0, 10000}));
  visit(1182, fields_.light_channel, any_int);
  visit(1174, fields_.brightness, std::optional(IntRange{0, 200}));
  visit(1337, fields_.ring_level, std::optional(IntRange{1, 16}));
  visit(1338, fields_.bottom_level, std::optional(IntRange{1, 16}));
  visit(1340, fields_.coaxial_level, std::optional(IntRange{1, 16}));
  visit(kLiftSpeedField, fields_.lift_speed, std::optional(IntRange{-1, 64000}));
  visit(1015, fields_.lift_target, std::optional(IntRange{-256000, 0}));
  visit(1483, fields_.zoom_target, any_int);
}

bool Cdemo::read_fields() {
  // What the controller gave goes back as it came and never blocks a handler.
  DataExchange values(this, nullptr, ShownValues::pass);
  for_each_field([&](int id, auto& member, const auto& range) {
    // Integer members go through the integer exchange with their range, and the others through the
    // real exchange.
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::int32_t>)
      values.integer(ctl<QLineEdit>(id), member, range);
    else
      values.real(ctl<QLineEdit>(id), member, range);
  });
  // If any field fails, the whole read fails and the calling handler does nothing.
  if (!values.commit()) return false;
  // The monitor group is checked where it is used, so a wrong one never
  // blocks another handler: a group the controller holds is taken, any other
  // text is left for the group's own Apply to refuse.
  if (const auto group = parse_int(to_utf8(ctl<QLineEdit>(kMonitorGroupField)->text().trimmed()));
      group && *group >= 0 && *group < proto::kMonitorGroups)
    fields_.monitor_group = static_cast<std::int32_t>(*group);
  return true;
}

// Reads only the monitor group field, with the given range or none; gives nullopt when the field
// does not pass.
std::optional<std::int32_t> Cdemo::monitor_group_field(std::optional<IntRange> range) {
  std::int32_t group = fields_.monitor_group;
  DataExchange value(this, nullptr, ShownValues::pass);
  value.integer(ctl<QLineEdit>(kMonitorGroupField), group, range);
  if (!value.commit()) return std::nullopt;
  return group;
}

void Cdemo::show_fields() {
  // Fields the last refresh could not read show as missing instead of an old value. Floats show
  // with 6 significant digits and doubles with 15.
  for_each_field([&](int id, auto& member, const auto&) {
    using Member = std::decay_t<decltype(member)>;
    if (unread_fields_.contains(id))
      show_missing(ctl<QLineEdit>(id));
    else if constexpr (std::is_same_v<Member, std::int32_t>)
      show_int(ctl<QLineEdit>(id), member);
    else
      show_general(ctl<QLineEdit>(id), member, std::is_same_v<Member, float> ? 6 : 15);
  });
  show_int(ctl<QLineEdit>(kMonitorGroupField), fields_.monitor_group);
  // The burn-in's actual count is shown with the fields.
  show_int(ctl<QLineEdit>(demo_id::kActualCount), burn_in_.actual_count());
}

void Cdemo::refresh_max_speeds() { max_speeds_ = read_max_speeds(*theApp.controller); }

void Cdemo::tell_refusal(const ClaimRefusal& refusal) {
  theApp.prompt->message(this, Notice{claim_refusal_text(refusal), "", NoticeIcon::exclamation});
}

void Cdemo::show_status(const std::string& text) { ctl<QLabel>(demo_id::kStatusLine)->setText(shown(text)); }

// ---- Motion handlers.

void Cdemo::home_axis(int axis) {
  // A field that does not pass cancels the homing.
  if (!read_fields()) return;
  OffThreadController controller(*theApp.controller);
  auto* field = ctl<QLineEdit>(kHomingSpeedFields[axis]);
  // The U homing speed is the controller's, whatever was typed; an axis whose
  // speed the refresh could not read and nobody typed reads it now.
  if (axis == kAxisU || shows_missing(field)) {
    // Reads U's own parameter, or the axis's homing-speed parameter, now.
    const int number = axis == kAxisU ? kHomingSpeedUParam : proto::axis_param(axis, proto::axis_offset::kHomingSpeed);
    UnreadParams unread;
    const Read<float> speed = unread.note(number, read_finite_f32(controller, number));
    if (!speed) {
      // No homing at a speed nobody gave.
      unread_fields_.insert(kHomingSpeedFields[axis]);
      show_missing(field);
      // The message lists the parameter that failed.
      theApp.prompt->message(this,
                             Notice{join(lookup_text("Read failures", "Not read"), "\r\n", failed_read_lines(unread)),
                                    to_utf8(windowTitle()), NoticeIcon::error});
      return;
    }
    unread_fields_.erase(kHomingSpeedFields[axis]);
    fields_.homing_speed[axis] = *speed;
    show_general(field, fields_.homing_speed[axis]);
  }
  if (axis != kAxisU) refresh_max_speeds();
  // The poll stops watching this axis first, so the window's own earlier motion does not block the
  // new claim.
  poll_.release_motions(axis_bit(axis));
  MotionStart homing = start_homing(controller, axis, fields_.homing_speed[axis]);
  if (homing.refused) return tell_refusal(*homing.refused);
  const int result = homing.calls.front().result;
  // Only a homing that started is watched, and its claim passes to the poll; on a failed call the
  // claim is dropped here.
  if (result == 0) poll_.watch_homing(axis, fields_.homing_speed[axis], std::move(homing.claim));
  show_status(texts_.report(result, "movaris_go_home"));
}

void Cdemo::move_axis_to_target(int axis) {
  if (!read_fields()) return;
  refresh_max_speeds();
  // The slider's ratio scales the axis's max speed: a ratio of 0.25 and a max of 80 give 20.
  const double speed = ratio_ * max_speeds_[axis];
  poll_.release_motions(axis_bit(axis));
  MotionStart move = start_point_move(*theApp.controller, axis, speed, fields_.target[axis]);
  if (move.refused) return tell_refusal(*move.refused);
  const int result = move.calls.front().result;
  // Only the moved axis is watched; the other axes' targets are ignored.
  if (result == 0) poll_.watch_motion(axis_bit(axis), fields_.target, speed, std::move(move.claim));
  show_status(texts_.report(result, "movaris_single_move_to"));
}

void Cdemo::linear_move_to(bool to_end) {
  if (!read_fields()) return;
  // The end or the start positions, depending on the button.
  const AxisValues positions = to_end ? fields_.end : fields_.start;
  refresh_max_speeds();
  AxisSelection selection;
  selection.x = ctl<QAbstractButton>(kAxisChoices[0])->isChecked();
  selection.y = ctl<QAbstractButton>(kAxisChoices[1])->isChecked();
  selection.z = ctl<QAbstractButton>(kAxisChoices[2])->isChecked();
  // With no axis ticked, nothing is released or claimed.
  if (!selection.any()) {
    theApp.prompt->message(this,
                           Notice{"至少勾选一个轴！\r\nPlease select at least one axis first.", "", NoticeIcon::none});
    return;
  }
  // The window's own motion under way on these axes gives way to the new one.
  poll_.release_motions((selection.x ? axis_bit(0) : 0u) | (selection.y ? axis_bit(1) : 0u) |
                        (selection.z ? axis_bit(2) : 0u));
  MotionStart move = coordinated_move(*theApp.controller, selection, positions, max_speeds_, ratio_);
  if (move.refused) return tell_refusal(*move.refused);
  // There is one call for a combined move, or one per axis. Each call that started is watched with
  // its own part of the claim, and the status line ends up showing the last call's result.
  for (const CallResult& call : move.calls) {
    if (call.result == 0) poll_.watch_motion(call.axes, positions, call.speed, move.claim.split(call.axes));
    show_status(texts_.report(call.result, call.call));
  }
}

void Cdemo::stop_all(int mode) {
  OffThreadController controller(*theApp.controller);
  // Every axis is told to stop, and the shown number is the outcome's sum.
  const StopOutcome outcome = stop_every_axis(controller, mode);
  // The burn-in is completed and all watched motions are released, whatever the stops returned.
  burn_in_.complete();
  poll_.release_motions();
  show_status(texts_.report_as(outcome.ok(), outcome.sum, "movaris_stop"));
}

void Cdemo::clear_axis_status() {
  for (int axis = 0; axis < 4; ++axis) theApp.controller->clear_status(axis);
}

void Cdemo::zero_coordinates() {
  for (int axis = 0; axis < 4; ++axis) theApp.controller->set_scale2(axis, 0.0);
}

void Cdemo::zero_command_counts() {
  const std::array<int, 4> zeros{};
  theApp.controller->set_pulse_count(zeros.data());
}

void Cdemo::copy_position_to(const std::array<int, 3>& fields) {
  // The numbers take effect at the next data exchange.
  for (int axis = 0; axis < 3; ++axis)
    ctl<QLineEdit>(fields[axis])->setText(ctl<QLineEdit>(demo_id::kPositions[axis])->text());
}

void Cdemo::set_output(int output) {
  // The outputs go out even when another field does not pass.
  read_fields();
  // Output 1 is bit 0: ticking output 2 clears 0x2 in the word.
  const int bit = 1 << (output - 1);
  // Active low: a ticked output is a cleared bit.
  if (ctl<QAbstractButton>(kOutputs[output - 1])->isChecked())
    output_word_ &= ~bit;
  else
    output_word_ |= bit;
  theApp.controller->set_output(output_word_);
}

void Cdemo::apply_jog_speeds() {
  // Leaving the lift speed field with a bad number would come back here
  // from the message's focus change.
  if (applying_jog_speeds_) return;
  // Cleared on every path, including when the read fails.
  applying_jog_speeds_ = true;
  if (read_fields()) {
    // U's jog speed passes through the U units for the buttons; the lift speed comes fifth.
    const JogSpeeds speeds{fields_.jog_speed[0], fields_.jog_speed[1], fields_.jog_speed[2],
                           u_units_.jog_speed_for_button(fields_.jog_speed[kAxisU]),
                           static_cast<double>(fields_.lift_speed)};
    for (CMyButton* button : jog_buttons_) button->set_speeds(speeds);
  }
  applying_jog_speeds_ = false;
}

void Cdemo::OnHScroll(int position) {
  // Uses the same mapping as OnInitDialog: position 250 gives 0.2500.
  ratio_ = speed_ratio_of(position);
  ctl<QLineEdit>(kSpeedRatioText)->setText(QString::fromStdString(format_fixed(ratio_, 4)));
}

void Cdemo::toggle_joystick(bool ticked) {
  Controller& controller = *theApp.controller;
  auto* button = ctl<QAbstractButton>(demo_id::kJoystickEnable);
  // Switching off only disables the joystick; nothing is written.
  if (!ticked) {
    controller.disable_joystick();
    return;
  }
  // What was typed is checked before anything is written or stored; what
  // still shows the controller's value goes back as read. A text that is no
  // number is refused (it would write 0); the fields have no range.
  auto* ratio_field = ctl<QLineEdit>(kJoystickRatioField);
  float ratio = 0.0f;
  std::array<double, 3> high{};
  DataExchange values(this, nullptr, ShownValues::pass);
  values.real(ratio_field, ratio);
  for (int axis = 0; axis < 3; ++axis) values.real(ctl<QLineEdit>(kJoystickHighFields[axis]), high[axis]);
  // A field that fails unticks the switch and writes nothing.
  if (!values.commit()) {
    button->setChecked(false);
    return;
  }
  // A field counts as typed when it no longer holds the value it was filled with and is not marked
  // missing.
  const auto typed_value = [](const QLineEdit* field) { return !untouched_value(field) && !shows_missing(field); };
  TypedJoystickSpeeds typed;
  if (typed_value(ratio_field)) typed.ratio = ratio;
  for (int axis = 0; axis < 3; ++axis)
    if (typed_value(ctl<QLineEdit>(kJoystickHighFields[axis]))) typed.high[axis] = high[axis];
  // A speed nobody read or typed is never written: the switch writes
  // nothing until it is read again or typed.
  if (const UnreadParams unread = unread_joystick_speeds(joystick_speeds_, typed); !unread.empty()) {
    // The switch stays off; answering yes reads the speeds again, so the next try can write them.
    button->setChecked(false);
    if (theApp.prompt->message(this, unwritten_question(unread, to_utf8(windowTitle())), PromptButtons::yes_no) ==
        PromptAnswer::yes) {
      joystick_speeds_ = read_joystick_speeds(controller);
      show_joystick_speeds();
    }
    return;
  }
  // The read speeds merged with the typed ones are written under the login password; the callback
  // saves to flash behind a wait dialog.
  const JoystickSwitch outcome =
      switch_joystick_on(controller, g_login_password, joystick_speeds(joystick_speeds_, typed),
                         [this] { return save_to_flash_with_wait_dialog(this); });
  if (outcome.enable_result) show_status(texts_.report(*outcome.enable_result, "movaris_enable_joystick"));
  // The tick follows the outcome, so a switch that failed is unticked.
  button->setChecked(outcome.on);
  if (!outcome.writes.ok()) theApp.prompt->message(this, write_failures_notice(outcome.writes, to_utf8(windowTitle())));
}

// ---- Burn-in, probe log and monitor.

void Cdemo::start_burn_in() {
  // The fields must pass before the axes are checked.
  if (!read_fields()) return;
  std::array<bool, 4> selected{};
  for (int axis = 0; axis < 4; ++axis) selected[axis] = ctl<QAbstractButton>(kAxisChoices[axis])->isChecked();
  if (std::none_of(selected.begin(), selected.end(), [](bool on) { return on; })) {
    theApp.prompt->message(this, Notice{demo_text("No axis be selected"), "", NoticeIcon::none});
    return;
  }
  if (!read_fields()) return;
  refresh_max_speeds();
  BurnInPlan plan;
  plan.set_count = fields_.set_count;
  plan.dwell_ms = fields_.dwell_ms;
  // The axis mask is worked out from the ticked axes and the start and end positions.
  plan.axis_mask = burn_in_axis_mask(selected, fields_.start, fields_.end);
  plan.start = fields_.start;
  plan.end = fields_.end;
  // The run's first move goes out at the next tick: claiming before the
  // joystick goes off keeps a refused run from sending anything.
  if (const auto refused = burn_in_.start(plan)) {
    // A refused run has sent nothing to the controller.
    tell_refusal(*refused);
    return;
  }
  // The joystick goes off only for a run that started.
  OffThreadController(*theApp.controller).disable_joystick();
}

void Cdemo::complete_burn_in() { burn_in_.complete(); }

void Cdemo::clear_probe_log() {
  // Clears the text and the numbering; the data file keeps its lines.
  probe_log_.clear();
  ctl<QPlainTextEdit>(kProbeLogField)->clear();
}

void Cdemo::show_probe_log() {
  auto* log = ctl<QPlainTextEdit>(kProbeLogField);
  // The whole log is rewritten each time it grows.
  log->setPlainText(shown(probe_log_.text()));
  // The newest line in view.
  log->setFocus(Qt::OtherFocusReason);
  // Selecting all puts the cursor at the end, which is then scrolled into view.
  log->selectAll();
  log->ensureCursorVisible();
}

void Cdemo::apply_monitor_group() {
  // The next tick asks the controller for this group: it must be one of its.
  if (!read_fields()) return;
  // Only groups 0 up to kMonitorGroups − 1 pass; a field that fails keeps the old group.
  if (const auto group = monitor_group_field(IntRange{0, proto::kMonitorGroups - 1})) fields_.monitor_group = *group;
}

void Cdemo::show_group_help() {
  if (!read_fields()) return;
  // Any number: a group the controller does not have just has no note.
  const auto group = monitor_group_field(std::nullopt);
  if (!group) return;
  std::string text = join("第", format_int(*group), "组参数定义:\r\n");
  // A group outside that range shows only the heading.
  if (*group >= 0 && *group < proto::kMonitorGroups) text += demo_text(join("Param note", format_int(*group)));
  theApp.prompt->message(this, Notice{text, "", NoticeIcon::none});
}

// ---- Poll.

void Cdemo::OnTimer() {
  // The inputs are copied, so the off-thread tick reads no window state.
  PollInputs inputs;
  inputs.connected = g_connected != 0;
  inputs.u_axis_fitted = u_axis_fitted_;
  inputs.monitor_group = fields_.monitor_group;
  inputs.light_model = lights_.model();
  inputs.u_units = u_units_;
  inputs.max_speeds = max_speeds_;
  inputs.speed_ratio = ratio_;
  // The reads (and the burn-in's moves) wait off the window's thread; ticks
  // that come meanwhile are skipped.
  if (ticking_) return;
  // Set around the wait, so a timer tick that arrives meanwhile is skipped and a controller_back
  // is deferred.
  ticking_ = true;
  const DemoView view = wait_off_thread([&] { return poll_.tick(inputs); });
  ticking_ = false;
  // A controller_back that came during the tick resumes the poll now, before the view is applied.
  if (std::exchange(resume_after_tick_, false)) poll_.resume();
  apply(view);
  // A refresh requested elsewhere runs after the view is applied, on the window's thread.
  if (g_demo_refresh_pending != 0) {
    g_demo_refresh_pending = 0;
    refresh_from_controller();
  }
}

void Cdemo::apply(const DemoView& view) {
  // Texts, lamps, enables and ticks are applied in that order.
  for (const auto& [id, text] : view.texts) set_control_text(control_widget(id), shown(text));
  for (const auto& [id, lit] : view.lamps) lamp_.show(ctl<QLabel>(id), lit);
  for (const auto& [id, on] : view.enabled) control_widget(id)->setEnabled(on);
  for (const auto& [id, on] : view.ticks) ctl<QAbstractButton>(id)->setChecked(on);
  auto* list = ctl<QTableWidget>(kInputList);
  for (int row = 0; row < kInputRows; ++row) {
    QTableWidgetItem* item = list->item(row, 1);
    // Only rows the view set, and whose text changed, are written.
    if (view.inputs[row] && item != nullptr && item->text() != shown(*view.inputs[row]))
      item->setText(shown(*view.inputs[row]));
  }
  if (view.probe_log_grew) show_probe_log();
  // The controller's last error is copied to the global.
  if (view.last_error) g_last_error = *view.last_error;
}

// ---- Keys and closing.

bool Cdemo::eventFilter(QObject* watched, QEvent* event) {
  // Focus leaving the lift speed field reapplies the jog speeds; the event still goes on to the
  // base filter.
  if (event->type() == QEvent::FocusOut && watched == control_widget(kLiftSpeedField)) apply_jog_speeds();
  return ToolWindow::eventFilter(watched, event);
}

void Cdemo::close_sequence() {
  // Marked first, so a later reject or destruction does not run it again.
  closed_ = true;
  // Every axis is told to decelerate and the joystick goes off before the timer stops.
  for (int axis = 0; axis < 4; ++axis) theApp.controller->stop(axis, proto::stop_mode::kDecelerate);
  theApp.controller->disable_joystick();
  timer_.stop();
  // Cleared only if it still points to this window.
  if (theApp.m_pDemoDlg == this) theApp.m_pDemoDlg = nullptr;
}

void Cdemo::reject() {
  if (!closed_) close_sequence();
  ToolWindow::reject();
}

}  // namespace tunewright
