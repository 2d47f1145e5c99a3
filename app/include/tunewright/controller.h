// The library calls that the maintenance work makes, behind one small port.
//
// Production code talks to libmovaris through library_controller(); tests may
// hand any sequence a scripted stand-in instead. The library serialises its
// calls itself, so one Controller may be used from several threads at once.
#pragma once

#include <cstdint>

namespace tunewright {

class Controller {
 public:
  virtual ~Controller() = default;

  // movaris_super_command: raw controller command or library register.
  virtual int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) = 0;
  // movaris_initial: (re)connects; 0 when connected.
  virtual int initial() = 0;
  // movaris_get_count_status: used as the connection probe (non-zero: no working link).
  virtual int get_count_status(int* word) = 0;
  // movaris_get_firmware: "Com:%d FPGA:%d MDSP:%d" into text (at least kFirmwareTextSize bytes).
  virtual int get_firmware(char* text) = 0;
  // movaris_get_function_describe: the hardware function configuration
  // (P1900..P1919) from the library's cache. A stand-in that does not offer
  // it reports all zero and no link.
  virtual int get_function_describe(int config[20]) {
    for (int i = 0; i < 20; ++i) config[i] = 0;
    return 31;
  }
};

inline constexpr int kFirmwareTextSize = 64;
inline constexpr int kFunctionConfigSize = 20;

// The process's libmovaris.
Controller& library_controller();

// The probe the maintenance buttons run first: movaris_get_count_status
// succeeding means a working link.
bool link_is_working(Controller& controller = library_controller());

}  // namespace tunewright
