/*
 * Drives the lights by model. light_route picks the per-channel set_light call, a 160-channel
 * table or a 96-channel table. LightGroup keeps a block of levels, sends slider and single-channel
 * changes by that route and returns the report text, and steps a test channel through the light
 * solution's channels. It also reads the light identity and stored levels, and caps the ring level
 * for the lift light model. The test channel is a function-local static that a LightGroup holds by
 * reference, so it outlives any one group.
 */
#include "tunewright/demo/light_group.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/lights.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/accessory_commands.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// CMD_LIGHT_IDENTITY reply bytes of the stored ring, bottom and coaxial levels.
constexpr int kStoredLevelsAt = 3;
// Fourteen reply bytes are asked for; the stored ring, bottom and coaxial levels sit at bytes 3, 4
// and 5.
constexpr int kIdentityReplyLength = 14;
constexpr int kOrlumenRingLevelMax = 5;
// The light solution whose lights take the 96-channel table.
constexpr int kTable96Solution = 3;

// Every route but table_160 counts as the 96-channel table.
int channels_of(LightRoute route) {
  return route == LightRoute::table_160 ? proto::kTable160Channels : proto::kTable96Channels;
}

}  // namespace

// Models must match exactly. Any other model gets none, and apply_sliders and set_channel then
// send nothing.
LightRoute light_route(std::string_view model) {
  if (model == "Zel_8blocks" || model == "Velunar" || model == "Solvane") return LightRoute::set_light;
  if (model == "Castiva") return LightRoute::table_160;
  if (model == kLiftLightModel) return LightRoute::table_96;
  return LightRoute::none;
}

std::string_view light_call_name(LightRoute route) {
  switch (route) {
    case LightRoute::set_light:
      return "movaris_set_light";
    case LightRoute::table_160:
      return "movarisbased_castiva_set_light";
    case LightRoute::table_96:
      return "movarisbased_orlumen_set_light";
    case LightRoute::none:
      break;
  }
  return {};
}

// The model is kept only when the identity read returns 0.
LightIdentity read_light_identity(Controller& controller) {
  LightIdentity identity;
  std::string model;
  if (light_read_identity(controller, &model, &identity.rings, &identity.blocks, &identity.colours,
                          &identity.max_speed) == 0)
    identity.model = std::move(model);
  return identity;
}

// For example, 2 rings, 8 blocks, 3 colours and speed 100 append ",2 Rings,8 Blocks,3
// colors,MaxSpeed:100" to the model.
std::string light_group_caption(const LightIdentity& identity) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, ",%d Rings,%d Blocks,%d colors,MaxSpeed:%d", identity.rings, identity.blocks,
                identity.colours, identity.max_speed);
  return identity.model + numbers;
}

std::optional<LightLevelSet> read_stored_light_levels(Controller& controller) {
  // The buffer has the full payload size, though only kIdentityReplyLength bytes are asked for.
  std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
  const std::uint8_t none = 0;
  if (controller.super_command(proto::pass_through_code(proto::CMD_LIGHT_IDENTITY), 0, kIdentityReplyLength, &none,
                               reply.data()) != 0)
    return std::nullopt;
  // As stored: the window lets a value as read pass its checks and writes it
  // back unchanged.
  return LightLevelSet{reply[kStoredLevelsAt], reply[kStoredLevelsAt + 1], reply[kStoredLevelsAt + 2]};
}

// Only the ring level is capped, and only for the lift light model; for example, 7 becomes 5.
LightLevelSet levels_to_store(std::string_view model, LightLevelSet typed) {
  if (model == kLiftLightModel) typed.ring = std::min(typed.ring, kOrlumenRingLevelMax);
  return typed;
}

bool lift_panel_shown(std::string_view model, int lift_status) {
  return model == kLiftLightModel && (lift_status & proto::lift_status::kPresent) != 0;
}

// The value is the last channel, not the count: solution 0 steps through channels 0 to 7, solution
// 3 through 0 to 95, and solution 4 through 0 to 15.
int last_light_test_channel(int light_solution) {
  switch (light_solution) {
    case 0:
      return 7;
    case 3:
      return 95;
    case 4:
      return 15;
    default:
      // Solution 1, and the ones with no channel count of their own: the
      // surface channels that movaris_set_light carries.
      return proto::kSurfaceChannels - 1;
  }
}

int& program_light_test_channel() {
  static int channel = 0;
  return channel;
}

LightGroup::LightGroup(Controller& controller, const DemoTexts& texts, int& test_channel)
    : controller_(controller), texts_(texts), test_channel_(test_channel) {}

// The whole level block is sent each time.
std::string LightGroup::send_levels() {
  return texts_.report(controller_.set_light(levels_.data()), light_call_name(LightRoute::set_light));
}

// The shared table type is cut to the route's own table size.
std::string LightGroup::send_table(LightRoute route, const Table& table) {
  int result = 0;
  if (route == LightRoute::table_160)
    result = light_send_table_160(controller_, std::span(table).first<kLightTable160Size>());
  else
    result = light_send_table_96(controller_, std::span(table).first<kLightTable96Size>());
  return texts_.report(result, light_call_name(route));
}

// For a table of n channels, the surface level fills entries 0 to n-1, and bottom, coaxial and
// laser go to n, n+1 and n+2.
std::optional<std::string> LightGroup::apply_sliders(const LightSliders& sliders) {
  const LightRoute route = light_route(model_);
  switch (route) {
    case LightRoute::set_light:
      std::fill_n(levels_.begin(), proto::kSurfaceChannels, sliders.surface);
      levels_[proto::light_channel::kBottom] = sliders.bottom;
      levels_[proto::light_channel::kCoaxial] = sliders.coaxial;
      levels_[proto::light_channel::kLaser] = sliders.laser ? 1 : 0;
      return send_levels();
    case LightRoute::table_160:
    case LightRoute::table_96: {
      // A table of its own: the level block keeps what single channels set.
      Table table{};
      const int channels = channels_of(route);
      std::fill_n(table.begin(), channels, static_cast<std::uint8_t>(sliders.surface));
      table[channels] = static_cast<std::uint8_t>(sliders.bottom);
      table[channels + 1] = static_cast<std::uint8_t>(sliders.coaxial);
      table[channels + 2] = sliders.laser ? 1 : 0;
      return send_table(route, table);
    }
    case LightRoute::none:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> LightGroup::set_channel(int channel, int brightness) {
  // A channel out of range changes nothing and sends nothing.
  if (channel < 0 || channel >= kLightLevelCount) return std::nullopt;
  levels_[channel] = brightness;
  const LightRoute route = light_route(model_);
  switch (route) {
    case LightRoute::set_light:
      return send_levels();
    case LightRoute::table_160:
    case LightRoute::table_96: {
      Table table{};
      // The table routes send every stored level, each cut to a byte.
      std::transform(levels_.begin(), levels_.end(), table.begin(),
                     [](int level) { return static_cast<std::uint8_t>(level); });
      return send_table(route, table);
    }
    case LightRoute::none:
      break;
  }
  return std::nullopt;
}

// The solution is read on every step. Solution 3 sends a table lit only at the test channel. Any
// other solution zeroes the level block, which loses levels set earlier, and lights the test
// channel alone.
void LightGroup::step_test(int brightness) {
  // Without the solution the channel count is unknown: no light is lit.
  const Read<std::int32_t> read = read_param_i32(controller_, proto::param::kLightSolution);
  if (!read) return;
  const std::int32_t solution = *read;
  const int channel = test_channel_;
  if (solution == kTable96Solution) {
    Table table{};
    table[channel] = static_cast<std::uint8_t>(brightness);
    light_send_table_96(controller_, std::span(table).first<kLightTable96Size>());
  } else {
    levels_.fill(0);
    levels_[channel] = brightness;
    controller_.set_light(levels_.data());
  }
  // A channel beyond this solution's last (left by another solution) starts again at 0 too.
  test_channel_ = channel >= last_light_test_channel(solution) ? 0 : channel + 1;
}

}  // namespace tunewright
