#include "tunewright/param_import.h"

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/backup_file.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/param_dictionary.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr std::string_view kImportCaption = "参数导入";
constexpr std::string_view kTrailingBlanks = " \t\r";
constexpr std::string_view kEndLine = ";End";

std::string_view trim_right(std::string_view text) {
  const auto last = text.find_last_not_of(kTrailingBlanks);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kTrailingBlanks);
  return first == std::string_view::npos ? std::string_view{} : trim_right(text.substr(first));
}

// A piece of the file for a message: printable ASCII only, kept short.
std::string quoted(std::string_view text) {
  std::string clean;
  for (const char c : text.substr(0, 40)) clean += c >= 0x20 && c <= 0x7E ? c : '?';
  if (text.size() > 40) clean += "...";
  return join("\"", clean, "\"");
}

using movaris::protocol::K_MAPPING_FACTOR;
using movaris::protocol::K_RESOLUTION;
using movaris::protocol::K_SOFT_LIMIT_NEGATIVE;
using movaris::protocol::K_SOFT_LIMIT_POSITIVE;

bool is_axis_param(unsigned n, int k) { return movaris::protocol::is_axis_param(static_cast<int>(n), k); }
bool is_resolution(unsigned n) { return is_axis_param(n, K_RESOLUTION); }

std::optional<float> to_float(double value) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(value);
}

// The mapping factor back from the file's millimetres. The file carries six
// decimals, so it cannot tell apart factors closer together than its
// precision divided by the resolution: a factor that close to a whole number
// is taken as that number, so a backup imports back to the same value.
double mapping_factor(double millimetres, float resolution) {
  const double factor = millimetres / resolution;
  const double whole = std::nearbyint(factor);
  const double tolerance = 0.5e-6 / std::fabs(static_cast<double>(resolution)) + std::fabs(factor) * 1e-6;
  return std::fabs(factor - whole) <= tolerance ? whole : factor;
}

class Planner {
 public:
  explicit Planner(std::vector<ImportWrite>* writes) : writes_(writes) {}

  ImportOutcome run(std::string_view bytes) {
    writes_->clear();
    int counted = 0;
    bool ended = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      auto end = bytes.find('\n', pos);
      if (end == std::string_view::npos) end = bytes.size();
      const std::string_view line = trim_right(bytes.substr(pos, end - pos));
      pos = end + 1;
      if (counted == 0) {
        if (line != kBackupFirstLine) return not_a_backup();
      } else if (line == kEndLine) {
        ended = true;
        break;
      } else if (!line.empty() && (line.front() == 'P' || line.front() == 'p')) {
        if (!parameter_line(counted + 1, line.substr(1))) return outcome_;
      }
      ++counted;
    }
    if (counted < kImportMinimumLines)
      return file_error(0, join("the file has ", format_int(counted), " lines before \";End\"; a backup has at least ",
                                format_int(kImportMinimumLines), "."));
    if (!ended) return file_error(0, "the file ends without \";End\": it is incomplete.");
    return outcome_;
  }

 private:
  ImportOutcome not_a_backup() {
    outcome_.status = ImportStatus::not_a_backup;
    writes_->clear();
    return outcome_;
  }

  ImportOutcome file_error(int line, std::string detail) {
    outcome_.status = ImportStatus::file_error;
    outcome_.line = line;
    outcome_.detail = std::move(detail);
    writes_->clear();
    return outcome_;
  }

  bool fail(int line, std::string detail) {
    file_error(line, std::move(detail));
    return false;
  }

  // rest: the line after its "P".
  bool parameter_line(int line, std::string_view rest) {
    rest = trim_right(rest);
    const auto equals = rest.find('=');
    if (equals == std::string_view::npos) return fail(line, join("P", quoted(rest), " has no \"=\"."));
    const std::string_view number_text = trim(rest.substr(0, equals));
    const auto number = parse_int(number_text);
    if (!number || *number < 0 || *number >= kParameterCount)
      return fail(line, join("P", quoted(number_text), ": the parameter number must be 0..1999."));
    const auto n = static_cast<unsigned>(*number);
    const std::string name = join("P", format_int(n));

    // The value, then optionally a comment after ";".
    std::string_view value_text = rest.substr(equals + 1);
    value_text.remove_prefix(std::min(value_text.find_first_not_of(" \t"), value_text.size()));
    const auto value_end = std::min(value_text.find_first_of(" \t;"), value_text.size());
    const std::string_view after = trim(value_text.substr(value_end));
    value_text = value_text.substr(0, value_end);
    if (!after.empty() && after.front() != ';')
      return fail(line, join(name, ": unexpected text after the value: ", quoted(after), "."));
    const auto value = parse_double(value_text);
    if (!value) return fail(line, join(name, ": the value ", quoted(value_text), " is not a number."));

    if (import_skips(n)) return true;
    ImportWrite write;
    write.line = line;
    write.number = n;
    if (is_resolution(n) || is_axis_param(n, K_MAPPING_FACTOR) || is_axis_param(n, K_SOFT_LIMIT_POSITIVE) ||
        is_axis_param(n, K_SOFT_LIMIT_NEGATIVE)) {
      const auto as_float = to_float(*value);
      if (!as_float) return fail(line, join(name, ": the value ", quoted(value_text), " is out of range."));
      if (is_resolution(n)) {
        resolution_[n / 100 - 1] = *as_float;
        write.is_float = true;
        write.float_value = *as_float;
      } else {
        const unsigned resolution_number = n / 100 * 100;
        const auto resolution = resolution_[n / 100 - 1];
        if (!resolution)
          return fail(line,
                      join(name, " needs the resolution P", format_int(resolution_number), " on an earlier line."));
        if (*resolution == 0.0f)
          return fail(line, join(name, ": the resolution P", format_int(resolution_number), " is zero."));
        if (is_axis_param(n, K_MAPPING_FACTOR)) {
          const auto factor = to_float(mapping_factor(*value, *resolution));
          if (!factor) return fail(line, name + ": the value is out of range for its resolution.");
          write.is_float = true;
          write.float_value = *factor;
        } else {
          const double counts = std::nearbyint(*value / *resolution);
          if (!(counts >= std::numeric_limits<std::int32_t>::min() &&
                counts <= std::numeric_limits<std::int32_t>::max()))
            return fail(line, name + ": the value is out of range for its resolution.");
          write.int_value = static_cast<std::int32_t>(counts);
        }
      }
    } else if (!param_is_integer(n)) {
      const auto as_float = to_float(*value);
      if (!as_float) return fail(line, join(name, ": the value ", quoted(value_text), " is out of range."));
      write.is_float = true;
      write.float_value = *as_float;
    } else {
      const auto as_int = parse_int(value_text);
      if (!as_int) return fail(line, join(name, ": the value ", quoted(value_text), " is not a whole number."));
      if (*as_int < std::numeric_limits<std::int32_t>::min() || *as_int > std::numeric_limits<std::int32_t>::max())
        return fail(line, join(name, ": the value ", quoted(value_text), " is out of range."));
      write.int_value = static_cast<std::int32_t>(*as_int);
    }
    writes_->push_back(write);
    return true;
  }

  std::vector<ImportWrite>* writes_;
  ImportOutcome outcome_;
  std::array<std::optional<float>, 4> resolution_;
};

std::optional<std::string> read_file(const std::filesystem::path& path, ImportOutcome* outcome) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    outcome->status = ImportStatus::cannot_read;
    outcome->detail = "the file cannot be opened.";
    return std::nullopt;
  }
  std::string bytes(kImportMaximumFileSize + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    outcome->status = ImportStatus::cannot_read;
    outcome->detail = "the file cannot be read.";
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kImportMaximumFileSize) {
    outcome->status = ImportStatus::file_error;
    outcome->detail =
        join("the file is larger than any backup (more than ", format_int(kImportMaximumFileSize), " bytes).");
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

bool import_skips(unsigned n) {
  return n <= 6 || n == 9 || n == 10 || (n >= 13 && n <= 22) || (n >= 24 && n <= 30) || n == 39 || n == 40 ||
         (n >= 47 && n <= 51) || n == 93 || n == 95 || n == 99 || n == 121 || n == 1100 || n == 1104 || n == 1108 ||
         (n >= 1800 && n <= 1804) || (n >= 1900 && n <= 1919) || n >= kParameterCount;
}

ImportOutcome plan_import(std::string_view bytes, std::vector<ImportWrite>* writes) {
  return Planner(writes).run(bytes);
}

Notice import_no_link_notice() {
  return {lookup_text("Start Page", "Communication error"), lookup_text("Setting guide step1", "Annotate "),
          NoticeIcon::error};
}

Notice import_notice(const ImportOutcome& outcome) {
  const std::string caption(kImportCaption);
  auto communication = [&](std::string detail) {
    return Notice{join(lookup_text("Start Page", "Communication error"), "\r\n", detail), caption, NoticeIcon::error};
  };
  switch (outcome.status) {
    case ImportStatus::imported:
      return {lookup_text("Start Page", "Please turn the power back") + "...", "提示", NoticeIcon::exclamation};
    case ImportStatus::cannot_read:
      return {join("参数导入失败: 文件无法读取.\nImport failed: ", outcome.detail), caption, NoticeIcon::error};
    case ImportStatus::not_a_backup:
      return {"File not be matched. Import failed!\n文件不匹配,参数导入失败!", caption, NoticeIcon::error};
    case ImportStatus::file_error: {
      const std::string where = outcome.line > 0 ? join("Line ", format_int(outcome.line), ": ") : "";
      return {join(lookup_text("Start Page", "File error"), "\r\n", where, outcome.detail,
                   "\r\nNothing was written to the controller."),
              caption, NoticeIcon::error};
    }
    case ImportStatus::write_failed:
      return communication(join(format_int(outcome.failed_writes), " of ", format_int(outcome.writes),
                                " parameter writes failed (first P", format_int(outcome.first_failed_number),
                                ", rtn=", format_int(outcome.result), "). Nothing was stored to flash."));
    case ImportStatus::apply_failed:
      return communication(
          join("Applying the parameters failed (rtn=", format_int(outcome.result), "). Nothing was stored to flash."));
    case ImportStatus::save_failed:
      return communication(join("Storing the parameters to flash failed (rtn=", format_int(outcome.result), ")."));
  }
  return {};
}

ImportOutcome ParamImport::run(const std::filesystem::path& path, const std::function<void()>& saving) {
  ImportOutcome outcome;
  const auto bytes = read_file(path, &outcome);
  if (!bytes) return outcome;
  std::vector<ImportWrite> writes;
  outcome = plan_import(*bytes, &writes);
  if (!outcome.ok()) return outcome;

  for (const ImportWrite& write : writes) {
    const int number = static_cast<int>(write.number);
    const int result = write.is_float ? write_param_f32(number, write.float_value, controller_)
                                      : write_param_i32(number, write.int_value, controller_);
    ++outcome.writes;
    if (result != 0 && outcome.failed_writes++ == 0) {
      outcome.first_failed_number = number;
      outcome.result = result;
    }
  }
  if (outcome.failed_writes > 0) {
    outcome.status = ImportStatus::write_failed;
    return outcome;
  }

  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, 4> reply{};
  if (const int result = controller_.super_command(proto::pass_through_code(proto::CMD_APPLY_PARAMS), 1, 0,
                                                   request.data(), reply.data());
      result != 0) {
    outcome.status = ImportStatus::apply_failed;
    outcome.result = result;
    return outcome;
  }

  if (saving) saving();
  outcome.save = flash_save_thread(controller_, clock_);
  if (!outcome.save.ok()) {
    outcome.status = ImportStatus::save_failed;
    outcome.result = outcome.save.first_failure();
  }
  return outcome;
}

void ParamImport::start(std::filesystem::path path, std::function<void()> saving,
                        std::function<void(const ImportOutcome&)> finished) {
  worker_.start([this, path = std::move(path), saving = std::move(saving), finished = std::move(finished)] {
    const ImportOutcome outcome = run(path, saving);
    if (finished) finished(outcome);
  });
}

}  // namespace tunewright
