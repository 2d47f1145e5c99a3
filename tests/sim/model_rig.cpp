/*
 * Drives a sim::Model directly, with no server or wire. The constructor puts the clock into
 * virtual time before building the model on it. call packs a command's catalogue row and the
 * payload into a Request for Model::handle. The run helpers move the clock and then let the model
 * catch up, and set_int and set_float go through ok, so a refused write fails the test.
 */
#include "model_rig.h"

#include <gtest/gtest.h>

namespace movaris::sim_test {

using namespace std::chrono_literals;

ModelRig::ModelRig(const sim::Machine& machine) {
  clock_.use_virtual_time();
  sim::ModelOptions options;
  options.machine = machine;
  model_ = std::make_unique<sim::Model>(clock_, options);
}

sim::Reply ModelRig::call(protocol::Command id, const Payload& payload) {
  const protocol::CommandInfo& row = protocol::command_info(id);
  // The length field is the payload's byte count, so the model sees a wrong-sized payload exactly
  // as sent.
  sim::Request request{&row, row.type, row.command, static_cast<int>(payload.bytes().size()), row.back, payload.span()};
  return model_->handle(request);
}

sim::Reply ModelRig::ok(protocol::Command id, const Payload& payload) {
  const sim::Reply reply = call(id, payload);
  EXPECT_EQ(reply.status, sim::STATUS_EXECUTED) << protocol::command_info(id).name;
  EXPECT_EQ(reply.result, 0) << protocol::command_info(id).name;
  return reply;
}

void ModelRig::set_int(int number, std::int32_t value) {
  ok(protocol::CMD_WRITE_PARAM,
     Payload().be16(static_cast<std::uint32_t>(number)).be32(static_cast<std::uint32_t>(value)));
}

void ModelRig::set_float(int number, float value) {
  ok(protocol::CMD_WRITE_PARAM, Payload().be16(static_cast<std::uint32_t>(number)).be32(sim::float_bits(value)));
}

void ModelRig::run(sim::SimTime duration) {
  clock_.advance(duration);
  model_->advance();
}

bool ModelRig::run_until(const std::function<bool(sim::Model&)>& done, sim::SimTime limit) {
  // done is checked before each 10 ms step, so a condition already true costs no time. On failure
  // the clock has moved limit plus 10 ms, which is 60010 ms for the default 60 s.
  for (sim::SimTime waited{0}; waited <= limit; waited += 10ms) {
    if (done(*model_)) return true;
    run(10ms);
  }
  return false;
}

bool ModelRig::run_until_at_rest(int axis, sim::SimTime limit) {
  return run_until([axis](sim::Model& m) { return (m.axis_status(axis) & sim::axis_status::kMotionComplete) != 0; },
                   limit);
}

}  // namespace movaris::sim_test
