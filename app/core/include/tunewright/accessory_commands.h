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
int lift_read_state(int* position, int* status, Controller& controller = library_controller());
// Speed clamped to 50..64000.
int lift_go_home(int speed, Controller& controller = library_controller());
// Signed speed clamped to -64000..64000; 0 ends a jog.
int lift_jog(int speed, Controller& controller = library_controller());
// Speed clamped to 50..64000.
int lift_move_to(int speed, int target, Controller& controller = library_controller());
int lift_set_sleep(bool on, Controller& controller = library_controller());
int lift_stop(bool flag, Controller& controller = library_controller());

// The outputs are meaningful only when the result is 0. An unknown light
// model reads as "Undefined Lights" with one ring, block and colour.
int light_read_identity(std::string* name, int* rings, int* blocks, int* colours, int* max_speed,
                        Controller& controller = library_controller());

inline constexpr std::size_t kLightTable96Size =
    movaris::protocol::kTable96Channels + movaris::protocol::kTableTrailerBytes;
inline constexpr std::size_t kLightTable160Size =
    movaris::protocol::kTable160Channels + movaris::protocol::kTableTrailerBytes;
// Channel bytes, then three trailer bytes. The transfer stops at the first
// failing packet; the result is that packet's, else 0.
int light_send_table_96(std::span<const std::uint8_t, kLightTable96Size> record,
                        Controller& controller = library_controller());
int light_send_table_160(std::span<const std::uint8_t, kLightTable160Size> record,
                         Controller& controller = library_controller());

// The controller's CPU serial number as "%d,%d,%d,%d;" (absolute values of
// monitor words 2..5); empty when the read failed. Always returns 0.
int read_info_words(std::string* text, Controller& controller = library_controller());

}  // namespace tunewright
