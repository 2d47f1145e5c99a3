// The demo window's lights, without the window: the light controller's model
// and stored levels as the refresh reads them, what each model is sent (the
// level block through movaris_set_light, or a channel table), the three
// sliders and the laser, a single channel and the light test.
//
// Ownership: the window owns one LightGroup per opening (its model name and
// LightLevels block start empty and zero); the light-test channel is the
// program's, kept across openings. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tunewright/controller.h"
#include "tunewright/demo/demo_texts.h"

namespace tunewright {

// LightLevels: [0..39] surface channels, [40] bottom, [41] coaxial, [42]
// laser; movaris_set_light sends the low bytes of [0..42]. For the two
// table-driven models the low bytes of the whole block are a channel table.
inline constexpr int kLightLevelCount = 165;
using LightLevels = std::array<int, kLightLevelCount>;

// The light model that has a lift.
inline constexpr std::string_view kLiftLightModel = "Orlumen";

// How a model takes its lights.
enum class LightRoute { none, set_light, table_160, table_96 };
LightRoute light_route(std::string_view model);
// The name the status line gives the route's call; empty for none.
std::string_view light_call_name(LightRoute route);

// Light controller identity. A failed read is no model at all, never the
// model of index 0 that the zeroed reply would name.
struct LightIdentity {
  std::string model;  // empty: no model
  int rings = 0, blocks = 0, colours = 0, max_speed = 0;
};
LightIdentity read_light_identity(Controller& controller);
// "<model>,%d Rings,%d Blocks,%d colors,MaxSpeed:%d".
std::string light_group_caption(const LightIdentity& identity);

// The ring, bottom and coaxial levels the light controller stores (1..16).
struct LightLevelSet {
  int ring = 0, bottom = 0, coaxial = 0;
};
// CMD_LIGHT_IDENTITY reply bytes 3..5, as stored; nothing when the read failed.
std::optional<LightLevelSet> read_stored_light_levels(Controller& controller);
// What is stored for the levels typed: the Orlumen light takes a ring level of at most 5.
LightLevelSet levels_to_store(std::string_view model, LightLevelSet typed);

// The lift panel shows for the Orlumen light with a lift fitted (lift status bit 0x001).
bool lift_panel_shown(std::string_view model, int lift_status);

struct LightSliders {
  int surface = 0, bottom = 0, coaxial = 0;
  bool laser = false;
};

// The last channel the light test lights before it starts again at 0.
int last_light_test_channel(int light_solution);
// The program's light-test channel, shared by every window and solution.
int& program_light_test_channel();

class LightGroup {
 public:
  LightGroup(Controller& controller, const DemoTexts& texts, int& test_channel);

  void set_model(std::string model) { model_ = std::move(model); }
  const std::string& model() const { return model_; }
  const LightLevels& levels() const { return levels_; }

  // Each returns the status line, or nothing when it sent nothing (a model
  // that takes no lights, a channel outside 0..164).
  std::optional<std::string> apply_sliders(const LightSliders& sliders);
  std::optional<std::string> set_channel(int channel, int brightness);
  // Lights the test channel alone by the light solution P63 and moves on.
  // Reports nothing.
  void step_test(int brightness);

 private:
  using Table = std::array<std::uint8_t, kLightLevelCount>;
  std::string send_table(LightRoute route, const Table& table);
  std::string send_levels();

  Controller& controller_;
  const DemoTexts& texts_;
  int& test_channel_;
  std::string model_;
  LightLevels levels_{};
};

}  // namespace tunewright
