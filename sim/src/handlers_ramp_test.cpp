// The ramp test: CMD_TEST_TRAJECTORY starts it, CMD_TEST_PROGRESS counts the
// samples taken, CMD_READ_CAPTURE reads them back fifteen at a time.
#include <algorithm>
#include <cmath>

#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

Reply Model::test_trajectory(const Request& r) {
  const RampTable table = RampTable::parse(r.payload);
  const int a = table.axis;
  if (table.type != kRampTestType || a > 2 || !std::isfinite(table.target) || std::fabs(table.target) > 1e6)
    return Reply::with_status(STATUS_BAD_ARGUMENT);
  Reply reply;
  const SimTime t = now();
  const std::optional<Profile> plan =
      table.time_points_ascend() ? table.plan(t, axis(a).start_state(t, settings(a))) : std::nullopt;
  if (!plan) {
    reply.result = 1;  // the time points describe no ramp
    return reply;
  }
  if (!axis(a).may_move_to(t, settings(a), table.target)) return refuse_motion(a);
  axis(a).follow(settings(a), *plan, Activity::test);

  RampCapture c;
  c.axis = a;
  c.channels = table.channels;
  c.count = table.sample_count();
  c.start = t;
  c.period = kRampTick * (table.decimation() + 1);
  c.end = t + kRampTick * table.time_points[4];
  c.samples[0].reserve(static_cast<std::size_t>(c.count));
  c.samples[1].reserve(static_cast<std::size_t>(c.count));
  capture = std::move(c);
  take_samples();  // the first one at the start

  reply.put_u32_le(0, static_cast<std::uint32_t>(table.decimation()));
  reply.put_u32_le(4, static_cast<std::uint32_t>(table.sample_count()));
  return reply;
}

Reply Model::test_progress(const Request&) {
  Reply reply;
  if (!capture) return reply;
  reply.payload[0] = capture->complete() ? 0 : 1;
  reply.put_u32_le(1, static_cast<std::uint32_t>(capture->taken()));
  return reply;
}

Reply Model::read_capture(const Request& r) {
  const int channel = u8(r.payload, 1);
  if (channel > 1) return Reply::with_status(STATUS_BAD_ARGUMENT);
  const std::int64_t first = i32_le(r.payload, 2);
  const int count = std::clamp(i32_le(r.payload, 6), 0, protocol::kCaptureReadSamples);
  Reply reply;
  // Past the end (or before any test) the samples read 0.
  for (int i = 0; i < count; ++i)
    reply.put_u32_le(4 * static_cast<std::size_t>(i),
                     static_cast<std::uint32_t>(capture ? capture->sample(channel, first + i) : 0));
  return reply;
}

}  // namespace movaris::sim
