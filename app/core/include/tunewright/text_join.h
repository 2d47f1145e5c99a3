// Joins texts into one string in a single pass, and fills the numbered
// places of a text from Language.ini.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tunewright {

template <class... Parts>
std::string join(const Parts&... parts) {
  std::string text;
  text.reserve((std::string_view(parts).size() + ... + 0));
  (text.append(std::string_view(parts)), ...);
  return text;
}

// text with "%1".."%9" replaced by the values in order; a value is copied as
// it is (never scanned for places), a place without a value stays as written.
inline std::string fill_in(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const auto place = static_cast<std::size_t>(next - '1');
    if (text[i] == '%' && next >= '1' && next <= '9' && place < values.size()) {
      filled.append(values.begin()[place]);
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace tunewright
