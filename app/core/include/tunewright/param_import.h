// Loading a backup file back into the controller.
//
// The whole file is read and checked first, then written: a file that fails
// writes nothing and says why. It must start with the backup's first line
// and hold at least 2005 lines before ";End" or, without one, before its
// end. Every line starting with "P" or "p" names a parameter by the number
// before its "="; numbers beyond 0..1999, lines without "=" and the numbers
// the import skips write nothing. The value is read from its start like a C
// integer or float read, as the parameter's type asks, so text after the
// number is left; a value with no number in front, one beyond its type's
// range and a mapping factor or soft limit before its axis's resolution
// refuse the file, an incomplete file as such, a complete one by the line.
// Every value the backup writes reads back (NaN and the infinities
// included), and an axis whose resolution is 0 or no finite number takes
// its mapping factor and soft limits as they stand. Then the values are
// applied and stored to flash. Write failures are counted; any failure
// means no flash store. Runs on a worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/flash_save.h"
#include "tunewright/notice.h"
#include "tunewright/worker.h"

namespace tunewright {

// Fewer lines than this before ";End" or the end of the file (first line
// included) is no backup.
inline constexpr int kImportMinimumLines = 2005;
// A backup of 2000 parameters is a few hundred kilobytes.
inline constexpr std::uintmax_t kImportMaximumFileSize = 4 * 1024 * 1024;

// True for the numbers the import never writes, whatever the file says.
bool import_skips(unsigned n);

struct ImportWrite {
  int line = 0;  // 1-based line of the file
  unsigned number = 0;
  bool is_float = false;
  float float_value = 0;
  std::int32_t int_value = 0;
};

enum class ImportStatus {
  imported,
  cannot_read,   // the file cannot be opened or read
  not_a_backup,  // wrong first line
  file_error,    // incomplete: too few lines, or too large
  line_refused,  // complete, but a line cannot be used
  write_failed,  // some parameter writes failed: nothing stored
  apply_failed,  // CMD_APPLY_PARAMS failed: nothing stored
  save_failed,   // the flash store failed
};

// An axis whose mapping factor and soft limits were taken as they stand.
struct UndividedAxis {
  int axis = 0;                 // 0 X .. 3 U
  std::string resolution_text;  // the resolution as the file has it
};

struct ImportOutcome {
  ImportStatus status = ImportStatus::imported;
  int line = 0;        // line_refused: the line (0 for the whole file)
  std::string detail;  // why, in words
  std::vector<UndividedAxis> undivided;
  int writes = 0;  // writes sent
  int failed_writes = 0;
  int first_failed_number = -1;
  int result = 0;  // the first failing result
  FlashSaveResult save;

  bool ok() const { return status == ImportStatus::imported; }
};

// The path chosen for the import, before anything is read: cannot_read when
// it names a folder, a named pipe, a device or a socket, else imported.
ImportOutcome check_import_file(const std::filesystem::path& path);

// Checks the file's bytes and lists the writes; status imported when valid.
ImportOutcome plan_import(std::string_view bytes, std::vector<ImportWrite>* writes);

// Notices: the probe found no link at the click ...
Notice import_no_link_notice();
// ... and the end of an import.
Notice import_notice(const ImportOutcome& outcome);

class ParamImport {
 public:
  ParamImport(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // saving is called right before the flash store starts (the window shows
  // its wait dialog then); both callbacks run on the calling thread.
  ImportOutcome run(const std::filesystem::path& path, const std::function<void()>& saving = {});
  void start(std::filesystem::path path, std::function<void()> saving,
             std::function<void(const ImportOutcome&)> finished);
  void wait() { worker_.join(); }

 private:
  Controller& controller_;
  Clock& clock_;
  Worker worker_;
};

}  // namespace tunewright
