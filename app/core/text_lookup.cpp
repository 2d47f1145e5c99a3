/*
 * Looks up texts in an INI-style language file by section and key, ignoring ASCII case in both.
 * The file is read whole, stripped of a UTF-8 byte-order mark, converted from GBK when it is not
 * valid UTF-8, and cached process-wide under a mutex. A stat-based stamp decides when to read it
 * again. Backslash sequences in a found value become line breaks. lookup_text reads Language.ini
 * relative to the working directory and reports each miss to an optional watcher before returning
 * kMissingText.
 */
#include "tunewright/text_lookup.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "tunewright/text_encoding.h"

namespace tunewright {

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// ASCII only; bytes of multibyte characters compare exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<std::string> read_profile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  if (is_valid_utf8(bytes)) return bytes;
  if (auto converted = gbk_to_utf8(bytes)) return converted;
  // When GBK conversion also fails, the raw bytes are kept rather than losing the whole file.
  return bytes;  // neither: the ASCII keys still match
}

// The last file read, kept while it is unchanged on disk: the windows look up
// dozens of texts at once. Any change of the file's identity, size or times
// reads it anew.
struct FileStamp {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& o) const {
    return path == o.path && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
  std::error_code error;
  // Relative names are made absolute, so the same relative name from another working directory
  // counts as a different file.
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  if (error) return std::nullopt;
  struct stat info {};
  if (::stat(absolute.c_str(), &info) != 0) return std::nullopt;
  // The change time is stamped too, so rewrites that keep size and modification time still trigger
  // a new read.
  return FileStamp{absolute.string(), info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

std::mutex cache_mutex;
std::optional<FileStamp> cached_stamp;
std::string cached_text;

// Lines starting with ';' are comments. A header without ']' leaves the reader outside every
// section, and keys before any header are ignored. The first matching key in a matching section
// wins, and its value comes back trimmed.
std::optional<std::string_view> find_value(std::string_view text, std::string_view section, std::string_view key) {
  bool in_section = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // Spaces inside the brackets are trimmed, so "[ Start Page ]" matches "start page".
      in_section = close != std::string_view::npos && same_name(trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (same_name(trim(line.substr(0, equals)), key)) return trim(line.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace

// Each backslash and the three characters after it become "\r\n", so "Hi\xyzThere" turns into
// "Hi", a line break, "There". A backslash near the end consumes only what remains.
std::string expand_line_breaks(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  std::size_t pos = 0;
  while (pos < value.size()) {
    const auto slash = value.find('\\', pos);
    if (slash == std::string_view::npos) {
      result.append(value.substr(pos));
      break;
    }
    result.append(value.substr(pos, slash - pos));
    result.append("\r\n");
    // The backslash and the three characters after it, as far as the value
    // goes; a character is a whole UTF-8 sequence, never a part of one.
    pos = slash + 1;
    for (int skipped = 0; skipped < 3 && pos < value.size(); ++skipped) {
      ++pos;
      while (pos < value.size() && (static_cast<unsigned char>(value[pos]) & 0xC0) == 0x80) ++pos;
    }
  }
  return result;
}

namespace {

std::mutex watch_mutex;
MissingTextWatch missing_text_watch;

std::optional<std::string> find_text(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key) {
  const auto stamp = stamp_of(file);
  if (!stamp) return std::nullopt;
  // The lock stays held through the search because find_value returns views into cached_text;
  // expand_line_breaks copies the value before the lock is released.
  std::lock_guard lock(cache_mutex);
  if (!cached_stamp || !(*cached_stamp == *stamp)) {
    auto text = read_profile(file);
    // A failed read leaves the previous cache and stamp as they were.
    if (!text) return std::nullopt;
    cached_stamp = stamp;
    cached_text = std::move(*text);
  }
  const auto value = find_value(cached_text, trim(section), trim(key));
  if (!value) return std::nullopt;
  return expand_line_breaks(*value);
}

}  // namespace

std::string lookup_text_in(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  // Unlike lookup_text, a miss here is not reported to the watcher.
  return find_text(file, section, key).value_or(std::string(kMissingText));
}

std::string lookup_text(std::string_view section, std::string_view key) {
  if (std::optional<std::string> text = find_text("Language.ini", section, key)) return std::move(*text);
  MissingTextWatch watch;
  {
    // The watcher is copied under the lock and called after it is released, so a watcher may
    // itself call watch_missing_texts without deadlocking.
    std::lock_guard lock(watch_mutex);
    watch = missing_text_watch;
  }
  // A file that cannot be stat'ed or read counts as a miss and is reported too.
  if (watch) watch(section, key);
  return std::string(kMissingText);
}

void watch_missing_texts(MissingTextWatch watch) {
  std::lock_guard lock(watch_mutex);
  missing_text_watch = std::move(watch);
}

}  // namespace tunewright
