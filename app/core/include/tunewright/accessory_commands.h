// Raw commands for the accessories on the controller (light lift, light
// source identity and channel tables) and its information block.
//
// Each call builds its payload in zero-filled buffers of its own and returns
// the pass-through result; nothing is shown. Safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "movaris/protocol/lights.h"
#include "tunewright/controller.h"

namespace tunewright {

inline constexpr int kLiftSpeedMin = 50;
inline constexpr int kLiftSpeedMax = 64000;

// status keeps the bits 0x401; on failure position is the most negative
// int32 and status 0.
int lift_read_state(Controller& controller, int* position, int* status);
// Speed clamped to 50..64000.
int lift_go_home(Controller& controller, int speed);
// Signed speed clamped to -64000..64000; 0 ends a jog.
int lift_jog(Controller& controller, int speed);
// Speed clamped to 50..64000.
int lift_move_to(Controller& controller, int speed, int target);
int lift_set_sleep(Controller& controller, bool on);
int lift_stop(Controller& controller, bool flag);

// The outputs are meaningful only when the result is 0. An unknown light
// model reads as "Undefined Lights" with one ring, block and colour.
int light_read_identity(Controller& controller, std::string* name, int* rings, int* blocks, int* colours,
                        int* max_speed);

inline constexpr std::size_t kLightTable96Size =
    movaris::protocol::kTable96Channels + movaris::protocol::kTableTrailerBytes;
inline constexpr std::size_t kLightTable160Size =
    movaris::protocol::kTable160Channels + movaris::protocol::kTableTrailerBytes;
// Channel bytes, then three trailer bytes. The transfer stops at the first
// failing packet; the result is that packet's, else 0.
int light_send_table_96(Controller& controller, std::span<const std::uint8_t, kLightTable96Size> record);
int light_send_table_160(Controller& controller, std::span<const std::uint8_t, kLightTable160Size> record);

// The controller's CPU serial number as "%d,%d,%d,%d;" (absolute values of
// monitor words 2..5); empty when the read failed. Always returns 0.
int read_info_words(Controller& controller, std::string* text);

}  // namespace tunewright
