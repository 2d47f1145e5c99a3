// A lossy link: the simulator drops a tenth of its replies at random (seeded,
// so a run repeats). Every call returns correct data or an error code.
#include "call_mix.h"
#include "library_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

class LossyLinkTest : public LibraryTest {
 protected:
  sim::ServerOptions server_options() const override {
    sim::ServerOptions options = LibraryTest::server_options();
    options.seed = 20230906;
    return options;
  }
};

TEST_F(LossyLinkTest, EveryCallReturnsItsOwnDataOrAnError) {
  ASSERT_EQ(movaris_initial(), 0);
  const CallMix mix(sim());
  sdk::state().time_scale = 0.25;  // 50 ms receive time-outs
  // Any later socket takes the shortened time-out; the initial one still has 200 ms.
  for (const protocol::Command row :
       {protocol::CMD_READ_PARAM, protocol::CMD_READ_MONITOR, protocol::CMD_STOP, protocol::CMD_SET_LIGHT})
    sim().inject(sim::Fault::drop(row).always().with_probability(0.1));

  int good = 0;
  int errors = 0;
  for (int n = 0; n < 400; ++n) {
    const CallOutcome outcome = mix.run(0, n);
    ASSERT_FALSE(outcome.wrong_data) << outcome.what << " call " << n;
    if (outcome.result == 0) {
      ++good;
    } else {
      ++errors;
      EXPECT_TRUE(outcome.result == MOVARIS_RC_EXCHANGE_FAILED || outcome.result == MOVARIS_RC_LINK_LOST)
          << outcome.what << " result " << outcome.result;
      if (outcome.result == MOVARIS_RC_LINK_LOST) {
        ASSERT_EQ(movaris_initial(), 0);
      }
    }
  }
  EXPECT_GT(good, 380);  // five attempts make a lost call rare
  EXPECT_GE(frames_of(protocol::CMD_READ_PARAM).size(), 80u);
}

}  // namespace
}  // namespace movaris::testing
