#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {
using namespace movaris;
using movaris::testing::SimulatorTest;

class Commands : public SimulatorTest {};

TEST_F(Commands, ReadIdentity) {
  auto reply = raw_client().call(protocol::CMD_READ_IDENTITY);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[1], 0);
  EXPECT_EQ(protocol::get_u32_be(reply->data() + 2), 20230906u);
}
}  // namespace
