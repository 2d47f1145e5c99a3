/*
 * Classifies filesystem entries by their stat mode and reads regular files up to a size limit
 * without hanging on a pipe. read_regular_file opens non-blocking, checks the open descriptor's
 * kind with fstat, switches back to blocking only for a regular file, then reads one byte past the
 * limit to detect an oversized file. The Descriptor guard closes the file on every return.
 */
#include "tunewright/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tunewright/file_reason.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISFIFO(mode)) return FileKind::pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// stat follows symbolic links, so a link reports its target's kind; any stat failure, not only a
// missing entry, reports missing.
FileKind file_kind(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FileKind::missing;
  return kind_of(status.st_mode);
}

// Regular, missing and other all share the generic text.
std::string not_a_file_reason(FileKind kind) {
  switch (kind) {
    case FileKind::folder:
      return lookup_text("Start Page", "File reason is folder");
    case FileKind::pipe:
      return lookup_text("Start Page", "File reason is pipe");
    case FileKind::device:
      return lookup_text("Start Page", "File reason is device");
    case FileKind::socket:
      return lookup_text("Start Page", "File reason is socket");
    case FileKind::regular:
    case FileKind::missing:
    case FileKind::other:
      break;
  }
  return lookup_text("Start Page", "File reason not regular");
}

// The kind takes precedence: a non-regular entry explains itself, and otherwise the errno is
// turned into text.
std::string FileRead::reason() const {
  return kind != FileKind::regular ? not_a_file_reason(kind) : file_reason(error);
}

FileRead read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  FileRead read;
  // O_NONBLOCK: opening a named pipe for reading would wait for a writer.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    read.error = errno;
    // A socket cannot be opened at all (ENXIO): say what it is instead.
    if (const FileKind kind = file_kind(path); not_a_file(kind)) read.kind = kind;
    return read;
  }
  // opened is set even when the later checks fail.
  read.opened = true;
  struct stat status {};
  // fstat checks the open descriptor, so the kind found belongs to the very file being read.
  if (::fstat(fd.get(), &status) != 0) {
    read.error = errno;
    return read;
  }
  read.kind = kind_of(status.st_mode);
  if (read.kind != FileKind::regular) return read;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Blocking mode comes back only for regular files, so the reads below behave as ordinary
  // blocking reads.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    read.error = errno;
    return read;
  }

  // Reads one byte past the limit, so a file of exactly limit bytes fits and limit + 1 bytes marks
  // it too large; with limit 100, a 150-byte file stops at 101 bytes.
  read.bytes.resize(limit + 1);
  std::size_t got = 0;
  while (got < read.bytes.size()) {
    const ssize_t n = ::read(fd.get(), read.bytes.data() + got, read.bytes.size() - got);
    if (n < 0) {
      // A read interrupted by a signal is simply tried again.
      if (errno == EINTR) continue;
      read.error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  read.bytes.resize(got);
  // too_large is set only when no error occurred; bytes keeps whatever was read, at most limit +
  // 1.
  read.too_large = read.error == 0 && got > limit;
  return read;
}

}  // namespace tunewright
