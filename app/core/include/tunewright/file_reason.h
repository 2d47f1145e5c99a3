// Why a file could not be read or written, as the system gives it (errno),
// in the user's language: the texts come from Language.ini, so the engineer
// reads "没有权限" or "permission denied" rather than the C library's English.
#pragma once

#include <string>

namespace tunewright {

std::string file_reason(int error);

}  // namespace tunewright
