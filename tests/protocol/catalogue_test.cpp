/*
 * Tests the catalogue's lookups: route_code sends a numeric pass-through code either to a
 * controller frame type and command byte or to an info or parameter register index,
 * pass_through_code and param_register_code give codes back, find_command picks a row by type,
 * byte and request length, and wire_command_info by type and byte alone. Other tests check that no
 * request fits two rows and pin each row's waiting rules.
 */
#include <gtest/gtest.h>

#include <set>

#include "movaris/protocol/catalogue.h"

namespace mp = movaris::protocol;

// The cases mark the ranges: 0 to 200 go to type 2 with the code as command, 201 to 229 to type 3
// with the code less 200, 230 to 249 to info index code less 230, 250 to 2250 to parameter index
// code less 250, and anything above to type 1 with the low byte of code less 2250, so 2504 gives
// 254.
TEST(CodeRoute, CodeRangesSelectFrameTypeOrRegister) {
  struct Case {
    std::uint32_t code;
    mp::CodeTarget target;
    int type, command, index;
  };
  const Case cases[] = {
      {0, mp::CodeTarget::controller, 2, 0, 0},
      {200, mp::CodeTarget::controller, 2, 200, 0},
      {201, mp::CodeTarget::controller, 3, 1, 0},
      {215, mp::CodeTarget::controller, 3, 15, 0},
      {229, mp::CodeTarget::controller, 3, 29, 0},
      {230, mp::CodeTarget::info_register, 0, 0, 0},
      {248, mp::CodeTarget::info_register, 0, 0, 18},
      {249, mp::CodeTarget::info_register, 0, 0, 19},
      {250, mp::CodeTarget::param_register, 0, 0, 0},
      {345, mp::CodeTarget::param_register, 0, 0, 95},
      {2250, mp::CodeTarget::param_register, 0, 0, 2000},
      {2251, mp::CodeTarget::controller, 1, 1, 0},
      {2254, mp::CodeTarget::controller, 1, 4, 0},
      {2504, mp::CodeTarget::controller, 1, 254, 0},
      {0xFFFFFFFFu, mp::CodeTarget::controller, 1, 0x35, 0},  // -1: huge unsigned, low byte of code - 2250
  };
  for (const Case& c : cases) {
    const mp::CodeRoute route = mp::route_code(c.code);
    EXPECT_EQ(route.target, c.target) << c.code;
    // Only controller routes are checked for type and command, and only register routes for index.
    if (c.target == mp::CodeTarget::controller) {
      EXPECT_EQ(route.type, c.type) << c.code;
      EXPECT_EQ(route.command, c.command) << c.code;
    } else {
      EXPECT_EQ(route.index, c.index) << c.code;
    }
  }
}

// Every code a row hands out must route back to that row's type and to its command byte plus the
// packet offset; rows with -1 are skipped.
TEST(Catalogue, PassThroughCodesRouteBackToTheirRows) {
  for (const mp::CommandInfo& info : mp::kCatalogue) {
    for (int packet = 0; packet < info.command_span; ++packet) {
      const int code = mp::pass_through_code(info.id, packet);
      if (code < 0) continue;
      const mp::CodeRoute route = mp::route_code(static_cast<std::uint32_t>(code));
      ASSERT_EQ(route.target, mp::CodeTarget::controller) << info.name;
      EXPECT_EQ(route.type, info.type) << info.name;
      EXPECT_EQ(route.command, info.command + packet) << info.name;
    }
  }
  EXPECT_EQ(mp::pass_through_code(mp::CMD_READ_PARAM), 78);
  EXPECT_EQ(mp::pass_through_code(mp::CMD_FLASH_WRITE_BLOCK), 225);
  EXPECT_EQ(mp::pass_through_code(mp::CMD_LIGHT_TABLE, 2), 212);
  EXPECT_EQ(mp::pass_through_code(mp::CMD_SET_SCALE_XYZ), -1);
  EXPECT_EQ(mp::pass_through_code(mp::CMD_READ_PROBE_CAPTURE), -1);
  // 345 is 250 plus parameter index 95, the inverse of the 345 case in the route test.
  EXPECT_EQ(mp::param_register_code(95), 345);
}

// Rows sharing type and command are told apart by request length; a length no row accepts, like 50
// on 3/11 or 3 on 3/14, gives null, as does a type-2 frame with CMD_READ_FIRMWARE's byte 254.
TEST(Catalogue, SharedNumbersAreToldApartByLength) {
  struct Case {
    int type, command, out_len;
    const char* name;  // null: no row fits
  };
  const Case cases[] = {
      {2, 44, 8, "CMD_SET_JOY_COMEBACK"},
      {2, 44, 0, "CMD_READ_TOUCH_FLAGS"},
      {2, 48, 9, "CMD_SET_SOFT_LIMIT"},
      {2, 48, 0, "CMD_READ_JOY_COMEBACK_POS"},
      {2, 197, 13, "CMD_UMS_WRITE"},
      {2, 197, 5, "CMD_UMS_READ"},
      {3, 11, 0, "CMD_LIFT_STATUS"},
      {3, 11, 45, "CMD_LIGHT_TABLE"},
      {3, 11, 60, "CMD_LIGHT_TABLE"},
      {3, 12, 60, "CMD_LIGHT_TABLE"},
      {3, 11, 50, nullptr},
      {3, 14, 3, nullptr},
      {3, 14, 7, "CMD_LIFT"},
      {3, 25, 56, "CMD_FLASH_WRITE_BLOCK"},
      {3, 25, 57, nullptr},
      {2, 78, 3, nullptr},
      {1, 254, 0, "CMD_READ_FIRMWARE"},
      {2, 254, 0, nullptr},
  };
  for (const Case& c : cases) {
    const mp::CommandInfo* info = mp::find_command(c.type, c.command, c.out_len);
    if (c.name == nullptr) {
      EXPECT_EQ(info, nullptr) << c.type << "/" << c.command << " out " << c.out_len;
    } else {
      ASSERT_NE(info, nullptr) << c.name;
      EXPECT_EQ(info->name, c.name);
    }
  }
}

// For each spanned command byte and each length from 0 to 60, the largest any row accepts, at most
// one row may claim the request, so find_command never has two answers.
TEST(Catalogue, NoTwoRowsClaimTheSameRequest) {
  std::set<std::tuple<int, int, int>> seen;
  for (const mp::CommandInfo& info : mp::kCatalogue)
    for (int packet = 0; packet < info.command_span; ++packet)
      for (int len = 0; len <= 60; ++len)
        if (info.accepts_out_len(len)) {
          EXPECT_TRUE(seen.insert({info.type, info.command + packet, len}).second) << info.name << " " << len;
        }
}

// The waiting rules, written out: which rows wait long, which count a silent
// controller as success, which await no reply. Every other row waits the
// normal time for its reply.
TEST(Catalogue, WaitingRulesOfTheRows) {
  const std::set<mp::Command> waits_long = {mp::CMD_SET_ADMIN_PASSWORD, mp::CMD_STORE_FLASH, mp::CMD_UPDATE_SETTING};
  const std::set<mp::Command> silence_is_success = {mp::CMD_SET_ADMIN_PASSWORD, mp::CMD_RESTART, mp::CMD_STORE_FLASH,
                                                    mp::CMD_UPDATE_SETTING};
  const std::set<mp::Command> no_reply = {mp::CMD_RESTART};
  for (const mp::CommandInfo& info : mp::kCatalogue) {
    EXPECT_EQ(info.waits_long, waits_long.contains(info.id)) << info.name;
    EXPECT_EQ(info.silence_is_success, silence_is_success.contains(info.id)) << info.name;
    EXPECT_EQ(info.replies, !no_reply.contains(info.id)) << info.name;
  }
  // Normal and long reply waits, in milliseconds.
  EXPECT_EQ(mp::kReplyWaitMs, 200);
  EXPECT_EQ(mp::kLongReplyWaitMs, 4000);
}

// wire_command_info ignores length, so for a shared pair it returns one of the rows; the last
// check holds for either, since both CMD_UMS rows have waits_long false.
TEST(Catalogue, WireCommandInfoGoesByFrameTypeAndCommandByte) {
  ASSERT_NE(mp::wire_command_info(2, 91), nullptr);
  EXPECT_EQ(mp::wire_command_info(2, 91)->id, mp::CMD_STORE_FLASH);
  EXPECT_EQ(mp::wire_command_info(2, 87)->id, mp::CMD_RESTART);
  EXPECT_EQ(mp::wire_command_info(3, 12)->id, mp::CMD_LIGHT_TABLE);  // the third light-table packet
  EXPECT_EQ(mp::wire_command_info(1, 91), nullptr);  // the same byte in another frame type is another command
  EXPECT_EQ(mp::wire_command_info(3, 18), nullptr);
  EXPECT_EQ(mp::wire_command_info(2, 255), nullptr);
  // Rows that share a number (told apart by length) wait alike.
  EXPECT_FALSE(mp::wire_command_info(2, 197)->waits_long);
}
