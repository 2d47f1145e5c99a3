// Joins texts into one string in a single pass.
#pragma once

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

}  // namespace tunewright
