#include <gtest/gtest.h>
#include <usb.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "sim_fixture.h"
#include "usb_probe_helper.h"
#include "usb_standin.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::testing::RawClient;
using movaris::testing::SimulatorTest;

class UsbStandIn : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    usb_standin_reset();
    usb_standin_set_port(sim().port());
  }

  struct usb_device* find_controller() {
    usb_init();
    usb_find_busses();
    usb_find_devices();
    struct usb_device* found = nullptr;
    int matches = 0;
    for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
      for (struct usb_device* device = bus->devices; device != nullptr; device = device->next)
        if (device->descriptor.idVendor == USB_STANDIN_VENDOR && device->descriptor.idProduct == USB_STANDIN_PRODUCT) {
          found = device;
          ++matches;
        }
    EXPECT_LE(matches, 1);
    return found;
  }

  usb_dev_handle* open_controller() {
    struct usb_device* device = find_controller();
    return device ? usb_open(device) : nullptr;
  }

  // One exchange as the library makes it; returns the bulk read's result.
  int exchange(usb_dev_handle* handle, const mp::Frame& request, mp::Frame& reply) {
    // The read happens only after a full 64-byte write, so a failed or short write returns the
    // write's own result and no read is counted.
    usb_claim_interface(handle, 0);
    const int written = usb_bulk_write(handle, 0x01, reinterpret_cast<const char*>(request.data()), 64, 200);
    int result = written;
    if (written == 64) result = usb_bulk_read(handle, 0x81, reinterpret_cast<char*>(reply.data()), 64, 200);
    usb_release_interface(handle, 0);
    return result;
  }

  // Built without a socket by the static RawClient::request, so it is ready before any client
  // exists.
  const mp::Frame identity_request = RawClient::request(mp::CMD_READ_IDENTITY);
};

TEST_F(UsbStandIn, BindsTheCallsOfALibraryLinkedAgainstLibusb) {
  // The helper library links the real libusb; only the stand-in knows the
  // controller and the simulator, so a valid reply proves the binding.
  mp::Frame reply{};
  // Any return other than 64 means the bulk read did not hand back a full frame.
  ASSERT_EQ(usb_probe_exchange(identity_request.data(), reply.data()), 64);
  EXPECT_TRUE(mp::checksum_matches(reply.data()));
  EXPECT_EQ(reply[mp::kStatusByte], 0);
  // Bytes 2 to 5 of the reply, big-endian, must match the version held in the simulator's model.
  EXPECT_EQ(mp::get_u32_be(reply.data() + 2), sim().with_model([](ms::Model& m) { return m.identity.mdsp_version; }));
  EXPECT_EQ(usb_standin_opens(), 1);
  EXPECT_EQ(usb_standin_claims(), 1);
  EXPECT_EQ(usb_standin_writes(), 1);
  EXPECT_EQ(usb_standin_reads(), 1);
  EXPECT_EQ(usb_standin_releases(), 1);
  EXPECT_EQ(usb_standin_closes(), 1);
}

TEST_F(UsbStandIn, PresentsOneControllerOrNone) {
  EXPECT_NE(find_controller(), nullptr);
  usb_standin_set_no_device(1);
  EXPECT_EQ(find_controller(), nullptr);
  usb_standin_set_no_device(0);
  EXPECT_NE(find_controller(), nullptr);
}

TEST_F(UsbStandIn, FailingWriteForwardsNothing) {
  usb_dev_handle* handle = open_controller();
  ASSERT_NE(handle, nullptr);
  usb_standin_set_failing_write(1);
  mp::Frame reply{};
  // A failed write makes exchange skip the read. The interrupt read that follows finds nothing
  // pending, and the simulator receives no frame.
  EXPECT_LT(exchange(handle, identity_request, reply), 0);
  EXPECT_LT(usb_interrupt_read(handle, 0x01, reinterpret_cast<char*>(reply.data()), 64, 50), 0);
  EXPECT_EQ(usb_standin_interrupt_reads(), 1);
  // The failing write is still counted as a write.
  EXPECT_EQ(usb_standin_writes(), 1);
  EXPECT_EQ(sim().frames_received(), 0u);

  usb_standin_set_failing_write(0);
  EXPECT_EQ(exchange(handle, identity_request, reply), 64);
  usb_close(handle);
}

TEST_F(UsbStandIn, ShortReadReturnsWhatItWasToldTo) {
  usb_dev_handle* handle = open_controller();
  ASSERT_NE(handle, nullptr);
  const mp::Frame full = *raw_client().call(mp::CMD_READ_IDENTITY);
  // Checks a short read, an empty read, a read one byte short, and a negative value passed through
  // as an error.
  for (const int n : {10, 0, 63, -5}) {
    SCOPED_TRACE(n);
    usb_standin_set_short_read(n);
    mp::Frame reply{};
    // The 0xEE filler shows whether any byte past the first n was written.
    reply.fill(0xEE);
    EXPECT_EQ(exchange(handle, identity_request, reply), n);
    if (n >= 0) {
      EXPECT_TRUE(std::equal(full.begin(), full.begin() + n, reply.begin()));  // the reply's first n bytes
      EXPECT_EQ(reply[static_cast<std::size_t>(n)], 0xEE);                     // and nothing behind them
    }
  }
  usb_standin_clear_short_read();
  mp::Frame reply{};
  EXPECT_EQ(exchange(handle, identity_request, reply), 64);
  usb_close(handle);
}

TEST_F(UsbStandIn, BadChecksumOnceOrNTimes) {
  usb_dev_handle* handle = open_controller();
  ASSERT_NE(handle, nullptr);
  for (const int times : {1, 3}) {
    SCOPED_TRACE(times);
    usb_standin_set_bad_checksum(times);
    std::vector<bool> matched;
    // For times = 3 the expected pattern is false, false, false, true, true: the bad frames come
    // first, then the fault is spent.
    for (int i = 0; i < times + 2; ++i) {
      mp::Frame reply{};
      ASSERT_EQ(exchange(handle, identity_request, reply), 64);
      matched.push_back(mp::checksum_matches(reply.data()));
    }
    std::vector<bool> expected(static_cast<std::size_t>(times), false);
    expected.insert(expected.end(), {true, true});
    EXPECT_EQ(matched, expected);
  }
  usb_close(handle);
}

TEST_F(UsbStandIn, BadChecksumWithSeededProbabilityRepeats) {
  usb_dev_handle* handle = open_controller();
  ASSERT_NE(handle, nullptr);
  auto run = [&] {
    // The seed is set again on each run, so both runs draw the same sequence.
    usb_standin_set_bad_checksum_probability(0.5, 42);
    std::vector<bool> matched;
    for (int i = 0; i < 40; ++i) {
      mp::Frame reply{};
      EXPECT_EQ(exchange(handle, identity_request, reply), 64);
      matched.push_back(mp::checksum_matches(reply.data()));
    }
    return matched;
  };
  const std::vector<bool> first = run();
  EXPECT_EQ(run(), first);
  const auto bad = std::count(first.begin(), first.end(), false);
  // With 40 draws at 0.5, the bounds are loose enough to hold for a random sequence and still
  // catch a fault that is always or never applied.
  EXPECT_GT(bad, 5);
  EXPECT_LT(bad, 35);
  usb_close(handle);
}

TEST_F(UsbStandIn, MissingReplyTimesOut) {
  usb_dev_handle* handle = open_controller();
  ASSERT_NE(handle, nullptr);
  sim().inject(ms::Fault::drop(mp::CMD_READ_IDENTITY));
  mp::Frame reply{};
  // A request the simulator drops gets no reply, so the read ends with -ETIMEDOUT once its 200 ms
  // time-out has passed.
  EXPECT_EQ(exchange(handle, identity_request, reply), -ETIMEDOUT);
  usb_close(handle);
}

}  // namespace
