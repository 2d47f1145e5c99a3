/*
 * Reads and writes the controller parameters behind the page's extra options, and checks, reads
 * and sets one reserve parameter chosen by number. The radio and check options are tables of
 * SwitchOption entries: each entry's read turns the parameter's integer into the option's state,
 * and its write turns the state back into an integer, so one table serves both directions. Reads
 * start from the caller's current values and keep any value whose read failed, listing it in the
 * result. Writes try every parameter not named in skip and collect each result in one
 * WriteOutcome.
 */
#include "tunewright/tuning/more_options.h"

#include <algorithm>
#include <bit>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

using Test = SwitchOption::Test;
// Caption of every notice built here.
const char* const kCaption = "参数设置";

int backlash_param(int axis) { return proto::axis_param(axis, proto::axis_offset::kBacklash); }

std::string more_text(std::string_view key) { return lookup_text("More", key); }

// Drops spaces and tabs at both ends, so "  12\t" gives "12"; text that is blank throughout gives
// an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Two-line message: each of the two texts is followed by the same result. The first line ends in a
// full-width exclamation mark and CRLF, the second in "!".
std::string result_pair(const char* first, int result, const char* second) {
  return join(first, format_int(result), "！\r\n", second, format_int(result), "!");
}

}  // namespace

// Entry i is o.radios[i] on both read and write, so the order here fixes which parameter each
// radio stands for.
const std::array<SwitchOption, 3> kRadioOptions{{
    {proto::param::kIoModule, Test::differs, -1, 1, -1},
    {proto::param::kPowerOnOrder, Test::differs, -1, 0, -1},
    {proto::param::kBacklashMode, Test::differs, -1, 0, -1},
}};

// Entry i is o.checks[i]; reordering these entries moves values between check boxes.
const std::array<SwitchOption, 7> kCheckOptions{{
    {proto::param::kProbeIjkInverse, Test::differs, -1, 0, -1},
    {proto::param::kLimitRebound, Test::equals, 1, 1, 0},
    {proto::param::kDoubleYScale, Test::equals, 1, 1, 0},
    {proto::param::kSpeedKnobJoystick, Test::equals, -1, -1, 1},
    {proto::param::kF1JoystickSwitch, Test::equals, 1, 1, 0},
    {proto::param::kFreeHomingSpeed, Test::differs, -1, 1, -1},
    {proto::param::kShortMoveRebound, Test::equals, 1, 1, -1},
}};

// Returns a copy of before with each successful read applied; the parameter of each failed read is
// noted in read.failed.
OptionsRead read_more_options(Controller& controller, const MoreOptions& before) {
  OptionsRead read;
  read.options = before;
  MoreOptions& o = read.options;
  // Assigns what was read; a failed read leaves the member as it was.
  const auto i32 = [&](int number, auto&& assign) {
    if (const Read<std::int32_t> value = read.failed.note(number, read_param_i32(controller, number))) assign(*value);
  };
  for (std::size_t i = 0; i < kRadioOptions.size(); ++i)
    i32(kRadioOptions[i].number, [&](std::int32_t v) { o.radios[i] = kRadioOptions[i].read(v); });
  // Backlash is a float per axis; its parameter number comes from the axis and the backlash
  // offset.
  for (std::size_t axis = 0; axis < o.backlash.size(); ++axis) {
    const int number = backlash_param(static_cast<int>(axis));
    if (const Read<float> value = read.failed.note(number, read_param_f32(controller, number)))
      o.backlash[axis] = *value;
  }
  for (std::size_t i = 0; i < kCheckOptions.size(); ++i)
    i32(kCheckOptions[i].number, [&](std::int32_t v) { o.checks[i] = kCheckOptions[i].read(v); });
  // The handwheel ratios are consecutive parameter numbers: ratio i is kHandwheelRatio1 + i, so i
  // = 2 reads kHandwheelRatio1 + 2.
  for (std::size_t i = 0; i < o.handwheel_ratios.size(); ++i)
    i32(proto::param::kHandwheelRatio1 + static_cast<int>(i), [&](std::int32_t v) { o.handwheel_ratios[i] = v; });
  i32(proto::param::kPressureSensitivity, [&](std::int32_t v) { o.sensitivity = v; });
  i32(proto::param::kLightSleepTime, [&](std::int32_t v) { o.light_sleep = v; });
  i32(proto::param::kCustomerCode, [&](std::int32_t v) { o.customer_code = v; });
  return read;
}

// Writes run in a fixed order (radios, backlash, handwheel ratios, sensitivity, sleep time,
// customer code, checks) that differs from the read order. A failing write does not stop the later
// ones; each result lands in outcome.
WriteOutcome write_more_options(Controller& controller, const MoreOptions& o, const std::vector<int>& skip) {
  WriteOutcome outcome;
  const auto skipped = [&](int number) { return std::find(skip.begin(), skip.end(), number) != skip.end(); };
  const auto i32 = [&](int number, std::int32_t value) {
    if (!skipped(number)) outcome.param_write(number, write_param_i32(controller, number, value));
  };
  // Any nonzero radio value counts as set before the table's write maps it to the parameter's
  // integer.
  for (std::size_t i = 0; i < kRadioOptions.size(); ++i)
    i32(kRadioOptions[i].number, kRadioOptions[i].write(o.radios[i] != 0));
  for (std::size_t axis = 0; axis < o.backlash.size(); ++axis) {
    const int number = backlash_param(static_cast<int>(axis));
    // Backlash goes out as a float write, so it needs its own skip test rather than the i32
    // helper.
    if (!skipped(number)) outcome.param_write(number, write_param_f32(controller, number, o.backlash[axis]));
  }
  for (std::size_t i = 0; i < o.handwheel_ratios.size(); ++i)
    i32(proto::param::kHandwheelRatio1 + static_cast<int>(i), o.handwheel_ratios[i]);
  i32(proto::param::kPressureSensitivity, o.sensitivity);
  i32(proto::param::kLightSleepTime, o.light_sleep);
  // Shown only, and written back as read.
  i32(proto::param::kCustomerCode, o.customer_code);
  for (std::size_t i = 0; i < kCheckOptions.size(); ++i)
    i32(kCheckOptions[i].number, kCheckOptions[i].write(o.checks[i]));
  return outcome;
}

// Refuses, in order: empty text, text that is not one whole number once trimmed, and a number
// below 0 or at or above kParameterCount. Only a number that passes all three comes back, with an
// empty notice.
ReserveNumber reserve_number(std::string_view text) {
  if (text.empty()) return {std::nullopt, {"请输入参数编号！", kCaption, NoticeIcon::error}};
  // A typo must not write a parameter nobody named.
  const auto whole = parse_int(trimmed(text));
  if (!whole) return {std::nullopt, {more_text("Reserve number not whole"), kCaption, NoticeIcon::error}};
  const std::int64_t number = *whole;
  if (number < 0 || number >= proto::kParameterCount)
    return {std::nullopt, {more_text("Reserve number range"), kCaption, NoticeIcon::error}};
  return {static_cast<int>(number), {}};
}

// Reads the same parameter twice, as int32 and as float, so the page can show both views of it.
ReserveRead reserve_read(Controller& controller, int number) {
  ReserveRead read;
  const auto failed = [](int result) {
    return Notice{result_pair("参数读取失败，返回值为", result, "参数设置失败，返回值为"), kCaption, NoticeIcon::error};
  };
  const Read<std::int32_t> value = read_param_i32(controller, number);
  // An integer read failure ends here with both texts empty.
  if (!value) {
    read.failure = failed(value.result);
    return read;
  }
  read.integer_text = format_int(*value);
  const Read<float> real = read_param_f32(controller, number);
  // A failing float read still leaves the integer text filled in.
  if (!real) {
    read.failure = failed(real.result);
    return read;
  }
  // The float is shown with six decimals.
  read.real_text = format_fixed(*real, 6);
  return read;
}

// The typed text must parse fully as a number once trimmed. The value written is the leading
// number of the untrimmed text: as a float for real, otherwise as an int32 from its leading
// integer.
Notice reserve_set(Controller& controller, int number, ReserveKind kind, std::string_view value_text) {
  if (value_text.empty())
    return {join("请输入P", format_int(number), "变量要设置的数据！"), kCaption, NoticeIcon::error};
  if (!parse_double(trimmed(value_text)))
    return {fill_in(more_text("Reserve value not a number"), {format_int(number)}), kCaption, NoticeIcon::error};
  const int result = kind == ReserveKind::real
                         ? write_param_f32(controller, number, static_cast<float>(leading_double(value_text)))
                         : write_param_i32(controller, number, static_cast<std::int32_t>(leading_int(value_text)));
  // Any nonzero result gives the failure message with that result; success gives an information
  // notice saying that saving is still needed.
  if (result != 0)
    return {result_pair("参数设置失败，返回值为", result, "参数设置失败，返回值为"), kCaption, NoticeIcon::error};
  return {
      "保留参数设置成功！若需保存，还需点击【保存】按钮。\r\n"
      "Parameter set successfully! To save, you also need to click the [Apply] button.",
      kCaption, NoticeIcon::information};
}

}  // namespace tunewright
