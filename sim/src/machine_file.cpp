/*
 * Builds a Machine from parsed INI data. Every section must be known; [Machine] and one section
 * per axis name are then read through Section, which looks keys up by their lowercased names,
 * records each key it reads and throws runtime_error naming the section and key when a key is
 * missing, malformed or unexpected. check_machine then applies the range rules, and
 * read_machine_file puts the file path in front of any such error.
 */
#include "movaris/sim/machine_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

namespace movaris::sim {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower gets each char as unsigned char, since a negative char value would be undefined
  // behaviour.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The keys of one section, each to be read once; every problem names the key.
class Section {
 public:
  Section(const IniData& ini, std::string name) : name_(std::move(name)) {
    // The section is looked up by its lowercased name, while the name as written is kept for
    // messages.
    const auto it = ini.find(lower(name_));
    if (it == ini.end()) throw std::runtime_error("[" + name_ + "]: section missing");
    keys_ = &it->second;
  }

  double number(const char* key) {
    const std::string& text = value(key);
    double v = 0.0;
    // from_chars reads the C locale's numbers whatever the process locale.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Rejects empty text, trailing characters and out-of-range values; "12mm" fails because
    // parsing stops at "m", and "inf" parses but is not finite.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v))
      fail(key, "not a number: " + text);
    return v;
  }
  std::optional<double> number_or_none(const char* key) {
    // "none" in any case means no value; the key still counts as read.
    if (lower(value(key)) == "none") return std::nullopt;
    return number(key);
  }
  // Only "0" and "1" are accepted, so "true" fails.
  bool flag(const char* key) { return choice<bool>(key, {{"0", false}, {"1", true}}, "0 or 1"); }
  int sign(const char* key) { return choice<int>(key, {{"1", 1}, {"-1", -1}}, "1 or -1"); }
  SwitchType switch_type(const char* key) {
    return choice<SwitchType>(key, {{"no", SwitchType::normally_open}, {"nc", SwitchType::normally_closed}},
                              "NO or NC");
  }
  ScaleKind scale(const char* key) {
    return choice<ScaleKind>(key, {{"fitted", ScaleKind::fitted}, {"dead", ScaleKind::dead}, {"none", ScaleKind::none}},
                             "fitted, dead or none");
  }
  // Keys nobody asked for are typing errors.
  void no_other_keys() const {
    for (const auto& [key, text] : *keys_)
      if (!used_.count(key)) throw std::runtime_error("[" + name_ + "] " + key + ": unknown key");
  }

 private:
  const std::string& value(const char* key) {
    const auto it = keys_->find(lower(key));
    if (it == keys_->end()) fail(key, "missing");
    // The stored key is recorded, so no_other_keys can find every key never asked for.
    used_.insert(it->first);
    return it->second;
  }
  template <class T>
  T choice(const char* key, std::initializer_list<std::pair<const char*, T>> options, const char* what) {
    const std::string text = lower(value(key));
    for (const auto& [spelling, result] : options)
      if (text == spelling) return result;
    // fail never returns, so the template needs no return after the loop.
    fail(key, std::string("must be ") + what);
  }
  [[noreturn]] void fail(const char* key, const std::string& what) const {
    throw std::runtime_error("[" + name_ + "] " + key + ": " + what);
  }

  std::string name_;
  const std::map<std::string, std::string>* keys_ = nullptr;
  std::set<std::string> used_;
};

LimitSwitch limit_switch(Section& s, const char* position_key, const char* type_key) {
  LimitSwitch sw;
  // A switch position of "none" means no switch is fitted and the trigger is 0, but its type key
  // is still required.
  const std::optional<double> trigger = s.number_or_none(position_key);
  sw.fitted = trigger.has_value();
  sw.trigger = trigger.value_or(0.0);
  sw.type = s.switch_type(type_key);
  return sw;
}

AxisMachine axis_machine(Section& s) {
  AxisMachine a;
  a.hard_min = s.number("HardMin");
  a.hard_max = s.number("HardMax");
  a.negative = limit_switch(s, "NegativeSwitch", "NegativeSwitchType");
  a.positive = limit_switch(s, "PositiveSwitch", "PositiveSwitchType");
  a.switches_swapped = s.flag("SwitchesSwapped");
  a.motor_sign = s.sign("MotorSign");
  a.scale_sign = s.sign("ScaleSign");
  a.scale = s.scale("Scale");
  a.resolution = s.number("Resolution");
  a.pulses_per_mm = s.number("PulsesPerMm");
  a.reference_mark = s.number_or_none("ReferenceMark");
  a.drive_lag = s.number("DriveLag");
  a.start = s.number("Start");
  // Each axis section must hold exactly the keys read above.
  s.no_other_keys();
  return a;
}

}  // namespace

Machine machine_from_ini(const IniData& ini) {
  static const std::set<std::string> kSections = {"machine", "x", "y", "z", "u"};
  for (const auto& [section, keys] : ini) {
    // An empty section name stands for keys placed before the first header.
    if (section.empty()) throw std::runtime_error("keys before the first section");
    if (!kSections.count(section)) throw std::runtime_error("[" + section + "]: unknown section");
  }
  Machine m;
  Section general(ini, "Machine");
  m.probe_fitted = general.flag("Probe");
  m.joystick_box_fitted = general.flag("JoystickBox");
  const double supply = general.number("JoystickSupply");
  // The range and whole-number checks run before the cast to uint16, so 512.5 or 2000 are rejected
  // rather than truncated.
  if (!(supply >= 0 && supply <= 1023 && supply == std::floor(supply)))
    throw std::runtime_error("[Machine] JoystickSupply: must be a whole number in 0..1023");
  m.joystick_supply = static_cast<std::uint16_t>(supply);
  general.no_other_keys();
  // One section is read per name in kAxisNames, in axis order.
  for (std::size_t i = 0; i < m.axes.size(); ++i) {
    Section s(ini, kAxisNames[i]);
    m.axes[i] = axis_machine(s);
  }
  // Range rules are checked only after every key has parsed.
  if (const std::string problem = check_machine(m); !problem.empty()) throw std::runtime_error(problem);
  return m;
}

Machine read_machine_file(const std::string& path) {
  const IniData ini = read_ini_file(path);
  try {
    return machine_from_ini(ini);
  } catch (const std::runtime_error& e) {
    // Only errors from interpreting the data get the path prefix; read_ini_file runs outside the
    // try block.
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace movaris::sim
