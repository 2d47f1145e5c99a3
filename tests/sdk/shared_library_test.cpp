// The shipped libmovaris.so: only the movaris_* functions leave it, and its
// usb_* calls bind to whatever libusb the program brings (here the stand-in,
// linked ahead of libusb).
#include <dlfcn.h>

#include "movaris.h"
#include "sim_fixture.h"
#include "usb_standin.h"

namespace movaris::testing {
namespace {

TEST(SharedLibrary, ExportsOnlyTheFlatInterface) {
  void* library = dlopen("libmovaris.so.1", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"movaris_initial", "movaris_close", "movaris_super_command", "movaris_stop",
                           "movaris_disable_joystick", "movaris_set_light"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  for (const char* name : {"_ZN7movaris3sdk14exchange_frameEv", "_ZN7movaris3sdk5stateEv",
                           "_ZN7movaris3sdk11finish_callEi", "_ZN7movaris3sdk15write_error_logEPKci"})
    EXPECT_EQ(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

class SharedLibraryOverUsb : public SimulatorTest {};

TEST_F(SharedLibraryOverUsb, ConnectsThroughTheUsbCallsOfTheProgram) {
  usb_standin_reset();
  usb_standin_set_port(sim().port());
  ASSERT_EQ(movaris_initial(), 0);
  EXPECT_EQ(usb_standin_writes(), 102);
  std::uint8_t transport[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(movaris_super_command(MOVARIS_DLL_REG_TRANSPORT, 0, 0, nullptr, transport), 0);
  EXPECT_EQ(transport[0], 0);  // USB
  EXPECT_EQ(movaris_close(), 0);
}

}  // namespace
}  // namespace movaris::testing
