// Conversions between the program's UTF-8 texts and GBK, the multi-byte
// character set of the backup file (glibc iconv).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tunewright {

bool is_valid_utf8(std::string_view text);
// Nothing when text holds a character that GBK cannot encode.
std::optional<std::string> utf8_to_gbk(std::string_view text);
// Nothing when text is not valid GBK.
std::optional<std::string> gbk_to_utf8(std::string_view text);

}  // namespace tunewright
