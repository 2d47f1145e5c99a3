// Tables behind parameter_description: numbered texts, sorted by number.
#pragma once

#include <array>
#include <string_view>

namespace tunewright::detail {

struct NumberedText {
  unsigned number;
  std::string_view text;
};

extern const std::array<NumberedText, 66> kGlobalDescriptions;
extern const std::array<NumberedText, 68> kAxisFormats;
extern const std::array<NumberedText, 16> kOptionDescriptions;

}  // namespace tunewright::detail
