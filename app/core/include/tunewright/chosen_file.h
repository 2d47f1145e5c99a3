// A file the engineer chose: a backup to import, a target to back up to, a
// firmware image. Only a regular file will do: a named pipe blocks whoever
// opens or reads it until something writes to it, a device may never end, and
// a folder or a socket is no file at all. Such a path is refused at once,
// before anything is read, written or sent; a file is then opened without
// blocking and checked again on the open descriptor, so that a path replaced
// in between cannot block the reader either. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tunewright {

enum class FileKind { regular, missing, folder, pipe, device, socket, other };

// What path names now, symbolic links followed; missing when there is
// nothing to look at (the open then says why). Never opens it.
FileKind file_kind(const std::filesystem::path& path);

// A path that names something other than a regular file.
inline bool not_a_file(FileKind kind) { return kind != FileKind::regular && kind != FileKind::missing; }

// Why a path of a kind not_a_file accepts is no file, in the user's language
// ("it is a named pipe, not a file").
std::string not_a_file_reason(FileKind kind);

struct FileRead {
  std::string bytes;
  bool opened = false;                // the open succeeded: error, if any, is a read's
  int error = 0;                      // errno of the open or a read
  FileKind kind = FileKind::regular;  // not regular: refused unread
  bool too_large = false;             // longer than the limit: bytes holds limit + 1 of them

  bool ok() const { return error == 0 && kind == FileKind::regular && !too_large; }
  // Why the file could not be read (error or kind), in the user's language.
  std::string reason() const;
};

// The whole of a regular file of at most limit bytes.
FileRead read_regular_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace tunewright
