// printf-style formatting in the C locale: the program sets the process
// locale from the desktop, and a trace line must not read "Ver4,91".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace movaris::sdk {

int format_c(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string format_c(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_c(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// ASCII comparison without regard to letter case, independent of the locale.
bool equal_ignoring_case(const std::string& a, const std::string& b);

}  // namespace movaris::sdk
