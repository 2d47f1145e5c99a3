// Firmware update: the checks on the chosen image file, and the controller
// sequence that puts the controller into its update mode, erases its flash,
// downloads the image in 56-byte blocks, clears the request, restarts and
// reconnects.
//
// An update that failed midway can run again at once: it sets the link up
// again when the library lost it, and takes a controller that holds the
// update request but never restarted into its update mode there first.
//
// FirmwareUpdate runs the sequence on its worker and keeps the update log
// under a lock: the window's timer copies log() while running() is true, or
// listens to each new log text (called on the worker). Waits come from the
// Clock, so tests run the sequence in no time.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "movaris/protocol/controller_params.h"
#include "tunewright/chosen_file.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/notice.h"
#include "tunewright/worker.h"

namespace tunewright {

inline constexpr std::size_t kFirmwareImageMax = 1048576;
inline constexpr std::size_t kFirmwareBlockSize = 56;
// P99 := this asks the controller to start in its update mode; 0 clears it.
using movaris::protocol::kUpdateRequest;
// Versions on either side of this one do not mix.
inline constexpr std::int64_t kFirmwareVersionDivide = 20211000;
// Sends of one block before the update gives up.
inline constexpr int kBlockAttempts = 5;
// The longest erase time the update waits for; a controller that reports a
// longer one is taken as faulty: the update ends before the first block.
inline constexpr std::uint32_t kEraseTimeLimitMs = 10 * 60 * 1000;

struct FileCheck {
  bool ok = true;
  Notice notice;  // when not ok
};

// Extension ".bin", "MovarisP_" in the name, and a version that belongs to
// the same side of 20211000 as the controller's firmware_version.
FileCheck check_firmware_file_name(const std::filesystem::path& path, std::int64_t firmware_version,
                                   const std::string& window_title);
// The name starts with "MovarisP_" and, when the FPGA version is known, the
// tens digit of the file's version has the parity of the controller's.
bool firmware_parity_matches(const std::filesystem::path& path, std::int64_t firmware_version,
                             std::int64_t fpga_version);
Notice firmware_parity_notice(const std::string& window_title);
// A chosen path that names a folder, a named pipe, a device or a socket.
Notice firmware_not_a_file_notice(const std::filesystem::path& path, FileKind kind, const std::string& window_title);
// The path chosen for the update, before anything is read: refused when it
// names something other than a regular file.
FileCheck check_firmware_file(const std::filesystem::path& path, const std::string& window_title);
Notice firmware_cancel_notice(const std::string& window_title);

struct ImageLoad {
  bool ok = false;
  std::vector<std::uint8_t> image;
  Notice notice;  // when not ok
};

// A regular file of at most 1 MiB, not empty; opened without blocking.
ImageLoad load_firmware_image(const std::filesystem::path& path, const std::string& window_title);

std::size_t firmware_block_count(std::size_t image_length);
// Block b: bytes [56 b, 56 b + 56) of the image, the last one shorter.
std::span<const std::uint8_t> firmware_block(std::span<const std::uint8_t> image, std::size_t b);

enum class UpdateResult {
  completed,
  empty_image,
  update_setting_failed,  // Err 1
  no_restart,             // Err 2
  erase_refused,          // Err 3: refused, or an erase time beyond kEraseTimeLimitMs
  no_reconnect,           // Err 4: image written, request cleared
  block_failed,           // Err 5: update mode kept, the update can run again
};

struct UpdateOutcome {
  UpdateResult result = UpdateResult::completed;
  std::uint32_t new_version = 0;  // completed: the controller's MDSP version
  std::string log;                // the final update log

  bool ok() const { return result == UpdateResult::completed; }
};

class FirmwareUpdate {
 public:
  FirmwareUpdate(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // Called with each new log text, on the thread that runs the sequence.
  void on_log(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

  // Reads the image file on the worker (load_firmware_image); finished is
  // called there with the result.
  void load(std::filesystem::path path, std::string window_title, std::function<void(const ImageLoad&)> finished);

  UpdateOutcome run(std::span<const std::uint8_t> image);
  // The image is copied; finished is called on the worker at the end.
  void start(std::vector<std::uint8_t> image, std::function<void(const UpdateOutcome&)> finished);
  void wait() { worker_.join(); }

  bool running() const { return running_; }
  std::string log() const;

 private:
  // The sequence and its steps; a step that fails says how the update ended.
  UpdateResult sequence(std::span<const std::uint8_t> image, std::uint32_t* new_version);
  void keep_network_link();
  std::optional<UpdateResult> enter_update_mode(bool* flag_found);
  std::optional<UpdateResult> request_update_mode();
  std::optional<UpdateResult> erase_flash(std::size_t image_length, bool flag_found);
  std::optional<UpdateResult> download(std::span<const std::uint8_t> image);
  void clear_request_and_restart();
  UpdateResult reconnect_and_report(std::uint32_t* new_version);

  int update_setting();
  void restart();
  bool reconnect(int attempts, const std::string& base, bool show_attempts);
  int command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out);
  void set_log(std::string text);
  void append(std::string_view text);
  void wait_ms(std::int64_t ms);

  Controller& controller_;
  Clock& clock_;
  std::function<void(const std::string&)> listener_;
  mutable std::mutex log_mutex_;
  std::string log_;
  std::atomic<bool> running_{false};
  std::vector<std::uint8_t> image_;
  Worker worker_;
};

}  // namespace tunewright
