// The one lookup of user-interface texts: section and key in "Language.ini".
//
// Profile-file rules: sections and keys compare without regard to (ASCII)
// case and with surrounding blanks trimmed, so "Start Page" and "Start page"
// are one section and the key "Try to connect " matches the line
// "Try to connect = ..."; lines starting with ';' are comments; the first
// matching section that holds the key wins. The file is read again whenever
// it changed on disk (identity, size or times), so edits take effect at once;
// it may be UTF-8 or GBK. Safe from any thread (the last file read is kept
// under a lock).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tunewright {

// The text for a missing file, section or key.
inline constexpr std::string_view kMissingText = "**";

// From "Language.ini" in the current directory.
std::string lookup_text(std::string_view section, std::string_view key);
// A text of the "Start Page" section, where the main window and its jobs
// take most of theirs.
inline std::string start_page(std::string_view key) { return lookup_text("Start Page", key); }
// From the given file.
std::string lookup_text_in(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Called with the section and key of every lookup_text that finds no text
// (on the thread that looked it up): the window tests fail on a key the
// shipped file lacks. None by default; an empty function removes it.
using MissingTextWatch = std::function<void(std::string_view section, std::string_view key)>;
void watch_missing_texts(MissingTextWatch watch);

// A backslash and the (up to) three characters after it stand for a line
// break: "One\r\nTwo" reads as One, CR LF, Two.
std::string expand_line_breaks(std::string_view value);

}  // namespace tunewright
