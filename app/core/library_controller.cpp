#include "movaris.h"
#include "tunewright/controller.h"

namespace tunewright {

namespace {

class LibraryController final : public Controller {
 public:
  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    return movaris_super_command(code, in_len, out_len, in, out);
  }
  int initial() override { return movaris_initial(); }
  int get_count_status(int* word) override { return movaris_get_count_status(word); }
  int get_firmware(char* text) override { return movaris_get_firmware(text); }
  int get_function_describe(int config[20]) override { return movaris_get_function_describe(config); }
};

}  // namespace

bool link_is_working(Controller& controller) {
  int word = 0;
  return controller.get_count_status(&word) == 0;
}

Controller& library_controller() {
  static LibraryController controller;
  return controller;
}

}  // namespace tunewright
