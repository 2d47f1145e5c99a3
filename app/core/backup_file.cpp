/*
 * Builds a parameter backup as line-based text from controller reads and writes it to disk by
 * replacing the target through a temporary file. BackupReads caches every read by item.
 * build_backup_text renders the text once, reads each failed item once more, then renders again
 * from the cache. The text is converted to GBK with CRLF line ends before it is written, and
 * write_file_replacing refuses non-regular targets. ParameterBackup runs the build and the write
 * on a worker, and the notice functions turn an outcome into a message.
 */
#include "tunewright/backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "backup_values.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/controller_report.h"
#include "tunewright/file_reason.h"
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
// Failed reads the question lists one by one; the rest are counted.
constexpr std::size_t kListedReads = 20;

// For example, n 5 and value "12" give "P5=12\t;".
std::string value_line(unsigned n, std::string_view value) { return join("P", format_int(n), "=", value, "\t;"); }

// Only printable ASCII of what the controller sends goes into the file.
std::string printable(std::string_view text) {
  std::string clean(text);
  for (char& c : clean)
    if (c < 0x20 || c > 0x7E) c = '?';
  return clean;
}

}  // namespace

// The prefix is chosen by controller kind, and the serial word is printed as a signed decimal.
std::string default_backup_file_name(std::int32_t controller_kind, std::int32_t cpu_serial_word) {
  return std::string(controller_kind == kOlderControllerKind ? "Kestrin Param-" : "MovarisPlus Param-") +
         format_int(cpu_serial_word) + ".ini";
}

// The backup writes -1 for these parameters instead of reading them from the controller.
bool backup_skips(unsigned n) {
  return n == 6 || n == 10 || (n >= 13 && n <= 22) || n == 24 || (n >= 27 && n <= 30) || n == 39 || n == 40 ||
         n == 95 || n == 99 || n == 1100 || n == 1104 || n == 1108;
}

namespace {

// Negative keys keep the monitor block and the firmware text apart from parameter numbers in the
// same item lists.
constexpr int kMonitorItem = -1;
constexpr int kFirmwareItem = -2;

// Every read of one backup, by item: the parameters by number, the monitor
// block and the firmware text by items of their own. The first pass reads
// from the controller as the file's order needs (the resolution again for
// each value converted through it) and notes what failed; each failed item is
// then read once more, and from then on every read gives what the item's last
// read returned, so the file can be built again without a frame.
class BackupReads {
 public:
  explicit BackupReads(Controller& controller) : controller_(controller) {}

  // Before replay this reads live and stores the bits (0 on failure) together with the result. In
  // replay it returns the cached word, and a number never read before becomes a default Word with
  // result 0.
  std::uint32_t param(int n, int* result) {
    if (!replay_) {
      const Read<std::uint32_t> read = read_param_u32(controller_, n);
      params_[n] = Word{read.value_or(0), read.result};
      note(n, read.result);
    }
    const Word& word = params_[n];
    *result = word.result;
    return word.bits;
  }

  MonitorBlock monitor(int* result) {
    if (!replay_) {
      monitor_ = {};
      monitor_result_ = read_monitor_block(controller_, &monitor_);
      note(kMonitorItem, monitor_result_);
    }
    *result = monitor_result_;
    return monitor_;
  }

  std::string firmware(int* result) {
    if (!replay_) {
      std::array<char, kFirmwareTextSize> text{};
      firmware_result_ = controller_.get_firmware(text.data());
      text.back() = '\0';
      // The last byte is forced to '\0', and at most 50 characters are kept.
      firmware_ = std::string(text.data(), strnlen(text.data(), 50));
      note(kFirmwareItem, firmware_result_);
    }
    *result = firmware_result_;
    return firmware_;
  }

  bool any_failed() const { return !failed_.empty(); }

  // Reads each item whose last read failed once more; later reads replay.
  void read_failed_again() {
    for (const int item : failed_) {
      // Skips an item whose latest read already succeeded, for example a resolution that failed
      // once and was read again later for another value.
      if (last_result(item) == 0) continue;
      int ignored = 0;
      if (item == kMonitorItem)
        monitor(&ignored);
      else if (item == kFirmwareItem)
        firmware(&ignored);
      else
        param(item, &ignored);
    }
    // Set only after the retries so that they still read live; from here on all three getters
    // replay.
    replay_ = true;
  }

  // The items whose last read failed, in the order they first failed.
  std::vector<FailedRead> still_failed() const {
    std::vector<FailedRead> found;
    for (const int item : failed_) {
      if (const int result = last_result(item); result != 0)
        found.push_back({item == kMonitorItem    ? std::string("CPU SN")
                         : item == kFirmwareItem ? std::string("Controller Firmware")
                                                 : param_name(item),
                         result});
    }
    return found;
  }

 private:
  struct Word {
    std::uint32_t bits = 0;
    int result = 0;
  };

  // at() throws for a number that was never read; failed_ only ever holds items that were read.
  int last_result(int item) const {
    if (item == kMonitorItem) return monitor_result_;
    if (item == kFirmwareItem) return firmware_result_;
    return params_.at(item).result;
  }

  // Each item is listed once, at its first failure.
  void note(int item, int result) {
    if (result != 0 && std::find(failed_.begin(), failed_.end(), item) == failed_.end()) failed_.push_back(item);
  }

  static std::string param_name(int n) { return join("P", format_int(n)); }

  Controller& controller_;
  bool replay_ = false;
  std::map<int, Word> params_;
  MonitorBlock monitor_;
  int monitor_result_ = 0;
  std::string firmware_;
  int firmware_result_ = 0;
  std::vector<int> failed_;
};

// read keeps only the first failure of the line, so a failed resolution read is reported ahead of
// a later failed value read.
ParamLine param_line(unsigned n, BackupReads& reads) {
  ParamLine line;
  const int number = static_cast<int>(n);
  auto read = [&](int which) {
    int result = 0;
    const std::uint32_t bits = reads.param(which, &result);
    if (result != 0 && line.result == 0) {
      line.result = result;
      line.failed = which;
    }
    return bits;
  };

  // Skipped numbers read nothing and print -1.
  if (backup_skips(n)) {
    line.text = value_line(n, "-1");
    return line;
  }
  const BackupValueKind kind = backup_value_kind(n);
  switch (kind) {
    case BackupValueKind::mapping_factor:
    case BackupValueKind::soft_limit: {
      // Millimetres: the stored value times its axis's resolution, in single precision.
      const float resolution = std::bit_cast<float>(read(resolution_param(n)));
      const std::uint32_t bits = read(number);
      // Soft limits are signed counts turned into float, while mapping factors are float bits. For
      // example, 1000 counts at resolution 0.001 print 1.000000.
      const float value = kind == BackupValueKind::soft_limit
                              ? static_cast<float>(static_cast<std::int32_t>(bits)) * resolution
                              : std::bit_cast<float>(bits) * resolution;
      line.text = value_line(n, format_fixed(value, 6));
      return line;
    }
    case BackupValueKind::resolution:
    case BackupValueKind::real: {
      const float value = std::bit_cast<float>(read(number));
      line.text = value_line(n, format_fixed(value, kind == BackupValueKind::resolution ? 9 : 6));
      return line;
    }
    case BackupValueKind::integer:
      break;
  }
  // The bits are reinterpreted as signed, so 0xFFFFFFFF prints -1.
  line.text = value_line(n, format_int(static_cast<std::int32_t>(read(number))));
  return line;
}

// A value that could not be read goes into the file as a comment, never as a
// number: the line count stays and an import skips it.
ParamLine checked_param_line(unsigned n, BackupReads& reads) {
  ParamLine line = param_line(n, reads);
  if (line.result != 0)
    line.text = join(";P", format_int(n), " could not be read (rtn=", format_int(line.result), ")\t;");
  return line;
}

// Lays out the first line, CPU serial, firmware, a .1/.0 flag per function-config parameter, the
// timestamp, then one line plus its description for each parameter, and ";End". Results are
// ignored here because BackupReads tracks every failure.
std::string backup_text(BackupReads& reads, const std::tm& now) {
  std::string out;
  out.reserve(160 * 1024);
  out += kBackupFirstLine;
  out += '\n';

  int ignored = 0;
  out += join(";CPU SN:", format_cpu_serial(reads.monitor(&ignored)), "\n");
  out += join(";Controller Firmware:", printable(reads.firmware(&ignored)), "\n");

  out += ";Hardware function config:";
  for (int n = proto::kFunctionConfigFirst; n < proto::kFunctionConfigFirst + proto::kFunctionConfigCount; ++n)
    out += static_cast<std::int32_t>(reads.param(n, &ignored)) == 1 ? ".1" : ".0";
  out += '\n';

  std::array<char, 128> stamp{};
  // strftime returns 0 when the text does not fit, and the timestamp line is then left out.
  if (const std::size_t length = std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H:%M:%S", &now); length > 0)
    out += join(";Backup time: ", std::string_view(stamp.data(), length), "\n");

  out += ";Parameter config: \n";
  for (unsigned n = 0; n < static_cast<unsigned>(kParameterCount); ++n) {
    out += checked_param_line(n, reads).text;
    out += parameter_description(n);
  }
  out += ";End";
  return out;
}

}  // namespace

// Uses a fresh BackupReads for each call, so a single line reads live with no retry.
ParamLine format_param_line(Controller& controller, unsigned n) {
  BackupReads reads(controller);
  return checked_param_line(n, reads);
}

// Renders once and returns if nothing failed. Otherwise it reads the failed items once more and
// renders again from the cache with the same time, so both passes share one timestamp. The status
// changes only if items still fail.
BackupOutcome build_backup_text(Controller& controller, Clock& clock, std::string* text) {
  BackupOutcome outcome;
  const std::tm now = clock.local_time();
  BackupReads reads(controller);
  *text = backup_text(reads, now);
  if (!reads.any_failed()) return outcome;
  reads.read_failed_again();
  *text = backup_text(reads, now);
  outcome.failed_reads = reads.still_failed();
  if (!outcome.failed_reads.empty()) outcome.status = BackupOutcome::Status::reads_failed;
  return outcome;
}

std::string backup_file_bytes(std::string_view text) {
  // Every text that goes in is GBK-encodable (descriptions, ASCII); a failure
  // here would be a fault of ours, so it falls back to the UTF-8 bytes.
  const auto gbk = utf8_to_gbk(text);
  const std::string_view encoded = gbk ? std::string_view(*gbk) : text;
  std::string bytes;
  // Reserves about one extra byte per 16 for the carriage returns.
  bytes.reserve(encoded.size() + encoded.size() / 16);
  for (const char c : encoded) {
    // Every LF becomes CRLF, and a CR already in the text is kept, so a CRLF in the input becomes
    // CR CR LF.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

BackupOutcome check_backup_target(const std::filesystem::path& path) {
  BackupOutcome outcome;
  outcome.path = path;
  if (const FileKind kind = file_kind(path); not_a_file(kind)) {
    outcome.status = BackupOutcome::Status::file_failed;
    outcome.kind = kind;
  }
  return outcome;
}

BackupOutcome write_file_replacing(const std::filesystem::path& path, std::string_view bytes) {
  // The rename would put a file in place of a named pipe or a device.
  if (BackupOutcome target = check_backup_target(path); !target.ok()) return target;
  BackupOutcome outcome;
  outcome.path = path;
  auto fail = [&](int error) {
    outcome.status = BackupOutcome::Status::file_failed;
    outcome.error = error;
    return outcome;
  };

  // The temporary file sits in the target's folder, so the rename stays on one filesystem.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // mkstemp replaces the six X's, so backup.ini becomes .backup.ini followed by a dot and six
  // generated characters.
  std::string pattern = (folder / join(".", path.filename().string(), ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return fail(errno);

  int error = 0;
  std::size_t written = 0;
  // Loops over short writes and retries after EINTR.
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno != EINTR) error = errno;
    } else {
      written += static_cast<std::size_t>(n);
    }
  }
  // mkstemp creates the file with mode 0600; 0644 lets other users read the backup.
  if (error == 0 && fchmod(fd, 0644) != 0) error = errno;
  // Flushes the data to disk before the rename switches the name over to it.
  if (error == 0 && fsync(fd) != 0) error = errno;
  // An error from close counts only if nothing failed earlier.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(name.data(), path.c_str()) != 0) error = errno;
  // On any failure the temporary file is removed and the target is left as it was.
  if (error != 0) {
    ::unlink(name.data());
    return fail(error);
  }
  return outcome;
}

Notice backup_no_link_notice() { return {"请检查通讯连接！", std::string(kBackupCaption), NoticeIcon::error}; }

Notice backup_reads_failed_question(const BackupOutcome& outcome) {
  const std::vector<FailedRead>& failed = outcome.failed_reads;
  // Lists at most 20 failed reads, one per CRLF line, then adds the total when there are more; for
  // example, 25 failures list 20 and pass 25 to the "List more" text.
  const std::size_t listed = std::min(failed.size(), kListedReads);
  std::string list;
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) list += "\r\n";
    list += fill_in(start_page("Backup read item"), {failed[i].what, format_int(failed[i].result)});
  }
  if (failed.size() > listed) list += join("\r\n", fill_in(start_page("List more"), {format_int(failed.size())}));
  return {fill_in(start_page("Backup reads failed"), {list}), std::string(kBackupCaption), NoticeIcon::question};
}

Notice backup_notice(const BackupOutcome& outcome) {
  switch (outcome.status) {
    case BackupOutcome::Status::written:
      return {"操作成功.", std::string(kBackupCaption), NoticeIcon::information};
    case BackupOutcome::Status::reads_failed: {
      // An empty list yields a default FailedRead instead of calling front() on nothing.
      const FailedRead first = outcome.failed_reads.empty() ? FailedRead{} : outcome.failed_reads.front();
      return {fill_in(start_page("Backup read failed"), {first.what, format_int(first.result)}),
              std::string(kBackupCaption), NoticeIcon::error};
    }
    case BackupOutcome::Status::file_failed:
      return {fill_in(start_page("Backup file failed"),
                      {outcome.path.string(), outcome.kind != FileKind::regular ? not_a_file_reason(outcome.kind)
                                                                                : file_reason(outcome.error)}),
              std::string(kBackupCaption), NoticeIcon::error};
  }
  return {};
}

// When reads failed, outcome.text hands the text to write_anyway. If there is no callback or it
// answers false, nothing is written and the read outcome is returned. Otherwise the write's
// outcome replaces it, so the failed-read list is not returned.
BackupOutcome ParameterBackup::run(const std::filesystem::path& path,
                                   const std::function<bool(const BackupOutcome&)>& write_anyway) {
  std::string text;
  BackupOutcome outcome = build_backup_text(controller_, clock_, &text);
  outcome.path = path;
  if (!outcome.ok()) {
    outcome.text = text;
    if (!write_anyway || !write_anyway(outcome)) return outcome;
  }
  return write_file_replacing(path, backup_file_bytes(text));
}

void ParameterBackup::start(std::filesystem::path path, std::function<void(const BackupOutcome&)> finished) {
  // The lambda captures this, so the ParameterBackup must outlive the job.
  worker_.start([this, path = std::move(path), finished = std::move(finished)] {
    const BackupOutcome outcome = run(path);
    if (finished) finished(outcome);
  });
}

void ParameterBackup::start_writing(std::filesystem::path path, std::string text,
                                    std::function<void(const BackupOutcome&)> finished) {
  // Writes text that was already built and captures no this.
  worker_.start([path = std::move(path), text = std::move(text), finished = std::move(finished)] {
    const BackupOutcome outcome = write_file_replacing(path, backup_file_bytes(text));
    if (finished) finished(outcome);
  });
}

}  // namespace tunewright
