#include "tunewright/param_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "backup_values.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/backup_file.h"
#include "tunewright/chosen_file.h"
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

std::string param_name(unsigned n) { return join("P", format_int(n)); }

// ---- A parameter line: "P", the number up to the first "=", the value
// after it. As a backup is read back, the number is the leading decimal of
// its text (0 when there is none) and a line without "=" is number 0; the
// value is read from its start up to the first character that cannot belong
// to it, so "5.0", "5abc" and "5<tab>description" are all 5 to an integer.

struct ParameterLine {
  std::int64_t number = 0;
  std::string_view value;  // everything after the "="
};

// rest: the line after its "P".
ParameterLine split_parameter_line(std::string_view rest) {
  const auto equals = rest.find('=');
  if (equals == std::string_view::npos) return {};
  return {leading_int(rest.substr(0, equals)), rest.substr(equals + 1)};
}

// The value as the engineer reads it in the file: up to its description.
std::string_view shown_value(std::string_view value) { return trim(value.substr(0, value.find_first_of("\t;"))); }

// ---- Conversion: one rule per kind of value (backup_values.h).

class Planner {
 public:
  explicit Planner(std::vector<ImportWrite>* writes) : writes_(writes) {}

  ImportOutcome run(std::string_view bytes) {
    writes_->clear();
    int counted = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      auto end = bytes.find('\n', pos);
      if (end == std::string_view::npos) end = bytes.size();
      const std::string_view line = trim_right(bytes.substr(pos, end - pos));
      pos = end + 1;
      if (counted == 0) {
        if (line != kBackupFirstLine) return not_a_backup();
      } else if (line == kEndLine) {
        break;
      } else if (!refused_ && !line.empty() && (line.front() == 'P' || line.front() == 'p')) {
        // After a refused line the rest is only counted: a file too short to
        // be a backup is told as such, whatever its lines.
        parameter_line(counted + 1, line.substr(1));
      }
      ++counted;
    }
    if (counted < kImportMinimumLines)
      return refuse(
          ImportStatus::file_error, 0,
          fill_in(start_page("Import too few lines"), {format_int(counted), format_int(kImportMinimumLines)}));
    if (refused_) return refuse(ImportStatus::line_refused, refused_->first, refused_->second);
    return outcome_;
  }

 private:
  ImportOutcome not_a_backup() {
    outcome_.status = ImportStatus::not_a_backup;
    writes_->clear();
    return outcome_;
  }

  ImportOutcome refuse(ImportStatus status, int line, std::string detail) {
    outcome_.status = status;
    outcome_.line = line;
    outcome_.detail = std::move(detail);
    outcome_.undivided.clear();
    writes_->clear();
    return outcome_;
  }

  void fail(int line, std::string detail) { refused_.emplace(line, std::move(detail)); }

  void parameter_line(int line, std::string_view rest) {
    const ParameterLine parsed = split_parameter_line(rest);
    // Numbers beyond 0..1999 are no parameters: like the skipped ones, the
    // line writes nothing, whatever its value.
    if (parsed.number < 0 || parsed.number >= kParameterCount) return;
    const auto number = static_cast<unsigned>(parsed.number);
    if (import_skips(number)) return;
    ImportWrite write;
    write.line = line;
    write.number = number;
    if (std::string error = convert(number, parsed.value, &write); !error.empty()) return fail(line, std::move(error));
    writes_->push_back(write);
  }

  // The write for one value, or why there is none. A value with no number in
  // front would go in as 0, which nobody wrote; one beyond its type's range
  // as a number nobody wrote either.
  std::string convert(unsigned n, std::string_view value_text, ImportWrite* write) {
    const std::string name = param_name(n);
    const auto not_a_number = [&] {
      return fill_in(start_page("Import not a number"), {name, quoted(shown_value(value_text))});
    };
    const auto out_of_range = [&] {
      return fill_in(start_page("Import out of range"), {name, quoted(shown_value(value_text))});
    };
    if (backup_value_kind(n) == BackupValueKind::integer) {
      const auto value = leading_int_if_any(value_text);
      if (!value) return not_a_number();
      if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        return out_of_range();
      write->int_value = static_cast<std::int32_t>(*value);
      return {};
    }

    // The file's precision is single: the value is read as a float (the
    // words the backup prints for NaN and the infinities included) and
    // divided by its resolution in single precision.
    const LeadingFloat value = leading_float(value_text);
    if (!value.found) return not_a_number();
    if (value.overflow) return out_of_range();
    switch (backup_value_kind(n)) {
      case BackupValueKind::resolution:
        resolution_[axis_of(n)] = Resolution{value.value, std::string(shown_value(value_text))};
        [[fallthrough]];
      case BackupValueKind::real:
        write->is_float = true;
        write->float_value = value.value;
        return {};
      case BackupValueKind::mapping_factor:
      case BackupValueKind::soft_limit:
        return through_resolution(n, value.value, write);
      case BackupValueKind::integer:
        break;
    }
    return {};
  }

  // Mapping factor: millimetres / resolution. Soft limit: the same quotient
  // as counts (backup_values.h). An axis whose resolution does not divide
  // takes both as they stand, and the closing box names it.
  std::string through_resolution(unsigned n, float millimetres, ImportWrite* write) {
    const std::string name = param_name(n);
    const std::string resolution_name = param_name(static_cast<unsigned>(resolution_param(n)));
    const auto& resolution = resolution_[axis_of(n)];
    if (!resolution) return fill_in(start_page("Import needs resolution"), {name, resolution_name});
    if (!resolution_divides(resolution->value)) note_undivided(static_cast<int>(axis_of(n)), resolution->text);
    if (backup_value_kind(n) == BackupValueKind::mapping_factor) {
      write->is_float = true;
      write->float_value = mapping_factor_from_file(millimetres, resolution->value);
      return {};
    }
    const auto counts = soft_limit_from_file(millimetres, resolution->value);
    if (!counts) return fill_in(start_page("Import out of range for resolution"), {name});
    write->int_value = *counts;
    return {};
  }

  void note_undivided(int axis, const std::string& resolution_text) {
    auto& undivided = outcome_.undivided;
    if (std::none_of(undivided.begin(), undivided.end(), [axis](const UndividedAxis& a) { return a.axis == axis; }))
      undivided.push_back({axis, resolution_text});
  }

  static std::size_t axis_of(unsigned n) { return n / 100 - 1; }

  struct Resolution {
    float value = 0;
    std::string text;  // as the file has it
  };

  std::vector<ImportWrite>* writes_;
  ImportOutcome outcome_;
  std::optional<std::pair<int, std::string>> refused_;  // the first line that cannot be used, and why
  std::array<std::optional<Resolution>, proto::kAxisCount> resolution_;
};

ImportOutcome cannot_read(const std::filesystem::path& path, std::string_view key, const std::string& reason) {
  ImportOutcome outcome;
  outcome.status = ImportStatus::cannot_read;
  outcome.detail = fill_in(start_page(key), {path.string(), reason});
  return outcome;
}

std::optional<std::string> read_file(const std::filesystem::path& path, ImportOutcome* outcome) {
  FileRead read = read_regular_file(path, kImportMaximumFileSize);
  if (read.too_large) {
    outcome->status = ImportStatus::file_error;
    outcome->detail = fill_in(start_page("Import too large"), {format_int(kImportMaximumFileSize)});
    return std::nullopt;
  }
  if (!read.ok()) {
    *outcome =
        cannot_read(path, read.opened && read.kind == FileKind::regular ? "Import cannot read" : "Import cannot open",
                    read.reason());
    return std::nullopt;
  }
  return std::move(read.bytes);
}

}  // namespace

bool import_skips(unsigned n) {
  return n <= 6 || n == 9 || n == 10 || (n >= 13 && n <= 22) || (n >= 24 && n <= 30) || n == 39 || n == 40 ||
         (n >= 47 && n <= 51) || n == 93 || n == 95 || n == 99 || n == 121 || n == 1100 || n == 1104 || n == 1108 ||
         (n >= 1800 && n <= 1804) || proto::is_function_config(static_cast<int>(n)) ||
         n >= static_cast<unsigned>(kParameterCount);
}

ImportOutcome check_import_file(const std::filesystem::path& path) {
  const FileKind kind = file_kind(path);
  return not_a_file(kind) ? cannot_read(path, "Import cannot open", not_a_file_reason(kind)) : ImportOutcome{};
}

ImportOutcome plan_import(std::string_view bytes, std::vector<ImportWrite>* writes) {
  return Planner(writes).run(bytes);
}

Notice import_no_link_notice() {
  return {start_page("Communication error"), lookup_text("Setting guide step1", "Annotate "), NoticeIcon::error};
}

Notice import_notice(const ImportOutcome& outcome) {
  const std::string caption(kImportCaption);
  auto communication = [&](std::string detail) {
    return Notice{join(start_page("Communication error"), "\r\n", detail), caption, NoticeIcon::error};
  };
  switch (outcome.status) {
    case ImportStatus::imported: {
      std::string text = start_page("Please turn the power back") + "...";
      for (const UndividedAxis& axis : outcome.undivided)
        text +=
            join("\r\n",
                 fill_in(start_page("Import undivided axis"),
                         {proto::kAxisLetters.substr(static_cast<std::size_t>(axis.axis), 1), axis.resolution_text}));
      return {text, "提示", NoticeIcon::exclamation};
    }
    case ImportStatus::cannot_read:
      return {fill_in(start_page("Import failed"), {outcome.detail}), caption, NoticeIcon::error};
    case ImportStatus::not_a_backup:
      return {"File not be matched. Import failed!\n文件不匹配,参数导入失败!", caption, NoticeIcon::error};
    case ImportStatus::file_error:
      return {join(start_page("File error"), "\r\n", outcome.detail, "\r\n", start_page("Import nothing written")),
              caption, NoticeIcon::error};
    case ImportStatus::line_refused:
      return {join(fill_in(start_page("Import failed"),
                           {fill_in(start_page("Import line"), {format_int(outcome.line), outcome.detail})}),
                   "\r\n", start_page("Import nothing written")),
              caption, NoticeIcon::error};
    case ImportStatus::write_failed:
      return communication(fill_in(start_page("Import writes failed"),
                                   {format_int(outcome.writes), format_int(outcome.failed_writes),
                                    join("P", format_int(outcome.first_failed_number)), format_int(outcome.result)}));
    case ImportStatus::apply_failed:
      return communication(fill_in(start_page("Import apply failed"), {format_int(outcome.result)}));
    case ImportStatus::save_failed:
      return communication(fill_in(start_page("Store failed"), {format_int(outcome.result)}));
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
    const int result = write.is_float ? write_param_f32(controller_, number, write.float_value)
                                      : write_param_i32(controller_, number, write.int_value);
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

  if (const int result = apply_written_params(controller_, 0); result != 0) {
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
