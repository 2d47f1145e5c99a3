// A simulated controller without a server: the Model on a clock in virtual
// time, commands handed to it as the server would (catalogue row, lengths),
// time moved on by the test. For model tests that want exact control.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "movaris/sim/model.h"
#include "payload_builder.h"

namespace movaris::sim_test {

class ModelRig {
 public:
  explicit ModelRig(const sim::Machine& machine = sim::default_machine());

  sim::Model& model() { return *model_; }
  sim::SimClock& clock() { return clock_; }

  // One command; the request's lengths are the payload's and the row's.
  sim::Reply call(protocol::Command id, const Payload& payload = {});
  // Like call, and the controller must have executed it.
  sim::Reply ok(protocol::Command id, const Payload& payload = {});

  void set_int(int number, std::int32_t value);
  void set_float(int number, float value);

  // Moves the clock on and the machine with it.
  void run(sim::SimTime duration);
  // Polls every 10 ms, as a window would, until done holds; false when
  // `limit` passed first.
  bool run_until(const std::function<bool(sim::Model&)>& done, sim::SimTime limit);
  bool run_until_at_rest(int axis, sim::SimTime limit = std::chrono::seconds(60));

  std::uint16_t status(int axis) { return model_->axis_status(axis); }

 private:
  sim::SimClock clock_;
  std::unique_ptr<sim::Model> model_;
};

}  // namespace movaris::sim_test
