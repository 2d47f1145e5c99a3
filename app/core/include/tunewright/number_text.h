// Numbers to and from text in the C locale, whatever locale the process runs
// in: a German desktop must not write "0,5" into a backup file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tunewright {

// printf "%d".
std::string format_int(std::int64_t value);
// printf "%.<decimals>f".
std::string format_fixed(double value, int decimals);
// printf "%.<digits>g": the general format with that many significant digits.
std::string format_general(double value, int digits);

// The whole text as a decimal integer (optional sign); nothing on any other
// character or on overflow.
std::optional<std::int64_t> parse_int(std::string_view text);
// The whole text as a decimal floating-point number; nothing on any other
// character, on overflow or for inf/nan.
std::optional<double> parse_double(std::string_view text);
// The same as the nearest 32-bit float; nothing when it is out of float range.
std::optional<float> parse_float(std::string_view text);

// Like atol: leading blanks and a sign, then digits up to the first other
// character; 0 when there are none. Saturates instead of overflowing.
std::int64_t leading_int(std::string_view text);
// The same, but nothing when no digit follows the blanks and the sign.
std::optional<std::int64_t> leading_int_if_any(std::string_view text);
// Like atof on decimal numbers: leading blanks, then the longest prefix that
// reads as a number (sign, digits, point, exponent); 0 when there is none.
// Beyond the range of a double: infinity with the sign.
double leading_double(std::string_view text);

// Like strtof in the C locale: leading blanks, then the longest prefix that
// reads as a float (decimal or hexadecimal, or "inf", "infinity", "nan" in
// any case, each with a sign); what follows is left.
struct LeadingFloat {
  bool found = false;     // a number leads the text; else value is 0
  bool overflow = false;  // a finite number beyond the float range: value is the infinity of its sign
  float value = 0;
};
LeadingFloat leading_float(std::string_view text);

}  // namespace tunewright
