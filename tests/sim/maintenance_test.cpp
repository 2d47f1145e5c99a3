// Parameters (working copy, flash, area 1), restart and boot silence,
// factory defaults, firmware update mode, passwords and the access code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "movaris/sim/model.h"
#include "payload_builder.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::Payload;
using movaris::testing::kTestBootTime;
using movaris::testing::RawClient;
using movaris::testing::SimulatorTest;
using namespace std::chrono_literals;

// Runs the server on a virtual clock that has no frame cost, so controller time moves only through
// sim().clock().advance, and boot silence can be checked exactly against kTestBootTime.
class Maintenance : public SimulatorTest {
 protected:
  ms::ServerOptions server_options() const override {
    auto options = SimulatorTest::server_options();
    options.virtual_time = true;
    options.frame_cost = {};  // the boot time passes only when the test says
    return options;
  }

  // When no reply arrives, records a failure that names the command and returns a default Frame so
  // the caller can go on.
  mp::Frame call(mp::Command id, const Payload& payload = {}) {
    const auto reply = raw_client().call(id, payload);
    EXPECT_TRUE(reply) << mp::command_info(id).name;
    return reply.value_or(mp::Frame{});
  }
  // Passes only when both the status byte and the result byte are zero, so a command that reports
  // refusal in its result byte fails here too.
  void ok(mp::Command id, const Payload& payload = {}) {
    const mp::Frame reply = call(id, payload);
    EXPECT_EQ(reply[mp::kStatusByte], 0) << mp::command_info(id).name;
    EXPECT_EQ(reply[mp::kResultByte], 0) << mp::command_info(id).name;
  }
  // The parameter number goes out as a big-endian 16-bit word, and the value comes back as a
  // big-endian 32-bit word after the two leading reply bytes.
  std::uint32_t read_param(int number) {
    const mp::Frame reply = call(mp::CMD_READ_PARAM, Payload().be16(static_cast<std::uint32_t>(number)));
    EXPECT_EQ(reply[mp::kStatusByte], 0);
    return mp::get_u32_be(reply.data() + 2);
  }
  // Values travel as raw 32-bit patterns, so float parameters must be passed through
  // ms::float_bits first.
  void write_param(int number, std::uint32_t value) {
    ok(mp::CMD_WRITE_PARAM, Payload().be16(static_cast<std::uint32_t>(number)).be32(value));
  }
  // The version is the first big-endian word after the two leading bytes of the identity reply.
  std::uint32_t mdsp_version() { return mp::get_u32_be(call(mp::CMD_READ_IDENTITY).data() + 2); }

  // Restart as the program sends it, then let the controller boot.
  void restart_and_boot() {
    // Restart mode byte 0; RestartResetsWhatMovesAndStaysSilentForTheBootTime uses mode 1.
    raw_client().send(RawClient::request(mp::CMD_RESTART, Payload{0}));
    // A restart is never answered, and the controller keeps silent while it
    // boots; the clock stands still, so this wait shows silence, not speed.
    EXPECT_FALSE(raw_client().receive(50ms)) << "no reply to the restart";
    EXPECT_FALSE(raw_client().exchange(RawClient::request(mp::CMD_READ_IDENTITY), 50ms)) << "silent while booting";
    // Only this advance ends the boot; after it the next request is answered.
    sim().clock().advance(kTestBootTime);
  }
};

// Writes reach only the working copy, so after a restart P200 returns to its factory value and
// P1930 reads all ones (-1).
TEST_F(Maintenance, WorkingCopyIsLostAtRestartUnlessStoredToFlash) {
  const std::uint32_t factory = read_param(200);
  write_param(200, ms::float_bits(0.001f));
  write_param(1930, 1);
  EXPECT_EQ(read_param(200), ms::float_bits(0.001f));
  restart_and_boot();
  EXPECT_EQ(read_param(200), factory);
  EXPECT_EQ(read_param(1930), static_cast<std::uint32_t>(-1));

  write_param(200, ms::float_bits(0.001f));
  // The long-operation time is set here, and the model check at the end shows it survived both
  // restarts.
  ok(mp::CMD_SET_LONG_OP_TIME, Payload().be32(2000));
  // Store argument 1 writes the working copy to flash, so the new P200 is what the next boot
  // loads.
  EXPECT_EQ(call(mp::CMD_STORE_FLASH, {1})[mp::kStatusByte], 0);
  write_param(1930, 1);  // after the store: lost again
  restart_and_boot();
  EXPECT_EQ(read_param(200), ms::float_bits(0.001f));
  EXPECT_EQ(read_param(1930), static_cast<std::uint32_t>(-1));
  sim().with_model([](ms::Model& m) {
    EXPECT_EQ(m.boot.restarts, 2);
    EXPECT_EQ(m.host.long_op_time, 2000u);
  });
}

// Starts the joystick and a move on axis 0 at speed 10 to target 5, then restarts in mode 1 after
// 100 ms of motion.
TEST_F(Maintenance, RestartResetsWhatMovesAndStaysSilentForTheBootTime) {
  ok(mp::CMD_JOYSTICK_ON, {0});
  ok(mp::CMD_MOVE_AXIS, Payload().u8(0).f32(10.0f).f32(5.0f));
  sim().clock().advance(100ms);
  raw_client().send(RawClient::request(mp::CMD_RESTART, Payload{1}));
  EXPECT_FALSE(raw_client().receive(50ms));
  // One millisecond short of the boot time the controller still ignores requests; the next
  // millisecond makes it answer.
  sim().clock().advance(kTestBootTime - 1ms);
  EXPECT_FALSE(raw_client().exchange(RawClient::request(mp::CMD_READ_STATUS), 50ms));
  sim().clock().advance(1ms);
  const mp::Frame status = call(mp::CMD_READ_STATUS);
  // The joystick flag in the first data byte is clear and the X scale is back at 0, so the restart
  // dropped both.
  EXPECT_EQ(status[2] & ms::motion_flags::kJoystickEnabled, 0);
  const mp::Frame scale = call(mp::CMD_READ_SCALE);
  EXPECT_EQ(mp::get_u32_le(scale.data() + 2), 0u);
  const auto journal = sim().journal();
  // A single restart must leave exactly one booting note in the journal.
  const auto booting =
      std::count_if(journal.begin(), journal.end(), [](const ms::JournalEntry& e) { return e.note == "booting"; });
  EXPECT_EQ(booting, 1);
  sim().with_model([](ms::Model& m) { EXPECT_EQ(m.boot.last_restart_mode, 1); });
}

TEST_F(Maintenance, AreaOneHoldsTheAdministratorPassword) {
  ok(mp::CMD_SELECT_PARAM_AREA, {1});
  // Area 1's P16 starts at 123456 and is separate from area 0's P16, which reads 0.
  EXPECT_EQ(read_param(16), 123456u);
  write_param(16, 777);
  ok(mp::CMD_SELECT_PARAM_AREA, {0});
  EXPECT_EQ(read_param(16), 0u) << "area 0 has its own P16";
  ok(mp::CMD_SELECT_PARAM_AREA, {1});
  EXPECT_EQ(read_param(16), 777u);
  // No flash store comes before this restart, yet area 1 still holds 777 afterwards, while the
  // selected area falls back to 0.
  restart_and_boot();
  EXPECT_EQ(read_param(16), 0u) << "a restart selects area 0";
  ok(mp::CMD_SELECT_PARAM_AREA, {1});
  EXPECT_EQ(read_param(16), 777u) << "area 1 keeps its value";
}

TEST_F(Maintenance, FactoryDefaultsAreLoadedAtRestartWhenFlashAsksForThem) {
  // First pass: the defaults request goes to the working copy only, so the restart loads flash,
  // which holds the stored P100 and a P98 of 0.
  const std::uint32_t factory_x = read_param(100);
  write_param(100, ms::float_bits(0.002f));
  ok(mp::CMD_STORE_FLASH, {1});
  write_param(98, ms::kFactoryDefaultsRequest);
  restart_and_boot();
  EXPECT_EQ(read_param(100), ms::float_bits(0.002f)) << "the request was never stored";
  EXPECT_EQ(read_param(98), 0u);

  // Second pass: the request is stored to flash along with P116, so the restart loads the factory
  // values and clears P98.
  write_param(98, ms::kFactoryDefaultsRequest);
  write_param(116, 50);
  ok(mp::CMD_STORE_FLASH, {1});
  restart_and_boot();
  EXPECT_EQ(read_param(100), factory_x);
  EXPECT_EQ(read_param(98), 0u);
  sim().with_model([](ms::Model& m) {
    EXPECT_TRUE(m.boot.defaults_loaded_at_last_restart);
    EXPECT_EQ(m.parameters.flash()[98], 0u) << "the request is cleared in flash too";
  });
  // Another restart loads no defaults, because P98 in flash is now 0.
  restart_and_boot();
  sim().with_model([](ms::Model& m) { EXPECT_FALSE(m.boot.defaults_loaded_at_last_restart); });
}

TEST_F(Maintenance, FactoryParametersDescribeASaneFourAxisMachine) {
  // Reads the model's working copy directly, with no wire traffic.
  sim().with_model([](ms::Model& m) {
    const auto f = [&](int n) { return m.parameters.working_float(n); };
    const auto i = [&](int n) { return m.parameters.working_int(n); };
    EXPECT_EQ(f(100), 0.0005f);
    EXPECT_EQ(f(200), 0.0005f);
    EXPECT_EQ(f(300), 0.0005f);
    EXPECT_EQ(f(400), 0.001f);
    EXPECT_EQ(i(94), 0);
    EXPECT_EQ(i(95), 20);
    EXPECT_EQ(i(1918), 0);
    for (int axis = 0; axis < 4; ++axis) {
      SCOPED_TRACE(axis);
      // Axis parameters sit in blocks of 100: axis 0 uses P100 to P199, and axis 3 uses P400 to
      // P499.
      const int base = 100 * (axis + 1);
      EXPECT_GT(f(base + 4), 0.0f);                 // acceleration
      EXPECT_GT(f(base + 6), 0.0f);                 // maximum speed
      // Maximum speed over acceleration is the time in seconds to reach full speed, so this asks
      // for more than 10 ms.
      EXPECT_GT(f(base + 6) / f(base + 4), 0.01f);  // a usable acceleration time
      EXPECT_GT(i(base + 16), 0);                   // short-move floor
      EXPECT_LE(i(base + 16), 100);
      EXPECT_GT(f(base + 23), 0.0f);          // in-position window
      EXPECT_GT(i(base + 36), i(base + 37));  // soft limits
      EXPECT_GT(f(base + 32), 0.0f);          // homing speed
      EXPECT_LT(f(base + 32), f(base + 6));
    }
    // P1910 and P1911 are exempt; every other feature word from P1900 to P1913 must be nonzero.
    for (int n = 1900; n <= 1913; ++n)
      if (n != 1910 && n != 1911) {
        EXPECT_NE(i(n), 0) << "feature P" << n;
      }
  });
}

TEST_F(Maintenance, ResetCodeIsTheSumOfTheSerialNumbersAsShown) {
  struct Case {
    std::array<std::int32_t, 4> serial;
    std::uint32_t code;
  };
  // The expected codes match adding the magnitudes of the four words modulo 2^32: {-7, 8, -9, 10}
  // gives 7+8+9+10 = 34, INT32_MIN with 1 gives 0x80000000+1, and three INT32_MAX plus 3 wraps to
  // 0x80000000.
  for (const Case& c : {Case{{1, 2, 3, 4}, 10u}, Case{{-7, 8, -9, 10}, 34u}, Case{{INT32_MIN, 0, 0, 1}, 0x80000001u},
                        Case{{INT32_MAX, INT32_MAX, INT32_MAX, 3}, 0x80000000u}}) {
    std::array<std::uint32_t, ms::kMonitorGroupWords> group0{};
    // The serial words fill words 2 to 5 of monitor group 0, and every other word stays zero.
    for (int w = 0; w < 4; ++w) group0[2 + w] = static_cast<std::uint32_t>(c.serial[w]);
    EXPECT_EQ(ms::admin_reset_code(group0), c.code);
  }
}

TEST_F(Maintenance, AdministratorPasswordIsSetOnlyWithTheRightResetCode) {
  // The code is computed from the model's own monitor group 0, so the test follows whatever serial
  // words the model reports.
  const std::uint32_t code = sim().with_model([](ms::Model& m) { return ms::admin_reset_code(m.monitor[0]); });
  EXPECT_EQ(code, 189788609u);  // 169552957 + 20230906 + 4660 + 86
  // A code that is one off answers result 1 and leaves area 1's P16 at its factory value.
  EXPECT_EQ(call(mp::CMD_SET_ADMIN_PASSWORD, Payload().be32(code + 1).be32(4321))[mp::kResultByte], 1);
  EXPECT_EQ(sim().with_model([](ms::Model& m) { return m.parameters.area1()[16]; }), 123456u);
  // With the right code the new password lands in area 1's P16, which a wire read sees once area 1
  // is selected.
  EXPECT_EQ(call(mp::CMD_SET_ADMIN_PASSWORD, Payload().be32(code).be32(4321))[mp::kResultByte], 0);
  ok(mp::CMD_SELECT_PARAM_AREA, {1});
  EXPECT_EQ(read_param(16), 4321u);
}

TEST_F(Maintenance, AccessCodeUnlocksOnlyWithTheConfiguredWords) {
  // Relies on the words of a default ControllerSettings being the ones the server runs with when
  // no settings file is given.
  const ms::ControllerSettings settings;
  // Builds a big-endian leading word, the four code words and four zero bytes, and returns the
  // reply's result byte.
  auto send_code = [&](std::uint32_t first, std::array<std::uint32_t, 4> words) {
    Payload p = Payload().be32(first);
    for (auto w : words) p.be32(w);
    p.zeros(4);
    return call(mp::CMD_ACCESS_CODE, p)[mp::kResultByte];
  };
  auto unlocked = [&] { return sim().with_model([](ms::Model& m) { return m.access.unlocked; }); };
  // The right words unlock and other words relock. A wrong word answers 1 and locks. A leading
  // word of 100 instead of 101 is refused and stays locked.
  EXPECT_FALSE(unlocked());
  EXPECT_EQ(send_code(101, settings.access_code), 0);
  EXPECT_TRUE(unlocked());
  EXPECT_EQ(send_code(101, {0, 0, 0, 0}), 0);
  EXPECT_FALSE(unlocked());
  EXPECT_EQ(send_code(101, settings.access_code), 0);
  auto wrong = settings.access_code;
  // Flipping the low bit of the last word is enough to make the code wrong.
  wrong[3] ^= 1;
  EXPECT_EQ(send_code(101, wrong), 1);
  EXPECT_FALSE(unlocked()) << "a wrong code locks";
  EXPECT_EQ(send_code(100, settings.access_code), 1);
  EXPECT_FALSE(unlocked());
  // Unlocks again before the restart, so the final check shows that the restart itself locks.
  EXPECT_EQ(send_code(101, settings.access_code), 0);
  restart_and_boot();
  EXPECT_FALSE(unlocked()) << "locked again after a restart";
}

TEST_F(Maintenance, FirmwareUpdateFromRequestToNewVersion) {
  const std::uint32_t old_version = mdsp_version();
  // The image is 113 bytes, so it takes two full 56-byte frames and a 1-byte tail.
  std::vector<std::uint8_t> image(113);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);

  // Update request: P99, made persistent by the update setting alone.
  write_param(99, ms::kUpdateRequest);
  // P1930 also goes to the working copy, to show that the update setting does not persist it.
  write_param(1930, 1);
  ok(mp::CMD_SET_LONG_OP_TIME, Payload().be32(2000));
  // Update setting 0 persists P99 without a full flash store.
  EXPECT_EQ(call(mp::CMD_UPDATE_SETTING, {0})[mp::kStatusByte], 0);
  restart_and_boot();
  EXPECT_TRUE(sim().with_model([](ms::Model& m) { return m.firmware.update_mode; }));
  EXPECT_EQ(read_param(99), ms::kUpdateRequest);
  EXPECT_EQ(read_param(1930), static_cast<std::uint32_t>(-1)) << "only P99 went to flash";

  // The library's whole initial sequence still works in update mode.
  EXPECT_EQ(mdsp_version(), old_version);
  // Only a zero status is checked for these reads; their values are ignored.
  for (int n : {33, 50, 100, 1037, 1919}) read_param(n);
  ok(mp::CMD_READ_MONITOR, {0, 1});
  ok(mp::CMD_HOST_VERSION, Payload().le32(20230906).f32(4.91f));
  for (std::uint32_t axis = 0; axis < 3; ++axis) ok(mp::CMD_STOP, Payload().u8(axis).u8(1));

  const mp::Frame erase = call(mp::CMD_FLASH_ERASE, Payload().be32(113));
  EXPECT_EQ(erase[mp::kStatusByte], 0);
  // An erase of 113 bytes reports 1, because 113 bytes start one KiB.
  EXPECT_EQ(mp::get_u32_be(erase.data() + 2), 1u);  // 1 ms per started KiB
  ok(mp::CMD_READ_MODEL);
  // Chunks of at most 56 bytes: offsets 0, 56 and 112 give lengths 56, 56 and 1.
  for (std::size_t at = 0; at < image.size(); at += 56) {
    const std::size_t n = std::min<std::size_t>(56, image.size() - at);
    // Each chunk goes out as a hand-built auxiliary frame instead of through call.
    const auto reply = raw_client().exchange(mp::build_request(mp::FRAME_AUX, 25, std::span(image).subspan(at, n), 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[mp::kStatusByte], 0);
  }
  // All 113 erased bytes are written, so one more byte is refused.
  EXPECT_EQ(call(mp::CMD_FLASH_WRITE_BLOCK, Payload{0xAA})[mp::kStatusByte], ms::STATUS_REFUSED)
      << "nothing past the erased length";

  // Clearing P99 and persisting it lets the next boot leave update mode and install the written
  // image.
  write_param(99, 0);
  ok(mp::CMD_UPDATE_SETTING, {0});
  restart_and_boot();
  // With no version set by the test, the new version is the old one plus one.
  EXPECT_EQ(mdsp_version(), old_version + 1);
  sim().with_model([&](ms::Model& m) {
    EXPECT_FALSE(m.firmware.update_mode);
    EXPECT_EQ(m.firmware.image, image);
    EXPECT_EQ(m.firmware.updates_completed, 1);
  });
  EXPECT_EQ(call(mp::CMD_FLASH_ERASE, Payload().be32(100))[mp::kStatusByte], ms::STATUS_REFUSED);
}

TEST_F(Maintenance, UpdateReportsTheVersionATestGaveTheImage) {
  // A version set by the test replaces the default of old plus one.
  sim().with_model([](ms::Model& m) { m.firmware.next_mdsp_version = 20240115; });
  write_param(99, ms::kUpdateRequest);
  ok(mp::CMD_UPDATE_SETTING, {0});
  restart_and_boot();
  // A 3-byte erase followed by a 3-byte block makes a complete image.
  ok(mp::CMD_FLASH_ERASE, Payload().be32(3));
  ok(mp::CMD_FLASH_WRITE_BLOCK, {1, 2, 3});
  write_param(99, 0);
  ok(mp::CMD_UPDATE_SETTING, {0});
  restart_and_boot();
  EXPECT_EQ(mdsp_version(), 20240115u);
}

TEST_F(Maintenance, InterruptedUpdateKeepsTheOldVersion) {
  const std::uint32_t old_version = mdsp_version();
  write_param(99, ms::kUpdateRequest);
  ok(mp::CMD_UPDATE_SETTING, {0});
  restart_and_boot();
  ok(mp::CMD_FLASH_ERASE, Payload().be32(112));
  // Only 56 of the 112 erased bytes are written before the restart.
  ok(mp::CMD_FLASH_WRITE_BLOCK, Payload().zeros(56));
  restart_and_boot();  // power cut: the request is still in flash
  EXPECT_TRUE(sim().with_model([](ms::Model& m) { return m.firmware.update_mode; }));
  // The restart forgets the erase, so block writes are refused until the next erase.
  EXPECT_EQ(call(mp::CMD_FLASH_WRITE_BLOCK, Payload().zeros(56))[mp::kStatusByte], ms::STATUS_REFUSED)
      << "a new erase comes first";
  write_param(99, 0);
  ok(mp::CMD_UPDATE_SETTING, {0});
  restart_and_boot();
  EXPECT_EQ(mdsp_version(), old_version) << "half an image is no new firmware";
}

// The secrets come from the settings file when one is given.
class ConfiguredSecrets : public SimulatorTest {
 protected:
  void SetUp() override {
    // The process id in the file name keeps test processes apart. The file is written before the
    // base SetUp, so it exists when the server starts with server_options.
    path_ = ::testing::TempDir() + "sim_secrets_" + std::to_string(::getpid()) + ".conf";
    // These settings give password 1234 and access words 1, 2, 3 and 4.
    std::ofstream(path_) << "; test settings\n[Controller]\nFaePassword = 1234\nAccessCode=1,2,3,4\n";
    SimulatorTest::SetUp();
  }
  void TearDown() override {
    // The server is torn down before its settings file is removed.
    SimulatorTest::TearDown();
    std::remove(path_.c_str());
  }
  ms::ServerOptions server_options() const override {
    auto options = SimulatorTest::server_options();
    options.config_path = path_;
    return options;
  }
  std::string path_;
};

TEST_F(ConfiguredSecrets, PasswordAndAccessCodeFromTheFile) {
  auto result = [&](mp::Command id, const Payload& p) { return (*raw_client().call(id, p))[mp::kResultByte]; };
  // The password from the file answers 0 and any other answers 1; the access code uses the same
  // leading word 101 as with the default settings.
  EXPECT_EQ(result(mp::CMD_CHECK_PASSWORD, Payload().be32(1234)), 0);
  EXPECT_EQ(result(mp::CMD_CHECK_PASSWORD, Payload().be32(8406)), 1);
  EXPECT_EQ(result(mp::CMD_ACCESS_CODE, Payload().be32(101).be32(1).be32(2).be32(3).be32(4).zeros(4)), 0);
  EXPECT_TRUE(sim().with_model([](ms::Model& m) { return m.access.unlocked; }));
}

}  // namespace
