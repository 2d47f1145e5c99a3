// The parameter backup file: a GBK text with a fixed first line, five
// comment lines about the controller, one line per parameter with its value
// and description, and ";End".
//
// ParameterBackup reads everything from the controller first and writes the
// file only when every read succeeded, through a temporary file that is
// renamed into place: a failed backup leaves no file and never replaces a
// good one. It runs on a worker; it only reads from the controller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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
  int result = 0;    // of the first failing read, else 0
  int failed = -1;   // the parameter whose read failed, else -1
  std::string text;  // "P%u=...\t;" (valid when result is 0)
};

// The value part of one entry. The resolution of n's axis is read for the
// mapping factor and the soft limits.
ParamLine format_param_line(unsigned n, Controller& controller);

struct BackupOutcome {
  enum class Status { written, read_failed, file_failed };
  Status status = Status::written;
  int result = 0;    // read_failed: the library's result
  std::string what;  // read_failed: what was read; file_failed: the system's reason
  std::filesystem::path path;

  bool ok() const { return status == Status::written; }
};

// The whole file as text (UTF-8, "\n" line feeds, before the translation to
// CR LF and GBK); status read_failed when a read failed.
BackupOutcome build_backup_text(Controller& controller, Clock& clock, std::string* text);

// UTF-8 with "\n" line feeds -> GBK with every "\n" written as "\r\n".
std::string backup_file_bytes(std::string_view text);

// Writes bytes to path through a temporary file in the same folder.
BackupOutcome write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

// What the window shows: when the probe (movaris_get_count_status) found no link ...
Notice backup_no_link_notice();
// ... and at the end.
Notice backup_notice(const BackupOutcome& outcome);

class ParameterBackup {
 public:
  ParameterBackup(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // Reads and writes on the calling thread.
  BackupOutcome run(const std::filesystem::path& path);
  // The same on the worker; finished is called there at the end.
  void start(std::filesystem::path path, std::function<void(const BackupOutcome&)> finished);
  void wait() { worker_.join(); }

 private:
  Controller& controller_;
  Clock& clock_;
  Worker worker_;
};

}  // namespace tunewright
