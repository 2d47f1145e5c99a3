/*
 * Tests the parameter read and write helpers against a fake controller that records every call it
 * receives. The tests check each helper's command code, payload lengths and bytes. Replies are
 * decoded big-endian, and a failing call gives a Read with no value whose result carries the
 * controller's code. UnreadParams collects failed reads in the order they were noted, and
 * write_date_time and stamp_date_time send P25 and then P26 from an injected clock.
 * flash_save_thread runs that stamp, then a long operation, then a store, and reports each step's
 * result even after an earlier step fails.
 */
#include "tunewright/param_access.h"

#include <gtest/gtest.h>

#include "fake_controller.h"
#include "tunewright/flash_save.h"

namespace tunewright {
namespace {

using testing::bytes;
using testing::FakeClock;
using testing::FakeController;

// One parameterized case: call runs one helper on a fresh controller, and code, in_len, out_len
// and payload are what the single recorded call must carry.
struct PayloadCase {
  const char* name;
  std::function<int(Controller&)> call;
  int code;
  int in_len;
  int out_len;
  std::vector<std::uint8_t> payload;
};

class ParameterPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(ParameterPayload, SendsTheNumberAndValueBigEndian) {
  FakeController controller;
  // The fake has no failure set here, so each helper must report 0.
  EXPECT_EQ(GetParam().call(controller), 0);
  ASSERT_EQ(controller.calls.size(), 1u);
  const auto& call = controller.calls[0];
  EXPECT_EQ(call.code, GetParam().code);
  EXPECT_EQ(call.in_len, GetParam().in_len);
  EXPECT_EQ(call.out_len, GetParam().out_len);
  EXPECT_EQ(call.in, GetParam().payload);
}

// Reads use code 78 with two bytes in, the number, and four bytes out. Writes use code 77 with six
// bytes in, the number followed by the 32-bit value, and nothing out. The float write sends the
// float's bits and the negative write sends its two's complement word.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterPayload,
    ::testing::Values(PayloadCase{"ReadP1900", [](Controller& c) { return read_param_u32(c, 1900).result; }, 78, 2, 4,
                                  bytes({0x07, 0x6C})},
                      PayloadCase{"ReadP1919", [](Controller& c) { return read_param_i32(c, 1919).result; }, 78, 2, 4,
                                  bytes({0x07, 0x7F})},
                      PayloadCase{"WriteFloat", [](Controller& c) { return write_param_f32(c, 106, 50.0f); }, 77, 6, 0,
                                  bytes({0x00, 0x6A, 0x42, 0x48, 0x00, 0x00})},
                      PayloadCase{"WriteNegative", [](Controller& c) { return write_param_i32(c, 1999, -2); }, 77, 6, 0,
                                  bytes({0x07, 0xCF, 0xFF, 0xFF, 0xFF, 0xFE})}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ParameterAccess, ReadsTheReplyBigEndianAndAFailureIsNoValue) {
  FakeController controller;
  controller.params[7] = 0xFFFFFF85;  // -123
  controller.set_float(100, 0.0005f);
  const Read<std::int32_t> value = read_param_i32(controller, 7);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, -123);
  EXPECT_EQ(value.result, 0);
  EXPECT_EQ(read_param_f32(controller, 100).value, 0.0005f);
  // The same stored word read unsigned gives the raw bits, so the signed result comes from
  // reinterpreting the word.
  EXPECT_EQ(read_param_u32(controller, 7).value, 0xFFFFFF85u);

  // From here every call fails with 31, so both the set P7 and the never-set P8 give a missing
  // value and result 31.
  controller.fail = [](const testing::Call&) { return 31; };
  for (const Read<std::int32_t>& failed : {read_param_i32(controller, 7), read_param_i32(controller, 8)}) {
    EXPECT_FALSE(failed.value) << "a failed read is missing, never 0";
    EXPECT_EQ(failed.result, 31);
  }
  EXPECT_FALSE(read_param_f32(controller, 100));
  EXPECT_FALSE(read_param_u32(controller, 100));
}

TEST(ParameterAccess, UnreadParamsKeepTheFailedReadsInOrder) {
  FakeController controller;
  controller.set_int(5, 9);
  // P7 fails with 228, P3 with 31, and P5 succeeds with the 9 set above.
  controller.fail = [](const testing::Call& call) { return call.param() == 7 ? 228 : call.param() == 3 ? 31 : 0; };
  UnreadParams unread;
  for (const int n : {7, 5, 3}) unread.note(n, read_param_i32(controller, n));
  // note keeps only failed reads, as pairs of number and result, in the order they were noted.
  EXPECT_EQ(unread.list(), (std::vector<UnreadParam>{{7, 228}, {3, 31}}));
  EXPECT_TRUE(unread.contains(3));
  EXPECT_FALSE(unread.contains(5));
  // note returns the read it was given, so it can wrap a read inline.
  EXPECT_EQ(unread.note(5, read_param_i32(controller, 5)).value, 9) << "a good read passes through";
}

TEST(ParameterAccess, DateStampUsesTheInjectedLocalTime) {
  FakeController controller;
  FakeClock clock;
  clock.set(2024, 3, 4, 9, 8, 7);
  // The date goes to P25 as year, month and day packed as decimal digits, and the time goes to P26
  // as hour, minute and second packed the same way.
  EXPECT_EQ(write_date_time(controller, clock), 0);
  EXPECT_EQ(controller.get_int(25), 20240304);
  EXPECT_EQ(controller.get_int(26), 90807);
  ASSERT_EQ(controller.calls.size(), 2u);
  EXPECT_EQ(controller.calls[0].param(), 25) << "date first, then time";

  // Only the time write fails. write_date_time still returns 0, while stamp_date_time returns both
  // results as a pair with the date's first.
  controller.fail = [](const testing::Call& call) { return call.param() == 26 ? 5 : 0; };
  EXPECT_EQ(write_date_time(controller, clock), 0) << "results ignored";
  EXPECT_EQ(stamp_date_time(controller, clock), std::make_pair(0, 5));
}

TEST(FlashSave, StampsTimeThenLongOperationThenStore) {
  FakeController controller;
  FakeClock clock;
  const FlashSaveResult result = flash_save_thread(controller, clock);
  EXPECT_TRUE(result.ok());
  ASSERT_EQ(controller.calls.size(), 4u);
  EXPECT_EQ(controller.calls[0].param(), 25);
  EXPECT_EQ(controller.calls[1].param(), 26);
  // The third call is code 101 with a four-byte argument and one byte out. The fourth is code 91
  // with a single byte in and one byte out.
  EXPECT_EQ(controller.calls[2].code, 101);
  EXPECT_EQ(controller.calls[2].in, bytes({0x00, 0x00, 0x07, 0xD0}));
  EXPECT_EQ(controller.calls[2].out_len, 1);
  EXPECT_EQ(controller.calls[3].code, 91);
  EXPECT_EQ(controller.calls[3].in, bytes({1}));
  EXPECT_EQ(controller.calls[3].out_len, 1);
}

TEST(FlashSave, EveryStepRunsAndEveryResultIsReported) {
  FakeController controller;
  FakeClock clock;
  // The long operation fails with 7 and the store with 9. first_failure reports the earlier step's
  // code, and the store is still sent.
  controller.fail = [](const testing::Call& call) { return call.code == 101 ? 7 : call.code == 91 ? 9 : 0; };
  const FlashSaveResult result = flash_save_thread(controller, clock);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.long_op_result, 7);
  EXPECT_EQ(result.store_result, 9);
  EXPECT_EQ(result.first_failure(), 7);
  EXPECT_EQ(controller.calls_with(91).size(), 1u) << "a failed step does not stop the next";
}

}  // namespace
}  // namespace tunewright
