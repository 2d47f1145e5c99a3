/*
 * Formats printf-style text with the calling thread's locale switched to "C" for each vsnprintf
 * call and restored afterwards. A single C locale object is created on first use and shared by
 * every call. vformat_c first formats into a 512-byte stack buffer. When the text is longer, it
 * formats a second time into a heap buffer of the exact size, so it copies the argument list
 * before the first pass.
 */
#include "c_format.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace movaris::sdk {

namespace {

locale_t c_locale() {
  // Created once by static initialisation and kept for the life of the process.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

int vformat_into(char* buffer, std::size_t size, const char* format, va_list args) {
  // uselocale changes only the calling thread's locale, so other threads keep the desktop locale.
  // The previous locale is put back before returning.
  const locale_t previous = uselocale(c_locale());
  const int length = std::vsnprintf(buffer, size, format, args);
  uselocale(previous);
  return length;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int format_c(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vformat_into(buffer, size, format, args);
  va_end(args);
  return length;
}

std::string format_c(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat_c(format, args);
  va_end(args);
  return text;
}

std::string vformat_c(const char* format, va_list args) {
  char small[512];
  va_list again;
  // A va_list can be consumed only once, so the copy feeds the second pass.
  va_copy(again, args);
  const int length = vformat_into(small, sizeof small, format, args);
  std::string text;
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else if (length >= 0) {
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    vformat_into(large.data(), large.size(), format, again);
    text.assign(large.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace movaris::sdk
