// The exports called from several threads at once: each locked call keeps its
// own request and reply (target-memory words and monitor groups read back
// what belongs to the caller), and the cache reads run beside the setters.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

constexpr int kWorkers = 4;
constexpr int kRounds = 30;

class ExportThreadsTest : public ConnectedExportTest {};

TEST_F(ExportThreadsTest, InterleavedCallsKeepTheirOwnRepliesAndCaches) {
  std::atomic<int> failures{0};
  std::vector<std::string> errors(kWorkers);
  auto fail = [&](int worker, const std::string& what) {
    ++failures;
    if (errors[static_cast<std::size_t>(worker)].empty()) errors[static_cast<std::size_t>(worker)] = what;
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int n = 0; n < kRounds; ++n) {
        const int value = w * 100000 + n;
        if (movaris_ums_write(w, n, value, -value) != 0) fail(w, "ums write");
        int first = 0, second = 0;
        if (movaris_ums_read(w, n, &first, &second) != 0 || first != value || second != -value)
          fail(w, "ums read " + std::to_string(first));
        int words[14] = {};
        const int group = (w + n) % 8;
        if (movaris_get_MDSP_param(group, words) != 0 || words[13] != 1000 * group + 13) fail(w, "monitor");
        const double window[4] = {0.001 * w, 0.001 * w, 0.001 * w, 0.001 * w};
        if (movaris_set_inposition_precision(window) != 0) fail(w, "windows");
        double read_back[4] = {};
        if (movaris_get_inposition_precision(read_back) != 0) fail(w, "window read");
        if (movaris_jog_start(w, 10.0 + w) != 0 || movaris_change_speed(w, -1.0) != 0) fail(w, "jog");
        const double target[2] = {1.0 + w, 2.0 + n};
        if (movaris_XY_move_to(50.0, target) != 0) fail(w, "move");
        int flags = 0;
        if (movaris_get_motion_status(&flags) != 0) fail(w, "status");
        if (movaris_set_output(0xFFF0 | w) != 0) fail(w, "output");
        int output = 0;
        if (movaris_get_output(&output) != 0 || (output & 0xFFF0) != 0xFFF0) fail(w, "output read");
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(failures.load(), 0) << ::testing::PrintToString(errors);

  // Each jog frame carried its own axis's maximum.
  for (const auto& jog : payloads_of(protocol::CMD_JOG)) EXPECT_EQ(f32_at(jog, 1), 10.0f + jog[0]);
}

}  // namespace
}  // namespace movaris::testing
