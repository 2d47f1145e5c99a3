// A lossy link, over UDP and over USB through the stand-in: the simulator
// drops a tenth of its replies at random (seeded, so a run repeats), and on
// USB one reply in twenty arrives with a broken checksum. Every call returns
// correct data or an error code.
#include <algorithm>
#include <vector>

#include "call_mix.h"
#include "case_name.h"
#include "library_fixture.h"
#include "movaris.h"
#include "usb_standin.h"

namespace movaris::testing {
namespace {

struct LossyLink {
  const char* what;
  bool usb;
  int worker;  // the call mix's worker number
  int calls;
  int at_least_good;
  std::vector<int> failures;  // what a call that lost its replies may return
};

class LossyLinkTest : public LibraryTest, public ::testing::WithParamInterface<LossyLink> {
 protected:
  sim::ServerOptions server_options() const override {
    sim::ServerOptions options = LibraryTest::server_options();
    options.seed = 20230906;
    return options;
  }
  void SetUp() override {
    LibraryTest::SetUp();
    usb_standin_reset();
    usb_standin_set_port(sim().port());
    usb_standin_set_no_device(GetParam().usb ? 0 : 1);
  }
};

TEST_P(LossyLinkTest, EveryCallReturnsItsOwnDataOrAnError) {
  in_fresh_process([&] {
    const LossyLink& link = GetParam();
    ASSERT_EQ(movaris_initial(), 0);
    ASSERT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), link.usb ? sdk::TRANSPORT_USB : sdk::TRANSPORT_NETWORK);
    const CallMix mix(sim());
    sdk::state().time_scale = 0.25;  // 50 ms time-outs
    for (const protocol::Command row :
         {protocol::CMD_READ_PARAM, protocol::CMD_READ_MONITOR, protocol::CMD_STOP, protocol::CMD_SET_LIGHT})
      sim().inject(sim::Fault::drop(row).always().with_probability(0.1));
    if (link.usb) usb_standin_set_bad_checksum_probability(0.05, 20230906);

    int good = 0;
    for (int n = 0; n < link.calls; ++n) {
      const CallOutcome outcome = mix.run(link.worker, n);
      ASSERT_FALSE(outcome.wrong_data) << outcome.what << " call " << n;
      if (outcome.result == 0) {
        ++good;
        continue;
      }
      EXPECT_NE(std::find(link.failures.begin(), link.failures.end(), outcome.result), link.failures.end())
          << outcome.what << " result " << outcome.result;
      if (outcome.result == MOVARIS_RC_LINK_LOST) {
        ASSERT_EQ(movaris_initial(), 0);
      }
    }
    EXPECT_GT(good, link.at_least_good);  // five attempts make a lost call rare
    EXPECT_GE(frames_of(protocol::CMD_READ_PARAM).size(), static_cast<std::size_t>(link.calls / 5));
    if (link.usb) {
      EXPECT_GT(sdk::state().iRead_Err_count.load(), 0);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Transports, LossyLinkTest,
    ::testing::Values(LossyLink{"udp", false, 0, 400, 380, {MOVARIS_RC_EXCHANGE_FAILED, MOVARIS_RC_LINK_LOST}},
                      LossyLink{"usb",
                                true,
                                1,
                                300,
                                280,
                                {MOVARIS_RC_BAD_CHECKSUM, MOVARIS_RC_LINK_LOST,
                                 MOVARIS_RC_SHORT_READ + 64 * -110}}),  // bulk read timed out (-ETIMEDOUT)
    CaseName());

}  // namespace
}  // namespace movaris::testing
