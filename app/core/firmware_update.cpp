/*
 * Checks a chosen firmware file, loads its image and writes it to the controller. The checks
 * compare the file name's extension, prefix and version digits with the running firmware, and
 * load_firmware_image reads the bytes. run drives sequence through update mode, flash erase, block
 * download, restart and reconnect, stopping at the first step that returns an UpdateResult.
 * Progress goes into log_, guarded by log_mutex_, and each change is handed to listener_. load and
 * start run their work on worker_, after joining any earlier task.
 */
#include "tunewright/firmware_update.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/flash_save.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr std::string_view kPrefix = "MovarisP_";
// With this library register set, a failed network exchange during
// movaris_initial keeps the network transport through the restarts.
constexpr int kKeepNetworkRegister = MOVARIS_DLL_REG_KEEP_NETWORK;
constexpr std::array<std::uint8_t, 4> kKeepNetworkValue = {0x00, 0x00, 0x00, 0x5A};
// CMD_UPDATE_SETTING and CMD_RESTART carry one zero byte.
constexpr std::array<std::uint8_t, 1> kZeroByte{0};

std::string percent(std::int64_t value) { return join(format_int(value), "%"); }

// The tens digit's parity, taken after the sign is dropped: 1234 gives 34, then 3, then 1.
std::int64_t tens_parity(std::int64_t version) { return (std::llabs(version) % 100) / 10 % 2; }

// The leading decimal digits of text; 0 when there are none.
std::int64_t leading_digits(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return leading_int(text.substr(0, end));
}

}  // namespace

FileCheck check_firmware_file_name(const std::filesystem::path& path, std::int64_t firmware_version,
                                   const std::string& window_title) {
  auto refuse = [&](const char* text) { return FileCheck{false, {text, window_title, NoticeIcon::error}}; };
  const std::string file = path.filename().string();
  const auto dot = file.rfind('.');
  // The extension test is case-sensitive and takes the text after the last dot, so 'x.BIN' and
  // 'x.bin.bak' are refused.
  if (dot == std::string::npos || file.substr(dot) != ".bin")
    return refuse("固件程序格式不匹配，请选择有效的固件程序！");
  const std::string name = file.substr(0, dot);
  // The prefix may sit anywhere in the name; the version is the text after it up to the next
  // underscore, so 'MovarisP_3210_a.bin' gives 3210 and a name with no underscore after the prefix
  // gives 0.
  const auto at = name.find(kPrefix);
  if (at == std::string::npos) return refuse("固件程序与控制器类型不匹配，请选择有效的固件程序！");
  const std::string rest = name.substr(at + kPrefix.size());
  const auto underscore = rest.find('_');
  const std::int64_t version = underscore == std::string::npos ? 0 : leading_int(rest.substr(0, underscore));
  // Refused only when the file and the controller sit on opposite sides of kFirmwareVersionDivide;
  // a version equal to it passes either way.
  if ((version < kFirmwareVersionDivide && firmware_version > kFirmwareVersionDivide) ||
      (version > kFirmwareVersionDivide && firmware_version < kFirmwareVersionDivide))
    return refuse("固件程序与控制器版本不匹配，请选择有效的固件程序！");
  return {};
}

bool firmware_parity_matches(const std::filesystem::path& path, std::int64_t firmware_version,
                             std::int64_t fpga_version) {
  const std::string file = path.filename().string();
  const auto underscore = file.find('_');
  // Here the name must begin with exactly 'MovarisP' before its first underscore; a name without
  // any underscore passes this test.
  if (underscore != std::string::npos && file.substr(0, underscore) != "MovarisP") return false;
  // A controller reporting no FPGA version skips the parity test.
  if (fpga_version == 0) return true;
  const std::string_view after =
      underscore == std::string::npos ? std::string_view{} : std::string_view(file).substr(underscore + 1);
  // With 'MovarisP_3210_a.bin' the digits are 3210, whose tens digit 1 is odd; firmware 1234 has
  // tens digit 3, also odd, so they match.
  return tens_parity(leading_digits(after)) == tens_parity(firmware_version);
}

Notice firmware_not_a_file_notice(const std::filesystem::path& path, FileKind kind, const std::string& window_title) {
  return {fill_in(lookup_text("Start page", "Firmware not a file"), {path.string(), not_a_file_reason(kind)}),
          window_title, NoticeIcon::error};
}

Notice firmware_parity_notice(const std::string& window_title) {
  return {lookup_text("Start page", "Firmware version error"), window_title, NoticeIcon::error};
}

Notice firmware_cancel_notice(const std::string& window_title) {
  return {lookup_text("Start page", "Firmware update cancel"), window_title, NoticeIcon::information};
}

FileCheck check_firmware_file(const std::filesystem::path& path, const std::string& window_title) {
  const FileKind kind = file_kind(path);
  if (!not_a_file(kind)) return {};
  return {false, firmware_not_a_file_notice(path, kind, window_title)};
}

ImageLoad load_firmware_image(const std::filesystem::path& path, const std::string& window_title) {
  ImageLoad load;
  auto refuse = [&](std::string text) {
    load.notice = {std::move(text), window_title, NoticeIcon::error};
    return std::move(load);
  };
  const FileRead read = read_regular_file(path, kFirmwareImageMax);
  // Checks run in this order: not a regular file, not opened, read error, over kFirmwareImageMax,
  // empty; the first that holds gives the notice.
  if (read.kind != FileKind::regular) {
    load.notice = firmware_not_a_file_notice(path, read.kind, window_title);
    return load;
  }
  if (!read.opened)
    return refuse(join("固件程序无法打开，请选择有效的固件程序！\n", path.string(), ": ", read.reason()));
  if (read.error != 0)
    return refuse(join("固件程序无法读取，请选择有效的固件程序！\n", path.string(), ": ", read.reason()));
  if (read.too_large) return refuse(lookup_text("Start page", "Firmware file too large"));
  if (read.bytes.empty()) return refuse("固件程序为空，请选择有效的固件程序！");
  load.ok = true;
  load.image.assign(read.bytes.begin(), read.bytes.end());
  return load;
}

std::size_t firmware_block_count(std::size_t image_length) {
  // Rounds up: a length of two blocks and one byte gives 3.
  return image_length / kFirmwareBlockSize + (image_length % kFirmwareBlockSize != 0 ? 1 : 0);
}

std::span<const std::uint8_t> firmware_block(std::span<const std::uint8_t> image, std::size_t b) {
  const std::size_t first = b * kFirmwareBlockSize;
  if (first >= image.size()) return {};
  // Only the last block can be shorter; a block index past the end gives an empty span.
  return image.subspan(first, std::min(kFirmwareBlockSize, image.size() - first));
}

std::string FirmwareUpdate::log() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

void FirmwareUpdate::set_log(std::string text) {
  {
    std::lock_guard lock(log_mutex_);
    log_ = text;
  }
  // listener_ gets the text after the lock is released, so a listener calling log() does not wait
  // on log_mutex_.
  if (listener_) listener_(text);
}

void FirmwareUpdate::append(std::string_view text) {
  std::string copy;
  {
    std::lock_guard lock(log_mutex_);
    log_ += text;
    copy = log_;
  }
  // Like set_log, listeners receive the full log, not only the appended text.
  if (listener_) listener_(copy);
}

void FirmwareUpdate::wait_ms(std::int64_t ms) {
  if (ms > 0) clock_.sleep_for(std::chrono::milliseconds(ms));
}

int FirmwareUpdate::command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) {
  return controller_.super_command(code, in_len, out_len, in, out);
}

bool FirmwareUpdate::reconnect(int attempts, const std::string& base, bool show_attempts) {
  for (int n = 1; n <= attempts; ++n) {
    // Attempts follow each other with no pause of their own; with show_attempts the log is
    // replaced by base plus the attempt number.
    if (reinitialise(controller_) == 0) return true;
    if (show_attempts) set_log(join(base, "启动中，请稍候...尝试次数", format_int(n)));
  }
  return false;
}

int FirmwareUpdate::update_setting() {
  // The long-operation time goes out first; its result is not checked, and only the update-setting
  // result is returned.
  send_long_op_time(controller_);
  std::array<std::uint8_t, 4> reply{};
  return command(proto::pass_through_code(proto::CMD_UPDATE_SETTING), 1, 1, kZeroByte.data(), reply.data());
}

void FirmwareUpdate::restart() {
  std::array<std::uint8_t, 4> reply{};
  command(proto::pass_through_code(proto::CMD_RESTART), 1, 0, kZeroByte.data(), reply.data());
}

void FirmwareUpdate::keep_network_link() {
  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, 4> reply{};
  // kKeepNetworkValue is written to the library register and then read back; neither result is
  // checked.
  command(kKeepNetworkRegister, 4, 0, kKeepNetworkValue.data(), reply.data());
  command(kKeepNetworkRegister, 0, 4, request.data(), reply.data());
}

// Nothing to do when the controller already waits for an image (flag_found);
// else request_update_mode.
std::optional<UpdateResult> FirmwareUpdate::enter_update_mode(bool* flag_found) {
  Read<std::int32_t> request = read_param_i32(controller_, proto::param::kUpdateFlag);
  // An update that failed midway may have left the library without a link:
  // set it up again, or the retry would fail at its first write.
  if (link_lost(controller_, request.result)) {
    reinitialise(controller_);
    request = read_param_i32(controller_, proto::param::kUpdateFlag);
  }
  // A flag not read is no flag: the update mode is requested.
  *flag_found = request && static_cast<std::uint32_t>(*request) == kUpdateRequest;
  if (*flag_found) {
    append("检测到更新标志已置起...");
    return std::nullopt;
  }
  return request_update_mode();
}

// Request flag, update setting, restart into the update mode and reconnect.
std::optional<UpdateResult> FirmwareUpdate::request_update_mode() {
  append("写更新标志……");
  // The flag write's result is not checked; the update setting that follows decides success.
  write_param_i32(controller_, proto::param::kUpdateFlag, static_cast<std::int32_t>(kUpdateRequest));
  if (update_setting() != 0) {
    append("\r\n固件更新设置...失败  Err 1\r\n");
    return UpdateResult::update_setting_failed;
  }
  append("\r\n固件更新设置...\r\n");
  wait_ms(2000);
  append("第一次重启CPU...");
  restart();
  wait_ms(4000);
  // Three reconnect attempts after the four-second pause, with no attempt numbers in the log.
  if (!reconnect(3, {}, false)) {
    append("重启失败, 更新终止 Err 2!");
    return UpdateResult::no_restart;
  }
  append("重启成功...");
  return std::nullopt;
}

// The erase, with its progress over the time the controller names.
std::optional<UpdateResult> FirmwareUpdate::erase_flash(std::size_t image_length, bool flag_found) {
  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, 4> reply{};
  // The request carries the image length, big-endian; the reply's first four bytes give the erase
  // time in milliseconds.
  proto::put_u32_be(static_cast<std::uint32_t>(image_length), request.data());
  const auto erase = [&] {
    return command(proto::pass_through_code(proto::CMD_FLASH_ERASE), 4, 4, request.data(), reply.data());
  };
  int erased = erase();
  // The retry happens only when the flag was already found and the link still answers; a lost link
  // goes straight to the failure below.
  if (erased != 0 && flag_found && !link_lost(controller_, erased)) {
    // The flag was set, but the controller never restarted into its update
    // mode (an update that ended at its update setting): take it there now.
    if (const auto ended = request_update_mode()) return ended;
    erased = erase();
  }
  const std::int64_t erase_ms = proto::get_u32_be(reply.data());
  // An erase time above kEraseTimeLimitMs is refused just as a failed command is.
  if (erased != 0 || erase_ms > kEraseTimeLimitMs) {
    append("\r\n闪存擦除失败....更新中止, Err 3\r\n");
    return UpdateResult::erase_refused;
  }
  append("\r\n开始擦除闪存....\r\n");
  const std::string erase_base = log();
  // The waits cover the erase time plus 500 ms: an erase time of 1234 gives 1734, then 100 steps
  // of 17 ms and a last wait of 34 ms, while the log shows 0% to 99%.
  const std::int64_t total = erase_ms + 500;
  const std::int64_t step = total / 100;
  for (int i = 0; i < 100; ++i) {
    wait_ms(step);
    set_log(join(erase_base, "擦除已完成 ", percent(i)));
  }
  wait_ms(total - 100 * step);

  // Its result is not checked before programming is announced.
  command(proto::pass_through_code(proto::CMD_READ_MODEL), 0, 4, request.data(), reply.data());
  set_log(erase_base + "擦除已完成 100%\r\n准备编程……\r\n");
  return std::nullopt;
}

// The image in 56-byte blocks, each sent again a bounded number of times.
std::optional<UpdateResult> FirmwareUpdate::download(std::span<const std::uint8_t> image) {
  const std::string download_base = log();
  const std::size_t blocks = firmware_block_count(image.size());
  const int block_code = proto::pass_through_code(proto::CMD_FLASH_WRITE_BLOCK);
  std::array<std::uint8_t, 4> reply{};
  std::int64_t shown = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const auto block = firmware_block(image, b);
    for (int attempt = 1;; ++attempt) {
      const int result = command(block_code, static_cast<int>(block.size()), 0, block.data(), reply.data());
      // A block counts toward progress only once it is sent: with 3 blocks, success on block 0
      // shows 33%, and a failing block 1 keeps 33%.
      const std::size_t sent = result == 0 ? b + 1 : b;
      const auto p = static_cast<std::int64_t>(static_cast<double>(sent) * 100.0 / static_cast<double>(blocks));
      // The log changes only when the whole percent changes.
      if (p != shown) {
        shown = p;
        set_log(join(download_base, "下载固件：已完成 ", percent(p)));
      }
      // The 5 ms pause follows every attempt, failed or not; a block fails the update after
      // kBlockAttempts tries.
      wait_ms(5);
      if (result == 0) break;
      if (attempt == kBlockAttempts) {
        append("\r\n下载固件失败....更新中止, Err 5\r\n");
        return UpdateResult::block_failed;
      }
    }
  }
  set_log(download_base + "下载固件：已完成 100%");
  return std::nullopt;
}

void FirmwareUpdate::clear_request_and_restart() {
  append("  切勿断电!\r\n");
  wait_ms(1000);
  append("清更新标志....\r\n");
  // From here on no result is checked: the flag is cleared, the setting stored and the controller
  // restarted regardless.
  write_param_i32(controller_, proto::param::kUpdateFlag, 0);
  update_setting();
  wait_ms(1000);
  restart();
  append("\r\n重新开机...");
  wait_ms(4000);
}

UpdateResult FirmwareUpdate::reconnect_and_report(std::uint32_t* new_version) {
  const std::string restart_base = log();
  // Five attempts, each shown as a count after restart_base.
  if (!reconnect(5, restart_base, true)) {
    set_log(restart_base + "重启超时，Err 4");
    return UpdateResult::no_reconnect;
  }
  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, 4> reply{};
  // The identity reply is read big-endian even if the command fails, and then the zeroed reply
  // gives 0; the value is shown as a signed number.
  command(proto::pass_through_code(proto::CMD_READ_IDENTITY), 0, 4, request.data(), reply.data());
  *new_version = proto::get_u32_be(reply.data());
  set_log(join("更新完毕! MDSP版本:", format_int(static_cast<std::int32_t>(*new_version)), "\r\n请重启软件."));
  return UpdateResult::completed;
}

UpdateResult FirmwareUpdate::sequence(std::span<const std::uint8_t> image, std::uint32_t* new_version) {
  // The steps run in this order and the first one that returns an UpdateResult ends the sequence;
  // the flag is cleared only after a complete download.
  keep_network_link();
  bool flag_found = false;
  if (const auto ended = enter_update_mode(&flag_found)) return *ended;
  if (const auto ended = erase_flash(image.size(), flag_found)) return *ended;
  if (const auto ended = download(image)) return *ended;
  clear_request_and_restart();
  return reconnect_and_report(new_version);
}

UpdateOutcome FirmwareUpdate::run(std::span<const std::uint8_t> image) {
  // running_ stays true for the whole run, the empty-image case included.
  running_ = true;
  UpdateOutcome outcome;
  set_log("\r\n准备开始更新...\r\n");
  if (image.empty()) {
    append("固件程序为空, 更新终止.");
    outcome.result = UpdateResult::empty_image;
  } else {
    outcome.result = sequence(image, &outcome.new_version);
  }
  outcome.log = log();
  running_ = false;
  return outcome;
}

void FirmwareUpdate::load(std::filesystem::path path, std::string window_title,
                          std::function<void(const ImageLoad&)> finished) {
  // Waits for any earlier task before starting; the task itself works only on its own copies and
  // touches no member.
  worker_.join();
  worker_.start([path = std::move(path), window_title = std::move(window_title), finished = std::move(finished)] {
    const ImageLoad load = load_firmware_image(path, window_title);
    if (finished) finished(load);
  });
}

void FirmwareUpdate::start(std::vector<std::uint8_t> image, std::function<void(const UpdateOutcome&)> finished) {
  // Joining first matters because the earlier task may still read image_, which is replaced next.
  worker_.join();
  image_ = std::move(image);
  // running_ is set before the task starts, so a caller sees it at once.
  running_ = true;
  worker_.start([this, finished = std::move(finished)] {
    const UpdateOutcome outcome = run(image_);
    if (finished) finished(outcome);
  });
}

}  // namespace tunewright
