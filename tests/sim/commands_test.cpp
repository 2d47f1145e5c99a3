// The simulator's answer to each command, byte for byte, through a raw UDP
// client: the default controller state, then what a few commands change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movaris/sim/model.h"
#include "payload_builder.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::Payload;
using movaris::testing::RawClient;
using movaris::testing::SimulatorTest;

// The fixture adds a helper that sends one command through the raw UDP client of SimulatorTest and
// keeps only its payload bytes.
class Commands : public SimulatorTest {
 protected:
  // Reply payload bytes (frame bytes 2..) of a command that must succeed.
  std::vector<std::uint8_t> reply_payload(mp::Command id, const Payload& payload = {}, std::size_t n = 0) {
    // A missing reply fails the test but returns an empty vector, so the caller's comparison fails
    // rather than the test stopping.
    const auto reply = raw_client().call(id, payload);
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ((*reply)[mp::kStatusByte], 0) << mp::command_info(id).name;
    // When n is zero, the slice length is the command's catalogue reply length. An explicit n only
    // trims the slice, because the request itself is sent without it.
    if (n == 0) n = mp::command_info(id).back;
    // The payload starts at frame byte 2, after the two header bytes.
    return {reply->begin() + 2, reply->begin() + 2 + static_cast<std::ptrdiff_t>(n)};
  }
};

// Each row holds one request and the result byte, status byte and leading payload bytes expected
// in its reply.
struct CommandCase {
  std::string label;
  mp::Command id;
  Payload request;
  std::uint8_t result;
  std::uint8_t status;
  std::vector<std::uint8_t> reply_prefix;  // reply payload from frame byte 2
};

// The access payload is the word 101, then each word of the default settings' access code, then
// four zero bytes. The default-constructed settings stand for the factory state.
TEST_F(Commands, AnswersOfTheFactoryStateControllerByteForByte) {
  const ms::ControllerSettings settings;
  Payload good_access = Payload().be32(101);
  for (std::uint32_t w : settings.access_code) good_access.be32(w);
  good_access.zeros(4);

  // Rows run in order against one simulator, so each row meets whatever state the rows before it
  // left. A row with an empty reply_prefix checks only the result, the status and the checksum.
  const std::vector<CommandCase> cases = {
      {"identity: MDSP, FPGA, third word, type",
       mp::CMD_READ_IDENTITY,
       {},
       0,
       0,
       {0x01, 0x34, 0xB2, 0xFA, 0, 0, 0, 0xCA, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"X resolution 0.0005 as float bits", mp::CMD_READ_PARAM, {0x00, 0x64}, 0, 0, {0x3A, 0x03, 0x12, 0x6F}},
      {"P95 thread period 20", mp::CMD_READ_PARAM, {0x00, 0x5F}, 0, 0, {0, 0, 0, 20}},
      {"P94 trace off", mp::CMD_READ_PARAM, {0x00, 0x5E}, 0, 0, {0, 0, 0, 0}},
      {"P1900 scale pins present", mp::CMD_READ_PARAM, {0x07, 0x6C}, 0, 0, {0, 0, 0, 1}},
      {"P1918 current controller kind", mp::CMD_READ_PARAM, {0x07, 0x7E}, 0, 0, {0, 0, 0, 0}},
      {"P2000 does not exist", mp::CMD_READ_PARAM, {0x07, 0xD0}, 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"write P2000 refused", mp::CMD_WRITE_PARAM, Payload().be16(2000).be32(1), 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"model number", mp::CMD_READ_MODEL, {}, 0, 0, {0x00, 0x0C}},
      {"communication firmware", mp::CMD_READ_FIRMWARE, {}, 0, 0, {0, 0, 0, 105}},
      {"monitor group 0: CPU serial in words 2..5",
       mp::CMD_READ_MONITOR,
       {0, 1},
       0,
       0,
       {0, 0, 0, 0, 0, 0, 0, 1, 0x0A, 0x1B, 0x2C, 0x3D, 0xFE, 0xCB, 0x4D, 0x06, 0, 0, 0x12, 0x34, 0, 0, 0, 0x56}},
      {"monitor group 7", mp::CMD_READ_MONITOR, {7, 1}, 0, 0, {0, 0, 0x1B, 0x58}},
      {"monitor group 8 does not exist", mp::CMD_READ_MONITOR, {8, 1}, 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"status block, little-endian", mp::CMD_READ_STATUS, {}, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
      {"axes at rest, not homed", mp::CMD_READ_AXIS_STATUS, {}, 0, 0, {0, 4, 0, 4, 0, 4, 0, 4}},
      {"scales at zero", mp::CMD_READ_SCALE, {}, 0, 0, std::vector<std::uint8_t>(16, 0)},
      {"joystick converter mid-scale, big-endian", mp::CMD_READ_JOYSTICK_ADC, {}, 0, 0, {2, 0, 2, 0, 2, 0}},
      {"no last error", mp::CMD_READ_LAST_ERROR, {}, 0, 0, {0, 0}},
      {"lift present and stopped", mp::CMD_LIFT_STATUS, {}, 0, 0, {0, 0, 0, 0, 0x04, 0x01}},
      {"light identity", mp::CMD_LIGHT_IDENTITY, {}, 0, 0, {5, 8, 1, 8, 8, 8, 3}},
      {"FAE password accepted", mp::CMD_CHECK_PASSWORD, Payload().be32(8406), 0, 0, {}},
      {"wrong FAE password", mp::CMD_CHECK_PASSWORD, Payload().be32(8407), 1, 0, {}},
      {"access code accepted", mp::CMD_ACCESS_CODE, good_access, 0, 0, {}},
      {"access code needs the word 101", mp::CMD_ACCESS_CODE, Payload().be32(100).zeros(20), 1, 0, {}},
      {"wrong reset code", mp::CMD_SET_ADMIN_PASSWORD, Payload().be32(1).be32(99), 1, 0, {}},
      {"area 2 does not exist", mp::CMD_SELECT_PARAM_AREA, {2}, 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"flash store", mp::CMD_STORE_FLASH, {1}, 0, 0, {0}},
      {"long operation time", mp::CMD_SET_LONG_OP_TIME, Payload().be32(2000), 0, 0, {0}},
      {"erase outside update mode", mp::CMD_FLASH_ERASE, Payload().be32(1000), 0, ms::STATUS_REFUSED, {}},
      {"flash block outside update mode", mp::CMD_FLASH_WRITE_BLOCK, Payload().zeros(56), 0, ms::STATUS_REFUSED, {}},
      {"axis 4 does not exist", mp::CMD_MOVE_AXIS, Payload().u8(4).f32(10).f32(1), 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"homing at speed 0", mp::CMD_GO_HOME, Payload().u8(0).f32(0), 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"unknown lift sub-function", mp::CMD_LIFT, {9, 0, 0, 0}, 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"ramp table of another test type", mp::CMD_TEST_TRAJECTORY, Payload().zeros(60), 0, ms::STATUS_BAD_ARGUMENT, {}},
      {"no ramp test yet", mp::CMD_TEST_PROGRESS, {}, 0, 0, {0, 0, 0, 0, 0}},
      {"no capture yet: zeros", mp::CMD_READ_CAPTURE, Payload().zeros(2).le32(0).le32(15), 0, 0,
       std::vector<std::uint8_t>(60, 0)},
      {"joystick box: solution, connected, supply; little-endian",
       mp::CMD_READ_JOYBOX_STATUS,
       {},
       0,
       0,
       {6, 0, 1, 0, 0, 0, 0x84, 0x03}},
  };
  // SCOPED_TRACE puts the row's label on every failure, so a failed expectation names its command.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto reply = raw_client().call(c.id, c.request);
    ASSERT_TRUE(reply);
    // The checksum is checked on every reply, including the refused ones that carry a nonzero
    // status.
    EXPECT_TRUE(mp::checksum_matches(reply->data()));
    EXPECT_EQ((*reply)[mp::kResultByte], c.result);
    EXPECT_EQ((*reply)[mp::kStatusByte], c.status);
    // Only as many payload bytes as the row lists are compared. Any further reply bytes go
    // unchecked.
    const std::vector<std::uint8_t> prefix(reply->begin() + 2,
                                           reply->begin() + 2 + static_cast<long>(c.reply_prefix.size()));
    EXPECT_EQ(prefix, c.reply_prefix);
  }
}

// Each call passes a reply length different from the catalogue's. The short read must still begin
// with the same first identity word. The long read must begin with the 512 mid-scale converter
// value, and its byte 1 must be zero.
TEST_F(Commands, SendersMayAskForFewerOrMoreReplyBytes) {
  // The firmware update asks the identity for 4 bytes, the joystick-box
  // window the converter values for 12: the controller answers the same.
  const auto short_ask = raw_client().call(mp::CMD_READ_IDENTITY, {}, 4);
  const auto long_ask = raw_client().call(mp::CMD_READ_JOYSTICK_ADC, {}, 12);
  ASSERT_TRUE(short_ask && long_ask);
  EXPECT_EQ(mp::get_u32_be(short_ask->data() + 2), 20230906u);
  EXPECT_EQ((*long_ask)[1], 0);
  EXPECT_EQ(mp::get_u16_be(long_ask->data() + 2), 512);
}

// The model is preset first, so every read in a pair can be told from its partner by the bytes it
// returns.
TEST_F(Commands, CommandsSharingANumberAreToldApartByTheirLengths) {
  // 44: comeback setting (8 out) / touch flags (8 back); 48: soft limit
  // (9 out) / comeback position; 197: target memory write (13) / read (5).
  sim().with_model([](ms::Model& m) {
    m.joystick.touch_flag = 0x1234;
    m.joystick.auto_touch_flag = 0x0056;
    m.joystick.comeback_position = {1000, -2000, 3};
  });
  EXPECT_EQ(reply_payload(mp::CMD_SET_JOY_COMEBACK, Payload().f32(12.5f).f32(0.75f)), std::vector<std::uint8_t>{});
  // Both flags go out little-endian: 0x1234 becomes 34 12, and 0x0056 becomes 56 00.
  EXPECT_EQ(reply_payload(mp::CMD_READ_TOUCH_FLAGS, {}, 4), (std::vector<std::uint8_t>{0x34, 0x12, 0x56, 0x00}));
  EXPECT_EQ(reply_payload(mp::CMD_SET_SOFT_LIMIT, Payload().u8(1).le32(500000).le32(static_cast<std::uint32_t>(-3000))),
            std::vector<std::uint8_t>{});
  // The three positions are little-endian 32-bit words: 1000 is E8 03 00 00, -2000 is 30 F8 FF FF,
  // and 3 is 03 00 00 00.
  EXPECT_EQ(reply_payload(mp::CMD_READ_JOY_COMEBACK_POS, {}, 12),
            (std::vector<std::uint8_t>{0xE8, 0x03, 0, 0, 0x30, 0xF8, 0xFF, 0xFF, 3, 0, 0, 0}));
  // Slot 7 of memory 2 gets the values 111 and -222. The read returns them little-endian, with
  // -222 as 22 FF FF FF. Slot 8 was never written, so it reads as eight zeros.
  reply_payload(mp::CMD_UMS_WRITE, Payload().u8(2).le32(7).le32(111).le32(static_cast<std::uint32_t>(-222)));
  EXPECT_EQ(reply_payload(mp::CMD_UMS_READ, Payload().u8(2).le32(7)),
            (std::vector<std::uint8_t>{111, 0, 0, 0, 0x22, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(reply_payload(mp::CMD_UMS_READ, Payload().u8(2).le32(8)), std::vector<std::uint8_t>(8, 0));

  // The model itself shows where the writes landed: the comeback speed and distance as floats, and
  // the soft limit's two values in working parameters 236 and 237.
  sim().with_model([](ms::Model& m) {
    EXPECT_EQ(m.joystick.comeback_speed, 12.5f);
    EXPECT_EQ(m.joystick.comeback_distance, 0.75f);
    EXPECT_EQ(m.parameters.working_int(236), 500000);
    EXPECT_EQ(m.parameters.working_int(237), -3000);
  });
}

// The status block goes out little-endian. The flags 0x00F20400, with bit 1 added for the pending
// last error, become 02 04 F2 00; 0x8001 becomes 01 80; 5 becomes 05 00; and 0xFFF0 becomes F0 FF.
TEST_F(Commands, ScriptedStatusReachesTheWireInItsByteOrder) {
  sim().with_model([](ms::Model& m) {
    m.status.motion_flags = 0x00F20400;
    m.status.count_status = 0x8001;
    m.status.error_code = 5;
    m.status.input_word = 0xFFF0;
    m.status.last_error = 0x0102;
    m.identity.controller_type = 7;
    m.joystick.deflection = {-1, 2, -300};
    m.joystick.key_word = 0x10;
    m.joystick.second_key_word = -2;
    m.host.clock = std::array<std::int32_t, 3>{20181025, 1030, 4};
  });
  // The pending last error adds bit 1 to the scripted flags.
  EXPECT_EQ(reply_payload(mp::CMD_READ_STATUS),
            (std::vector<std::uint8_t>{0x02, 0x04, 0xF2, 0x00, 0x01, 0x80, 5, 0, 0xF0, 0xFF}));
  // Unlike the status block, the last error goes out big-endian: 0x0102 becomes 01 02.
  EXPECT_EQ(reply_payload(mp::CMD_READ_LAST_ERROR, {}, 2), (std::vector<std::uint8_t>{0x01, 0x02}));
  // The controller type is the last of the sixteen identity bytes.
  EXPECT_EQ(reply_payload(mp::CMD_READ_IDENTITY, {}, 16).back(), 7);
  // The reply holds the three deflections as little-endian 16-bit values (-1 is FF FF, 2 is 02 00,
  // -300 is D4 FE), then two zero bytes, then the key word 10 00, then -2 as four bytes.
  EXPECT_EQ(reply_payload(mp::CMD_READ_JOYSTICK),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 2, 0, 0xD4, 0xFE, 0, 0, 0x10, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  // A scripted clock is returned as given, as three little-endian 32-bit words.
  const auto clock = reply_payload(mp::CMD_READ_CLOCK);
  EXPECT_EQ(mp::get_u32_le(clock.data()), 20181025u);
  EXPECT_EQ(mp::get_u32_le(clock.data() + 4), 1030u);
  EXPECT_EQ(mp::get_u32_le(clock.data() + 8), 4u);
}

// With no scripted clock the reply follows the host's time, so only its shape is checked. The date
// is read as YYYYMMDD with its month digits below 13, and the time as HHMMSS below 240000.
TEST_F(Commands, ClockFollowsTheHostWhenNotScripted) {
  const auto clock = reply_payload(mp::CMD_READ_CLOCK);
  const std::uint32_t date = mp::get_u32_le(clock.data());
  const std::uint32_t time = mp::get_u32_le(clock.data() + 4);
  EXPECT_GT(date, 20240000u);
  EXPECT_LT(date % 10000 / 100, 13u);
  EXPECT_LT(time, 240000u);
}

// None of these setters' replies is checked here. Their effects are read back afterwards from the
// status block and the model.
TEST_F(Commands, OutputsProbeJoystickAndHostRecords) {
  // The output word goes out little-endian while the probe mode goes out big-endian, so each
  // setter uses its own byte order.
  reply_payload(mp::CMD_SET_OUTPUT, Payload().le16(0xFFFA));
  reply_payload(mp::CMD_SET_PROBE, Payload().be16(0x0102));
  reply_payload(mp::CMD_JOYSTICK_ON, {0});
  reply_payload(mp::CMD_HOST_VERSION, Payload().le32(20230906).f32(4.91f));
  reply_payload(mp::CMD_HANDHELD_COORDINATES, Payload().le32(12345).le32(static_cast<std::uint32_t>(-25000)).le32(0));
  reply_payload(mp::CMD_APPLY_PARAMS, {7});
  reply_payload(mp::CMD_ZOOM_MOVE, Payload().be32(4321));
  const auto flags_on = reply_payload(mp::CMD_READ_STATUS);
  reply_payload(mp::CMD_JOYSTICK_OFF, {0});
  const auto flags_off = reply_payload(mp::CMD_READ_STATUS);
  // The joystick flag sits in the first status byte. That byte reads as exactly zero once the
  // joystick is off, because no other flag in it is set here.
  EXPECT_EQ(flags_on[0], ms::motion_flags::kJoystickEnabled);
  EXPECT_EQ(flags_off[0], 0);

  sim().with_model([](ms::Model& m) {
    EXPECT_EQ(m.output_word, 0xFFFA);
    EXPECT_EQ(m.probe.mode, 0x0102);
    EXPECT_TRUE(m.host.version_received);
    EXPECT_EQ(m.host.version_date, 20230906);
    EXPECT_EQ(m.host.version, 4.91f);
    EXPECT_EQ(m.host.handheld, (std::array<std::int32_t, 3>{12345, -25000, 0}));
    EXPECT_EQ(m.host.apply_count, 1);
    EXPECT_EQ(m.host.apply_byte, 7);
    EXPECT_EQ(m.zoom.position, 4321u);
  });
  // Homing the zoom marks it homed and resets the position from 4321 to 0.
  reply_payload(mp::CMD_ZOOM_HOME, {0});
  sim().with_model([](ms::Model& m) {
    EXPECT_TRUE(m.zoom.homed);
    EXPECT_EQ(m.zoom.position, 0u);
  });
}

// A capture sets kProbeCaptured, which appears in status payload byte 4, the low byte of the
// little-endian count status. Reading the capture once clears the flag.
TEST_F(Commands, ProbeCaptureIsReadOnce) {
  sim().with_model([](ms::Model& m) { m.capture_probe({100, -200, 300}, {0.0f, 0.6f, -0.8f}); });
  EXPECT_EQ(reply_payload(mp::CMD_READ_STATUS)[4] & ms::count_status::kProbeCaptured, ms::count_status::kProbeCaptured);
  // The three positions are little-endian words at offsets 0, 4 and 8, and the floats sit at
  // offsets 16, 20 and 24. Bytes 12 to 15 are not checked.
  const auto capture = reply_payload(mp::CMD_READ_PROBE_CAPTURE);
  EXPECT_EQ(static_cast<std::int32_t>(mp::get_u32_le(capture.data())), 100);
  EXPECT_EQ(static_cast<std::int32_t>(mp::get_u32_le(capture.data() + 4)), -200);
  EXPECT_EQ(static_cast<std::int32_t>(mp::get_u32_le(capture.data() + 8)), 300);
  EXPECT_EQ(mp::get_f32_le(capture.data() + 16), 0.0f);
  EXPECT_EQ(mp::get_f32_le(capture.data() + 20), 0.6f);
  EXPECT_EQ(mp::get_f32_le(capture.data() + 24), -0.8f);
  EXPECT_EQ(reply_payload(mp::CMD_READ_STATUS)[4] & ms::count_status::kProbeCaptured, 0);
}

// Level i is set to i times 5, so index 40 holds 200 and index 42 holds 210.
TEST_F(Commands, LightLevelsAndSavedLevels) {
  Payload levels;
  for (int i = 0; i < ms::kLightLevelBytes; ++i) levels.u8(static_cast<std::uint32_t>(i * 5));
  reply_payload(mp::CMD_SET_LIGHT, levels);
  reply_payload(mp::CMD_LIGHT_SAVE_LEVELS, {3, 4, 5});
  sim().with_model([](ms::Model& m) {
    // The model index is scripted inside the same callback that checks the levels. It shows up as
    // the last identity byte.
    m.lights.model_index = 9;
    EXPECT_EQ(m.lights.levels[0], 0);
    EXPECT_EQ(m.lights.levels[40], 200);
    EXPECT_EQ(m.lights.levels[42], 210);
  });
  // The three saved levels 3, 4 and 5 take the place of the default identity bytes 8, 8, 8 at
  // positions 3 to 5.
  EXPECT_EQ(reply_payload(mp::CMD_LIGHT_IDENTITY, {}, 7), (std::vector<std::uint8_t>{5, 8, 1, 3, 4, 5, 9}));
}

}  // namespace
