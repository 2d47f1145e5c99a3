#include "tunewright/ui/program_state.h"

namespace tunewright {

int g_connected = 0;
std::array<int, 3> g_joystick_raw{};
std::ofstream g_demo_log_stream;
std::int32_t g_login_password = 0;
std::int32_t g_firmware_version = 0;
std::int32_t g_fpga_version = 0;
std::int32_t g_cpu_serial_word = 0;
std::int32_t g_model_number = 0;
FunctionConfig g_function_describe{};
int g_last_error = 0;
int g_demo_refresh_pending = 0;

}  // namespace tunewright
