/*
 * Tests the parameter payload helpers: big-endian parameter numbers and values, date and time
 * packed into decimal words and back, and the P1900 to P1919 function configuration range.
 */
#include <gtest/gtest.h>

#include "movaris/protocol/controller_params.h"

namespace mp = movaris::protocol;

TEST(ParamPayloads, NumberAndValueTravelBigEndian) {
  // 1903 is 0x076F, high byte first.
  EXPECT_EQ(mp::read_param_request(1903), (std::array<std::uint8_t, 2>{0x07, 0x6F}));
  EXPECT_EQ(mp::write_param_request(99, mp::kUpdateRequest),
            (std::array<std::uint8_t, 6>{0x00, 0x63, 0x12, 0x34, 0xCD, 0xEF}));
  // A value with its top bit set must round-trip through the number and value readers unchanged.
  const auto request = mp::write_param_request(1999, 0x80000001u);
  EXPECT_EQ(mp::param_request_number(request.data()), 1999);
  EXPECT_EQ(mp::param_value(request.data() + 2), 0x80000001u);
}

TEST(DateTimeWords, PackAndUnpackAreInverse) {
  const mp::DateTimeParts parts{2026, 12, 31, 23, 5, 9};
  const mp::DateTimeWords words = mp::pack_date_time(parts);
  // The date word is year times 10000 plus month times 100 plus day, and the time word builds
  // hours, minutes and seconds in the same way.
  EXPECT_EQ(words.date, 20261231);
  EXPECT_EQ(words.time, 230509);
  const mp::DateTimeParts back = mp::unpack_date_time(words);
  EXPECT_EQ(back.year, 2026);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 31);
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.minute, 5);
  EXPECT_EQ(back.second, 9);
}

TEST(FunctionConfig, CoversP1900ToP1919) {
  EXPECT_FALSE(mp::is_function_config(1899));
  EXPECT_TRUE(mp::is_function_config(1900));
  EXPECT_TRUE(mp::is_function_config(1919));
  EXPECT_FALSE(mp::is_function_config(1920));
}
