/*
 * Formats and parses numbers the same way under any locale. to_chars and from_chars handle the
 * strict forms, where the whole text must be one number. The leading_ readers take the longest
 * numeric prefix and give 0 when there is none. The real-number prefix readers run under a C
 * locale that is made once and kept for the life of the program.
 */
#include "tunewright/number_text.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace tunewright {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

locale_t c_locale() {
  // Made once on first use and never freed.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string format_int(std::int64_t value) {
  std::array<char, 24> buffer{};
  // 24 characters hold any int64, which needs at most 20 with its sign.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

std::string format_fixed(double value, int decimals) {
  // Fixed notation of 1e308 needs 309 digits before the point.
  std::array<char, 400> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  // When formatting fails, the text names the value's class: "nan", "-inf" or "inf".
  if (ec != std::errc{}) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  return std::string(buffer.data(), end);
}

std::string format_general(double value, int digits) {
  std::array<char, 64> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, digits);
  if (ec != std::errc{}) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  return std::string(buffer.data(), end);
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  // from_chars refuses a leading '+', so a single one is dropped first. Text that is empty after
  // that is not a number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12a" and "12 " give no value.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

template <class Real>
std::optional<Real> parse_real(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Real value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Out-of-range text, trailing characters and non-finite results all give no value.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parse_double(std::string_view text) { return parse_real<double>(text); }

std::optional<float> parse_float(std::string_view text) { return parse_real<float>(text); }

std::optional<std::int64_t> leading_int_if_any(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !is_digit(text[i])) return std::nullopt;
  std::int64_t value = 0;
  // Once the value exceeds this limit, the next digit saturates the result. "99999999999999999999"
  // reads as the int64 maximum, and the same digits after '-' read as the minimum.
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 1;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (value > limit)
      return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// No digits gives 0: "abc" reads 0, and "  -12x" reads -12.
std::int64_t leading_int(std::string_view text) { return leading_int_if_any(text).value_or(0); }

double leading_double(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  text.remove_prefix(start);
  // The longest prefix of the form [sign] digits [. digits] [e [sign] digits].
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t first_digit = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  bool digits = i > first_digit;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    digits = digits || i > fraction;
  }
  // A lone sign or point, such as "-" or ".", has no digits and reads 0.
  if (!digits) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent = j;
    while (j < text.size() && is_digit(text[j])) ++j;
    // The exponent counts only when it has digits: "1e" and "1e+" both read as 1.
    if (j > exponent) i = j;
  }
  // strtod under the C locale on the prefix alone: no hexadecimal, inf or
  // nan texts, and overflow as strtod reports it.
  const std::string number(text.substr(0, i));
  return strtod_l(number.c_str(), nullptr, c_locale());
}

LeadingFloat leading_float(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  LeadingFloat read;
  read.value = strtof_l(copy.c_str(), &end, c_locale());
  // strtof_l sees the whole text, so unlike leading_double it also reads forms such as "inf" or
  // hexadecimal. found is false when nothing was consumed. Overflow is flagged only as ERANGE with
  // an infinite result, so an underflow is not flagged.
  read.found = end != copy.c_str();
  read.overflow = errno == ERANGE && std::isinf(read.value);
  return read;
}

}  // namespace tunewright
