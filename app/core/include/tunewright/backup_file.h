// The parameter backup file: a GBK text with a fixed first line, five
// comment lines about the controller, one line per parameter with its value
// and description, and ";End".
//
// ParameterBackup reads everything from the controller first. A read that
// fails (after the library's own attempts) is read once more; when some still
// fail, the file is written only if the engineer agrees, with those entries
// as the reads returned them. The file goes through a temporary file that is
// renamed into place: a failed or declined backup leaves no file and never
// replaces a good one. It runs on a worker; it only reads from the controller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tunewright/chosen_file.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/notice.h"
#include "tunewright/worker.h"

namespace tunewright {

inline constexpr std::string_view kBackupFirstLine = ";MovarisP Backup V1.1";

// "Kestrin Param-%d.ini" for the older controller type (P1918 = 1), else
// "MovarisPlus Param-%d.ini", with the first CPU serial word.
std::string default_backup_file_name(std::int32_t controller_kind, std::int32_t cpu_serial_word);

// True for the numbers the backup writes as "-1" without reading them.
bool backup_skips(unsigned n);

struct ParamLine {
  int result = 0;   // of the first failing read, else 0
  int failed = -1;  // the parameter whose read failed, else -1
  // "P%u=...\t;"; for a failed read the comment ";P%u could not be read
  // (rtn=%d)\t;", which an import skips.
  std::string text;
};

// The value part of one entry. The resolution of n's axis is read for the
// mapping factor and the soft limits.
ParamLine format_param_line(Controller& controller, unsigned n);

// A read that failed twice: "P1900", "CPU SN" (the monitor block) or
// "Controller Firmware", and the last result.
struct FailedRead {
  std::string what;
  int result = 0;

  friend bool operator==(const FailedRead&, const FailedRead&) = default;
};

struct BackupOutcome {
  enum class Status { written, reads_failed, file_failed };
  Status status = Status::written;
  // reads_failed: what still failed, and the file's text (UTF-8, "\n") with
  // those parameters as comment lines, for writing it anyway.
  std::vector<FailedRead> failed_reads;
  std::string text;
  int error = 0;                      // file_failed: errno
  FileKind kind = FileKind::regular;  // file_failed: the target is no file
  std::filesystem::path path;

  bool ok() const { return status == Status::written; }
};

// The whole file as text (UTF-8, "\n" line feeds, before the translation to
// CR LF and GBK), always complete; status reads_failed, with the reads that
// failed twice, when the text holds values of failed reads.
BackupOutcome build_backup_text(Controller& controller, Clock& clock, std::string* text);

// UTF-8 with "\n" line feeds -> GBK with every "\n" written as "\r\n".
std::string backup_file_bytes(std::string_view text);

// The target chosen for the backup, before anything is read: file_failed
// when it names a folder, a named pipe, a device or a socket, else written.
BackupOutcome check_backup_target(const std::filesystem::path& path);

// Writes bytes to path through a temporary file in the same folder; a path
// that names something other than a regular file is left as it is.
BackupOutcome write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

// What the window shows: when the probe (movaris_get_count_status) found no link ...
Notice backup_no_link_notice();
// ... the Yes/No question when reads failed twice ...
Notice backup_reads_failed_question(const BackupOutcome& outcome);
// ... and at the end (written or file_failed).
Notice backup_notice(const BackupOutcome& outcome);

class ParameterBackup {
 public:
  ParameterBackup(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // Reads and writes on the calling thread. When reads failed twice, the
  // file is written only if write_anyway (given the outcome) says so.
  BackupOutcome run(const std::filesystem::path& path,
                    const std::function<bool(const BackupOutcome&)>& write_anyway = {});
  // The same on the worker, without the question: the file is written when
  // every read succeeded, else finished gets reads_failed with the text.
  // finished is called on the worker at the end.
  void start(std::filesystem::path path, std::function<void(const BackupOutcome&)> finished);
  // Writes a text that a reads_failed outcome carries, on the worker.
  void start_writing(std::filesystem::path path, std::string text, std::function<void(const BackupOutcome&)> finished);
  void wait() { worker_.join(); }

 private:
  Controller& controller_;
  Clock& clock_;
  Worker worker_;
};

}  // namespace tunewright
