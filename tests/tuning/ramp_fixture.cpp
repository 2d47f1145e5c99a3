/*
 * Helpers for the ramp tests, all through the library controller: X's scale position, whether X
 * reports motion complete, and the text every finished test's log begins with.
 */
#include "ramp_fixture.h"

#include "movaris/protocol/status_bits.h"
#include "tunewright/tuning/ramp_test.h"

namespace tunewright::testing {

double x_position() {
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(library_controller().get_scale(&x, &y, &z), 0);
  return x;
}

bool x_at_rest() {
  int status[4] = {};
  return library_controller().get_axis_status(status) == 0 &&
         (status[0] & movaris::protocol::axis_status::kMotionComplete) != 0;
}

std::string completed_log_head() {
  return std::string("启动ramp测试成功……\r\n") + "X轴正在进行ramp测试……\r\n" + "正在读取测试数据，请稍候……\r\n" +
         "开始读取蓝线观测对象的采集数据……" + "\r\n采集数据读取成功……\r\n" + "开始读取红线观测对象的采集数据……" +
         "\r\n采集数据读取成功……\r\n" + kTimingLineStart;
}

}  // namespace tunewright::testing
