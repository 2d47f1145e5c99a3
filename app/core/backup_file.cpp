#include "tunewright/backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "backup_values.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/controller_report.h"
#include "tunewright/monitor_block.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/param_dictionary.h"
#include "tunewright/text_encoding.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr std::string_view kBackupCaption = "参数备份";

std::string value_line(unsigned n, std::string_view value) { return join("P", format_int(n), "=", value, "\t;"); }

std::string param_name(unsigned n) { return join("P", format_int(n)); }

// Only printable ASCII of what the controller sends goes into the file.
std::string printable(std::string_view text) {
  std::string clean(text);
  for (char& c : clean)
    if (c < 0x20 || c > 0x7E) c = '?';
  return clean;
}

}  // namespace

std::string default_backup_file_name(std::int32_t controller_kind, std::int32_t cpu_serial_word) {
  return std::string(controller_kind == kOlderControllerKind ? "Kestrin Param-" : "MovarisPlus Param-") +
         format_int(cpu_serial_word) + ".ini";
}

bool backup_skips(unsigned n) {
  return n == 6 || n == 10 || (n >= 13 && n <= 22) || n == 24 || (n >= 27 && n <= 30) || n == 39 || n == 40 ||
         n == 95 || n == 99 || n == 1100 || n == 1104 || n == 1108;
}

ParamLine format_param_line(unsigned n, Controller& controller) {
  ParamLine line;
  const int number = static_cast<int>(n);
  auto failed = [&](int result, int which) {
    line.result = result;
    line.failed = which;
    return line;
  };

  if (backup_skips(n)) {
    line.text = value_line(n, "-1");
    return line;
  }
  const BackupValueKind kind = backup_value_kind(n);
  switch (kind) {
    case BackupValueKind::mapping_factor:
    case BackupValueKind::soft_limit: {
      // Millimetres: the stored value times its axis's resolution, in single precision.
      float resolution = 0;
      if (const int r = read_param_f32(resolution_param(n), &resolution, controller); r != 0)
        return failed(r, resolution_param(n));
      float value = 0;
      if (kind == BackupValueKind::soft_limit) {
        std::int32_t counts = 0;
        if (const int r = read_param_i32(number, &counts, controller); r != 0) return failed(r, number);
        value = static_cast<float>(counts) * resolution;
      } else {
        float factor = 0;
        if (const int r = read_param_f32(number, &factor, controller); r != 0) return failed(r, number);
        value = factor * resolution;
      }
      line.text = value_line(n, format_fixed(value, 6));
      return line;
    }
    case BackupValueKind::resolution:
    case BackupValueKind::real: {
      float value = 0;
      if (const int r = read_param_f32(number, &value, controller); r != 0) return failed(r, number);
      line.text = value_line(n, format_fixed(value, kind == BackupValueKind::resolution ? 9 : 6));
      return line;
    }
    case BackupValueKind::integer:
      break;
  }
  std::int32_t value = 0;
  if (const int r = read_param_i32(number, &value, controller); r != 0) return failed(r, number);
  line.text = value_line(n, format_int(value));
  return line;
}

BackupOutcome build_backup_text(Controller& controller, Clock& clock, std::string* text) {
  BackupOutcome outcome;
  auto read_failed = [&](int result, std::string what) {
    outcome.status = BackupOutcome::Status::read_failed;
    outcome.result = result;
    outcome.what = std::move(what);
    return outcome;
  };

  std::string out;
  out.reserve(160 * 1024);
  out += kBackupFirstLine;
  out += '\n';

  MonitorBlock block;
  if (const int r = read_monitor_block(&block, controller); r != 0) return read_failed(r, "CPU SN");
  out += join(";CPU SN:", format_cpu_serial(block), "\n");

  std::array<char, kFirmwareTextSize> firmware{};
  if (const int r = controller.get_firmware(firmware.data()); r != 0) return read_failed(r, "Controller Firmware");
  firmware.back() = '\0';
  out +=
      join(";Controller Firmware:", printable(std::string_view(firmware.data(), strnlen(firmware.data(), 50))), "\n");

  out += ";Hardware function config:";
  for (int n = proto::kFunctionConfigFirst; n < proto::kFunctionConfigFirst + proto::kFunctionConfigCount; ++n) {
    std::int32_t value = 0;
    if (const int r = read_param_i32(n, &value, controller); r != 0) return read_failed(r, param_name(n));
    out += value == 1 ? ".1" : ".0";
  }
  out += '\n';

  const std::tm now = clock.local_time();
  std::array<char, 128> stamp{};
  if (const std::size_t length = std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H:%M:%S", &now); length > 0)
    out += join(";Backup time: ", std::string_view(stamp.data(), length), "\n");

  out += ";Parameter config: \n";
  for (unsigned n = 0; n < static_cast<unsigned>(kParameterCount); ++n) {
    const ParamLine line = format_param_line(n, controller);
    if (line.result != 0) return read_failed(line.result, param_name(static_cast<unsigned>(line.failed)));
    out += line.text;
    out += parameter_description(n);
  }
  out += ";End";
  *text = std::move(out);
  return outcome;
}

std::string backup_file_bytes(std::string_view text) {
  // Every text that goes in is GBK-encodable (descriptions, ASCII); a failure
  // here would be a fault of ours, so it falls back to the UTF-8 bytes.
  const auto gbk = utf8_to_gbk(text);
  const std::string_view encoded = gbk ? std::string_view(*gbk) : text;
  std::string bytes;
  bytes.reserve(encoded.size() + encoded.size() / 16);
  for (const char c : encoded) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

BackupOutcome write_file_replacing(const std::filesystem::path& path, std::string_view bytes) {
  BackupOutcome outcome;
  outcome.path = path;
  auto fail = [&](int error) {
    outcome.status = BackupOutcome::Status::file_failed;
    outcome.what = std::strerror(error);
    return outcome;
  };

  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / join(".", path.filename().string(), ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return fail(errno);

  int error = 0;
  std::size_t written = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno != EINTR) error = errno;
    } else {
      written += static_cast<std::size_t>(n);
    }
  }
  if (error == 0 && fchmod(fd, 0644) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(name.data(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(name.data());
    return fail(error);
  }
  return outcome;
}

Notice backup_no_link_notice() { return {"请检查通讯连接！", std::string(kBackupCaption), NoticeIcon::error}; }

Notice backup_notice(const BackupOutcome& outcome) {
  switch (outcome.status) {
    case BackupOutcome::Status::written:
      return {"操作成功.", std::string(kBackupCaption), NoticeIcon::information};
    case BackupOutcome::Status::read_failed:
      return {fill_in(lookup_text("Start Page", "Backup read failed"), {outcome.what, format_int(outcome.result)}),
              std::string(kBackupCaption), NoticeIcon::error};
    case BackupOutcome::Status::file_failed:
      return {fill_in(lookup_text("Start Page", "Backup file failed"), {outcome.path.string(), outcome.what}),
              std::string(kBackupCaption), NoticeIcon::error};
  }
  return {};
}

BackupOutcome ParameterBackup::run(const std::filesystem::path& path) {
  std::string text;
  BackupOutcome outcome = build_backup_text(controller_, clock_, &text);
  outcome.path = path;
  if (!outcome.ok()) return outcome;
  return write_file_replacing(path, backup_file_bytes(text));
}

void ParameterBackup::start(std::filesystem::path path, std::function<void(const BackupOutcome&)> finished) {
  worker_.start([this, path = std::move(path), finished = std::move(finished)] {
    const BackupOutcome outcome = run(path);
    if (finished) finished(outcome);
  });
}

}  // namespace tunewright
