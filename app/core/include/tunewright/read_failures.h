// What a window tells when its load could not read some parameters: which
// ones, with their results, and the question whether to read them again; and
// why a save that would need them writes nothing. The window shows such a
// value empty and never writes it back unless the engineer types it.
#pragma once

#include <string>

#include "tunewright/notice.h"
#include "tunewright/param_access.h"

namespace tunewright {

// One line per parameter ("P46 (rtn=228)"), at most kListedWriteFailures,
// then the count.
std::string failed_read_lines(const UnreadParams& reads);
// After a load: the parameters, then "read them again?" (a Yes/No question).
Notice unread_question(const UnreadParams& reads, const std::string& caption);
// A save that would need values nobody read or typed: the parameters, then
// that nothing was written or stored, then "read them again?".
Notice unwritten_question(const UnreadParams& reads, const std::string& caption);

}  // namespace tunewright
