// Readable names for parameterised test cases: the case's `what` text with
// every character that GoogleTest does not allow in a name replaced by '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace movaris::testing {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char c : std::string(info.param.what)) {
      const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0;
      if (keep)
        name += c;
      else if (!name.empty() && name.back() != '_')
        name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name + "_" + std::to_string(info.index);
  }
};

}  // namespace movaris::testing
