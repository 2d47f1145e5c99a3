// A message for the engineer, as a window shows it in a message box.
#pragma once

#include <string>

namespace tunewright {

enum class NoticeIcon { none, information, exclamation, error, question };

struct Notice {
  std::string text;
  std::string caption;
  NoticeIcon icon = NoticeIcon::none;

  friend bool operator==(const Notice&, const Notice&) = default;
};

}  // namespace tunewright
