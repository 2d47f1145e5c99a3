/*
 * Turns an errno value into a localised reason for file messages: known codes map to their own
 * text, and others to a general text filled with the number and its symbolic name.
 */
#include "tunewright/file_reason.h"

#include <cerrno>
#include <cstring>

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace {

const char* reason_key(int error) {
  switch (error) {
    case ENOENT:
      return "File reason missing";
    case EACCES:
    case EPERM:
      return "File reason permission";
    case EROFS:
      return "File reason read only";
    case ENOSPC:
    case EDQUOT:
      return "File reason full";
    case EISDIR:
      return "File reason is folder";
    case ENOTDIR:
      return "File reason not folder";
    case ENAMETOOLONG:
      return "File reason name too long";
    case EIO:
      return "File reason input output";
    default:
      // Codes without their own text give nullptr, which file_reason takes as the fallback.
      return nullptr;
  }
}

}  // namespace

std::string file_reason(int error) {
  if (const char* key = reason_key(error)) return lookup_text("Start Page", key);
  // No text of our own: the number and the system's symbolic name.
  const char* name = strerrorname_np(error);
  // strerrorname_np returns null for a number it has no name for, and then only the number is
  // filled in.
  return fill_in(lookup_text("Start Page", "File reason other"),
                 {join(format_int(error), name != nullptr ? join(" ", name) : std::string())});
}

}  // namespace tunewright
