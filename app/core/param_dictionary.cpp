/*
 * Turns parameter numbers into display descriptions and tells whether a parameter holds an integer
 * or a float. Numbers below 100 are global. 100 to 499 are per-axis blocks whose last two digits
 * pick a shared format filled with the axis letter. Higher ranges cover amplifier gains,
 * error-code mask flags and option texts. Every lookup is a binary search, so the float list and
 * each description table must stay sorted by number.
 */
#include "tunewright/param_dictionary.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "param_description_tables.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace {

// Folded numbers that hold floats, sorted.
constexpr std::array<unsigned, 54> kFloatNumbers = {
    33,   50,   52,   80,   81,   82,  83,  84,  85,  86,  87,  91,  96,  97,                       // global
    100,  103,  104,  106,  110,  111, 112, 113, 114, 118, 120, 123, 129, 130, 131, 132, 133, 135,  // axis
    141,  142,  143,  151,  152,  153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 164, 166,       // axis
    1800, 1801, 1802, 1803, 1804,                                                                   // amplifier gains
};

template <std::size_t N>
const std::string_view* find_text(const std::array<detail::NumberedText, N>& table, unsigned number) {
  // lower_bound needs the table in ascending number order; an absent number gives null, not the
  // next entry.
  const auto it = std::lower_bound(table.begin(), table.end(), number,
                                   [](const detail::NumberedText& entry, unsigned n) { return entry.number < n; });
  return it != table.end() && it->number == number ? &it->text : nullptr;
}

std::string fill_axis(std::string_view format, std::string_view prefix) {
  std::string text(format);
  const auto at = text.find("%s");
  // Only the first "%s" is replaced; a format without one comes back unchanged.
  if (at != std::string::npos) text.replace(at, 2, prefix);
  return text;
}

std::string description_text(unsigned n) {
  static constexpr std::array<std::string_view, 4> kAxisPrefix = {"X", "Y", "Z", "U"};
  // For 250 the block is 2, giving prefix "Y", and the format is kAxisFormats entry 50. Blocks 0
  // and 5 and up get the fallback prefix.
  const unsigned block = n / 100;
  const std::string_view prefix = block >= 1 && block <= 4 ? kAxisPrefix[block - 1] : "未定义";

  if (n < 100) {
    if (const auto* text = find_text(detail::kGlobalDescriptions, n)) return std::string(*text);
    return join("未定义", format_int(n));
  }
  if (n < 500) {
    if (const auto* format = find_text(detail::kAxisFormats, n % 100)) return fill_axis(*format, prefix);
    return fill_axis("%s轴未定义", prefix);
  }
  if (n < 1100) return fill_axis("%s轴未定义", prefix);
  // 1800 yields gain 1 and 1804 yields gain 5.
  if (n >= 1800 && n <= 1804) return join("可编程电流放大器,增益", format_int(std::int64_t{n} - 1799), "倍数");
  if (n >= 1805 && n <= 1840) return join("错误代码屏蔽标记", format_int(std::int64_t{n} - 1810));
  if (const auto* text = find_text(detail::kOptionDescriptions, n)) return std::string(*text);
  return join("未定义参数", format_int(n));
}

}  // namespace

bool param_is_integer(unsigned n) {
  // 100..498 fold onto 100..198, so 306 checks as 106, which is listed, and is a float; 499 is not
  // folded.
  const unsigned folded = n >= 100 && n <= 498 ? 100 + n % 100 : n;
  return !std::binary_search(kFloatNumbers.begin(), kFloatNumbers.end(), folded);
}

// Every description ends with "\r\n\n".
std::string parameter_description(unsigned n) { return join(description_text(n), "\r\n\n"); }

}  // namespace tunewright
