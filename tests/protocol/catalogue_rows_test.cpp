// The command catalogue against the controller's command table, every row
// written out: frame type and command byte, pass-through code (-1 where only
// a library export sends the command), request lengths and reply length.
// The library, the program and the simulator all take their numbers from the
// catalogue, so a wrong row would pass every round trip between them.
#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

#include "movaris/protocol/catalogue.h"

namespace mp = movaris::protocol;

namespace {

// One row of the controller's command table, compared field by field with the catalogue entry at
// the same index, so order counts as much as the values.
struct Row {
  std::string_view name;
  // type is the frame type (1, 2 or 3) and command the command byte; one pair may belong to two
  // rows, such as 2/44 or 2/197, which the request lengths then tell apart.
  int type;
  int command;
  int span;  // consecutive command bytes: the light-table packets use three
  // Type-2 codes equal the command byte and type-3 codes are 200 plus it, e.g.
  // CMD_FLASH_WRITE_BLOCK at 3/25 has 225; a row spanning three bytes takes three consecutive
  // codes, 210 to 212.
  int code;  // of the first byte; -1: no pass-through code
  // Request payload lengths accepted, inclusive: CMD_LIFT takes 4 to 7 bytes, while fixed-length
  // commands repeat one value.
  int out_min;
  // Only CMD_LIGHT_TABLE sets out_either, so its 45 and 60 are the only lengths it accepts and 50
  // is refused.
  int out_max;
  bool out_either;  // exactly out_min or out_max, not the lengths between
  // back is the reply payload length, 0 when the reply carries none; replies is false only for
  // CMD_RESTART, which is sent without awaiting an answer.
  int back;
  bool replies;
};

// clang-format off
constexpr Row kCommandTable[] = {
    {"CMD_CLEAR_AXIS", 2, 1, 1, -1, 1, 1, false, 0, true},
    {"CMD_SET_INPOS_WINDOW", 2, 15, 1, -1, 16, 16, false, 0, true},
    {"CMD_SET_PULSE_COUNT", 2, 36, 1, -1, 16, 16, false, 0, true},
    {"CMD_SET_SOFT_LIMIT", 2, 48, 1, -1, 9, 9, false, 0, true},
    {"CMD_JOG", 2, 130, 1, -1, 9, 9, false, 0, true},
    {"CMD_JOG_STOP", 2, 131, 1, -1, 1, 1, false, 0, true},
    {"CMD_GO_HOME", 2, 132, 1, -1, 5, 5, false, 0, true},
    {"CMD_MOVE_AXIS", 2, 133, 1, -1, 9, 9, false, 0, true},
    {"CMD_MOVE_LINEAR", 2, 134, 1, -1, 17, 17, false, 0, true},
    {"CMD_STOP", 2, 136, 1, -1, 2, 2, false, 0, true},
    {"CMD_TOUCH_MOVE", 2, 147, 1, -1, 24, 24, false, 0, true},
    {"CMD_SET_SCALE_AXIS", 2, 205, 1, -1, 5, 5, false, 0, true},
    {"CMD_SET_SCALE_XYZ", 2, 207, 1, -1, 16, 16, false, 0, true},
    {"CMD_READ_JOYSTICK_ADC", 2, 2, 1, 2, 0, 0, false, 6, true},
    {"CMD_READ_STATUS", 2, 4, 1, -1, 0, 0, false, 10, true},
    {"CMD_READ_AXIS_STATUS", 2, 6, 1, -1, 0, 0, false, 8, true},
    {"CMD_READ_MODEL", 2, 8, 1, 8, 0, 0, false, 4, true},
    {"CMD_READ_JOYSTICK", 2, 9, 1, -1, 0, 0, false, 14, true},
    {"CMD_READ_CLOCK", 2, 10, 1, -1, 0, 0, false, 12, true},
    {"CMD_READ_SCALE", 2, 12, 1, -1, 0, 0, false, 16, true},
    {"CMD_READ_PULSE_COUNT", 2, 13, 1, -1, 0, 0, false, 16, true},
    {"CMD_READ_JOYBOX_STATUS", 2, 14, 1, 14, 0, 0, false, 8, true},
    {"CMD_READ_MONITOR", 2, 39, 1, 39, 2, 2, false, 60, true},
    {"CMD_READ_TOUCH_FLAGS", 2, 44, 1, -1, 0, 0, false, 8, true},
    {"CMD_READ_LAST_ERROR", 2, 46, 1, -1, 0, 0, false, 4, true},
    {"CMD_READ_JOY_COMEBACK_POS", 2, 48, 1, -1, 0, 0, false, 16, true},
    {"CMD_READ_IDENTITY", 2, 50, 1, 50, 0, 0, false, 36, true},
    {"CMD_READ_PROBE_CAPTURE", 2, 206, 1, -1, 0, 0, false, 28, true},
    {"CMD_READ_FIRMWARE", 1, 254, 1, -1, 0, 0, false, 8, true},
    {"CMD_SET_OUTPUT", 2, 3, 1, -1, 2, 2, false, 0, true},
    {"CMD_SET_PROBE", 2, 7, 1, -1, 2, 2, false, 0, true},
    {"CMD_JOYSTICK_ON", 2, 21, 1, -1, 1, 1, false, 0, true},
    {"CMD_JOYSTICK_OFF", 2, 28, 1, -1, 1, 1, false, 0, true},
    {"CMD_HOST_VERSION", 2, 33, 1, -1, 8, 8, false, 0, true},
    {"CMD_SET_JOY_COMEBACK", 2, 44, 1, -1, 8, 8, false, 0, true},
    {"CMD_HANDHELD_COORDINATES", 2, 52, 1, -1, 12, 12, false, 0, true},
    {"CMD_UMS_WRITE", 2, 197, 1, -1, 13, 13, false, 0, true},
    {"CMD_UMS_READ", 2, 197, 1, -1, 5, 5, false, 8, true},
    {"CMD_SET_LIGHT", 2, 210, 1, -1, 43, 43, false, 0, true},
    {"CMD_SET_ADMIN_PASSWORD", 2, 18, 1, 18, 8, 8, false, 0, true},
    {"CMD_CHECK_PASSWORD", 2, 19, 1, 19, 4, 4, false, 0, true},
    {"CMD_APPLY_PARAMS", 2, 31, 1, 31, 1, 1, false, 0, true},
    {"CMD_ACCESS_CODE", 2, 32, 1, 32, 24, 24, false, 0, true},
    {"CMD_WRITE_PARAM", 2, 77, 1, 77, 6, 6, false, 0, true},
    {"CMD_READ_PARAM", 2, 78, 1, 78, 2, 2, false, 4, true},
    {"CMD_SELECT_PARAM_AREA", 2, 79, 1, 79, 1, 1, false, 0, true},
    {"CMD_RESTART", 2, 87, 1, 87, 1, 1, false, 0, false},
    {"CMD_STORE_FLASH", 2, 91, 1, 91, 1, 1, false, 1, true},
    {"CMD_UPDATE_SETTING", 2, 97, 1, 97, 1, 1, false, 1, true},
    {"CMD_SET_LONG_OP_TIME", 2, 101, 1, 101, 4, 4, false, 1, true},
    {"CMD_FLASH_WRITE_BLOCK", 3, 25, 1, 225, 1, 56, false, 0, true},
    {"CMD_FLASH_ERASE", 3, 26, 1, 226, 4, 4, false, 4, true},
    {"CMD_ZOOM_HOME", 2, 120, 1, 120, 1, 1, false, 0, true},
    {"CMD_ZOOM_MOVE", 2, 121, 1, 121, 4, 4, false, 0, true},
    {"CMD_TEST_TRAJECTORY", 2, 169, 1, 169, 60, 60, false, 8, true},
    {"CMD_TEST_PROGRESS", 2, 170, 1, 170, 0, 0, false, 5, true},
    {"CMD_READ_CAPTURE", 2, 171, 1, 171, 10, 10, false, 60, true},
    {"CMD_LIGHT_IDENTITY", 3, 8, 1, 208, 0, 0, false, 14, true},
    {"CMD_LIGHT_SAVE_LEVELS", 3, 9, 1, 209, 3, 3, false, 0, true},
    {"CMD_LIGHT_TABLE", 3, 10, 3, 210, 45, 60, true, 1, true},
    {"CMD_LIFT_STATUS", 3, 11, 1, 211, 0, 0, false, 7, true},
    {"CMD_LIFT", 3, 14, 1, 214, 4, 7, false, 1, true},
};
// clang-format on

TEST(CatalogueRows, MatchTheCommandTable) {
  // Sizes are compared first so the loop can walk both tables in step, and a missing or extra row
  // stops the test instead of shifting every later comparison.
  ASSERT_EQ(std::size(kCommandTable), mp::kCatalogue.size());
  for (std::size_t i = 0; i < std::size(kCommandTable); ++i) {
    const Row& row = kCommandTable[i];
    const mp::CommandInfo& info = mp::kCatalogue[i];
    // Every failure below then names its row.
    SCOPED_TRACE(std::string(row.name));
    // Comparing names catches two swapped rows even where their numbers match.
    EXPECT_EQ(info.name, row.name);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.command, row.command);
    EXPECT_EQ(info.command_span, row.span);
    EXPECT_EQ(info.out_min, row.out_min);
    EXPECT_EQ(info.out_max, row.out_max);
    EXPECT_EQ(info.out_either, row.out_either);
    EXPECT_EQ(info.back, row.back);
    EXPECT_EQ(info.replies, row.replies);
    // Codes are checked only for rows that have one, once per spanned packet: the light table's
    // packets 0, 1 and 2 must give 210, 211 and 212.
    if (row.code >= 0) {
      for (int packet = 0; packet < row.span; ++packet)
        EXPECT_EQ(mp::pass_through_code(info.id, packet), row.code + packet) << "packet " << packet;
    }
  }
}

}  // namespace
