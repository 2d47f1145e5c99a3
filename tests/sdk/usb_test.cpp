// The USB transport through the libusb 0.1 stand-in, which forwards each
// frame to the simulator: no switch to the network once a device is open,
// checksum and transfer failures with their counters and results, and the
// first-exchange fall-back when there is no device.
#include "library_fixture.h"
#include "movaris.h"
#include "net_link.h"
#include "usb_standin.h"

namespace movaris::testing {
namespace {

// Drives the SDK's USB transport through a libusb 0.1 layer that passes each write and read on to
// the simulator, and checks that layer's counters of opens, claims, writes and reads against what
// each export did. UsbTest points the layer at the simulator's port before every test.
// ConnectedUsbTest also runs movaris_initial, then clears the journal, the recorded pauses and the
// counters, so each test counts only its own traffic. Tests that depend on the first exchange of
// the process run inside in_fresh_process. On a connected link the failure tests show five
// attempts before the error reaches the caller.
class UsbTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The reset comes first and the port is set after it, which points the layer at this test's
    // simulator.
    usb_standin_reset();
    usb_standin_set_port(sim().port());
  }
};

class ConnectedUsbTest : public UsbTest {
 protected:
  void SetUp() override {
    UsbTest::SetUp();
    ASSERT_EQ(movaris_initial(), 0);
    // Everything movaris_initial produced is cleared here, and the port is set again after the
    // second reset, so each test's counts and frames start from zero.
    sim().clear_journal();
    clock().clear_pauses();
    usb_standin_reset();
    usb_standin_set_port(sim().port());
    sdk::state().time_scale = 0.5;  // 100 ms transfer time-outs where a test waits on silence
  }
};

// The device is opened at the first exchange of the process.
TEST_F(UsbTest, InitialRunsOverUsbWithOneDeviceOpenAndTheInterfaceClaimedPerTransfer) {
  in_fresh_process([&] {
    ASSERT_EQ(movaris_initial(), 0);
    EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_USB);
    // movaris_initial's whole sequence is 102 frames, each one bulk write and one bulk read.
    EXPECT_EQ(sim().journal().size(), 102u);
    EXPECT_EQ(usb_standin_opens(), 1);
    EXPECT_EQ(usb_standin_writes(), 102);
    EXPECT_EQ(usb_standin_reads(), 102);
    // 204 claims and releases is one pair around each of the 102 writes and 102 reads, all under a
    // single open.
    EXPECT_EQ(usb_standin_claims(), 204);
    EXPECT_EQ(usb_standin_releases(), 204);
    // A socket of -1 and no pauses show that the network link was never tried.
    EXPECT_EQ(sdk::net_link().socket(), -1);
    EXPECT_TRUE(clock().pauses().empty());
  });
}

TEST_F(ConnectedUsbTest, BadChecksumIsRetriedWithTheUnchangedFrame) {
  // With only one bad checksum, the second attempt succeeds and returns the value the controller
  // holds.
  set_controller_param(1000, 0x5EED);
  usb_standin_set_bad_checksum(1);
  std::int32_t value = 0;
  EXPECT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 0x5EED);
  EXPECT_EQ(sdk::state().iRead_Err_count.load(), 1);
  const auto frames = frames_of(protocol::CMD_READ_PARAM);
  ASSERT_EQ(frames.size(), 2u);
  // Equal payloads show that the retry resends the same frame rather than building a new one, with
  // the single 100 ms pause between the two attempts.
  EXPECT_EQ(frames[0].payload, frames[1].payload);
  EXPECT_EQ(clock().pauses(), std::vector<int>{100});
  EXPECT_EQ(usb_standin_opens(), 1);  // scanned and opened again after the failed attempt
}

TEST_F(ConnectedUsbTest, ChecksumFailingEveryTimeGives4AndLosesTheLinkButNotTheTransport) {
  // With -1 every reply fails its checksum, so the read uses all five attempts.
  usb_standin_set_bad_checksum(-1);
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), MOVARIS_RC_BAD_CHECKSUM);
  // Five attempts give five read errors, five writes and five pauses before
  // MOVARIS_RC_BAD_CHECKSUM is returned.
  EXPECT_EQ(sdk::state().iRead_Err_count.load(), 5);
  EXPECT_EQ(usb_standin_writes(), 5);
  EXPECT_EQ(clock().pauses().size(), 5u);
  usb_standin_set_bad_checksum(0);
  // Even with good checksums again, movaris_stop returns MOVARIS_RC_LINK_LOST with no write at
  // all, while the transport stays USB and no socket is opened.
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_LINK_LOST);
  EXPECT_EQ(usb_standin_writes(), 5);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_USB);
  EXPECT_EQ(sdk::net_link().socket(), -1);
}

TEST_F(ConnectedUsbTest, FailedWriteIsCountedAndDrainedAndGives1) {
  usb_standin_set_failing_write(1);
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(sdk::state().iWrite_Err_count.load(), 5);
  // Each of the five failed writes is followed by an interrupt read that drains the device, no
  // bulk read is made, and afterwards connected is 0.
  EXPECT_EQ(usb_standin_interrupt_reads(), 5);
  EXPECT_EQ(usb_standin_reads(), 0);
  EXPECT_EQ(sdk::state().connected.load(), 0);
}

struct ShortRead {
  int returned;
  int expected;
};

class ShortReadTest : public ConnectedUsbTest, public ::testing::WithParamInterface<ShortRead> {};

TEST_P(ShortReadTest, ShortReadGives100Plus64TimesTheCount) {
  usb_standin_set_short_read(GetParam().returned);
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), GetParam().expected);
  EXPECT_EQ(usb_standin_reads(), 5);
}

// A returned count n gives 100 + 64n: 10 gives 740, 0 gives 100, 63 gives 4132, and -110 gives 100
// - 7040 = -6940. Each case makes five reads.
INSTANTIATE_TEST_SUITE_P(Counts, ShortReadTest,
                         ::testing::Values(ShortRead{10, 740}, ShortRead{0, 100}, ShortRead{63, 4132},
                                           ShortRead{-110, -6940}));

TEST_F(ConnectedUsbTest, PendingStatusOnTheLastAttemptReachesTheCallerWithoutLosingTheLink) {
  // Every READ_PARAM reply carries REPLY_PENDING, so all five attempts see it, the status becomes
  // the result, and connected stays 1.
  sim().inject(sim::Fault::status_byte(protocol::CMD_READ_PARAM, protocol::REPLY_PENDING).always());
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), protocol::REPLY_PENDING);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 5u);
  EXPECT_EQ(sdk::state().connected.load(), 1);
}

TEST_F(ConnectedUsbTest, RestartIsWrittenWithoutARead) {
  std::uint8_t mode[1] = {0};
  // Super command 87 returns 1 after one write and no read.
  EXPECT_EQ(movaris_super_command(87, 1, 0, mode, nullptr), 1);
  EXPECT_EQ(usb_standin_writes(), 1);
  EXPECT_EQ(usb_standin_reads(), 0);
}

TEST_F(UsbTest, FailureDuringInitialLeavesTheLinkAndTheTransportAlone) {
  usb_standin_set_failing_write(1);
  EXPECT_EQ(movaris_initial(), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(usb_standin_writes(), 2);  // the first exchange: two attempts
  // The failed first exchange leaves connected at 1 and the transport at USB, so once writes work
  // again movaris_stop succeeds without another movaris_initial.
  EXPECT_EQ(sdk::state().connected.load(), 1);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_USB);
  usb_standin_set_failing_write(0);
  EXPECT_EQ(movaris_stop(0, 0), 0);
}

TEST_F(UsbTest, WithoutADeviceTheFirstExchangeFallsBackAndLaterOnesGoStraightToTheNetwork) {
  in_fresh_process([&] {
    usb_standin_set_no_device(1);
    ASSERT_EQ(movaris_initial(), 0);
    EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NETWORK);
    // Two 100 ms pauses come before the switch to the network, where the identity is read only
    // once.
    EXPECT_EQ(clock().pauses(), (std::vector<int>{100, 100}));
    EXPECT_EQ(usb_standin_opens(), 0);
    EXPECT_EQ(count_of(protocol::CMD_READ_IDENTITY), 1u);

    // A device turning up later changes nothing: the choice was made at the first exchange.
    usb_standin_set_no_device(0);
    // The later stop goes to the network with no USB write, even though a device now answers.
    EXPECT_EQ(movaris_stop(0, 0), 0);
    EXPECT_EQ(usb_standin_writes(), 0);
  });
}

}  // namespace
}  // namespace movaris::testing
