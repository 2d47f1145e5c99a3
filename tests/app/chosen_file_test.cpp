// Paths the engineer can choose that are no files: a folder, a named pipe, a
// device, a socket. Each is told apart without being opened, a read refuses
// it on the open descriptor without waiting, and every job that takes a
// chosen file (import, backup, firmware update) refuses it at once with the
// reason in the user's language, leaving the path as it was and the
// controller untouched.
#include "tunewright/chosen_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>

#include "fake_controller.h"
#include "named_pipe.h"
#include "temp_dir.h"
#include "tunewright/backup_file.h"
#include "tunewright/file_reason.h"
#include "tunewright/firmware_update.h"
#include "tunewright/param_import.h"
#include "tunewright/text_lookup.h"

namespace tunewright {
namespace {

using testing::FakeClock;
using testing::FakeController;
using testing::NamedPipe;
using testing::TempDir;

// Generous: a refusal takes microseconds, a hang forever.
constexpr std::chrono::seconds kNoHang{10};

// A socket's file in the folder, bound while the object lives.
class SocketFile {
 public:
  // Binding a Unix stream socket to the path creates a socket file there. The path is cut to fit
  // sun_path, whose last byte stays zero from the value-initialised address. bound_ is false if
  // either the socket or the bind failed.
  explicit SocketFile(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~SocketFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

void use_language(const TempDir& dir, const char* file) {
  // The language file is read in binary so its bytes reach Language.ini unchanged.
  std::ifstream shipped(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / file, std::ios::binary);
  dir.write("Language.ini", std::string(std::istreambuf_iterator<char>(shipped), {}));
}

class ChosenFile : public ::testing::Test {
 protected:
  // Each test gets a subfolder, a named pipe and a socket, all beside the working files, with
  // English texts unless a test switches language.
  void SetUp() override {
    dir.enter();
    use_language(dir, "Language.en.ini");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(socket.bound());
  }

  TempDir dir;
  // The pipe and socket are named like backup files (.ini), so a job cannot refuse them by name
  // alone.
  NamedPipe pipe{dir / "pipe.ini"};
  SocketFile socket{dir / "socket.ini"};
};

TEST_F(ChosenFile, EveryKindIsToldApartAndOnlyARegularFileIsRead) {
  const struct {
    const char* name;
    std::filesystem::path path;
    FileKind kind;
    std::string reason;
  } cases[] = {
      {"file", dir.write("file.ini", "P7=1"), FileKind::regular, ""},
      {"folder", dir / "folder", FileKind::folder, "it is a folder"},
      {"named pipe", pipe.path(), FileKind::pipe, "it is a named pipe, not a file"},
      {"socket", dir / "socket.ini", FileKind::socket, "it is a socket, not a file"},
      {"device", "/dev/null", FileKind::device, "it is a device, not a file"},
  };
  // For each kind, file_kind must tell it apart, and read_regular_file must return no bytes plus a
  // reason for anything but a regular file. Opening a named pipe for reading can block until a
  // writer appears, so each read runs under ends_within and must finish in time.
  for (const auto& c : cases) {
    EXPECT_EQ(file_kind(c.path), c.kind) << c.name;
    EXPECT_EQ(not_a_file(c.kind), c.kind != FileKind::regular) << c.name;
    FileRead read;
    ASSERT_TRUE(ends_within(kNoHang, pipe, [&] { read = read_regular_file(c.path, 100); })) << c.name << " hangs";
    EXPECT_EQ(read.kind, c.kind) << c.name;
    EXPECT_EQ(read.ok(), c.kind == FileKind::regular) << c.name;
    EXPECT_EQ(read.bytes, c.kind == FileKind::regular ? "P7=1" : "") << c.name;
    if (c.kind != FileKind::regular) {
      EXPECT_EQ(read.reason(), c.reason) << c.name;
    }
  }
  // Reading must not have replaced or removed the pipe.
  EXPECT_TRUE(pipe.intact());
}

TEST_F(ChosenFile, AMissingFileIsNoKindAndItsOpenSaysWhy) {
  EXPECT_EQ(file_kind(dir / "none.ini"), FileKind::missing);
  // A missing path is not a refused kind; the failed open supplies ENOENT and its reason.
  EXPECT_FALSE(not_a_file(FileKind::missing)) << "the open tells what is wrong";
  const FileRead read = read_regular_file(dir / "none.ini", 100);
  EXPECT_FALSE(read.opened);
  EXPECT_EQ(read.error, ENOENT);
  EXPECT_EQ(read.reason(), file_reason(ENOENT));
  EXPECT_EQ(read.reason(), "no such file or folder");
}

TEST_F(ChosenFile, ReadsUpToItsLimitAndNoFurther) {
  const struct {
    std::size_t size;
    bool too_large;
  } cases[] = {{0, false}, {1, false}, {4096, false}, {4097, true}, {100000, true}};
  for (const auto& c : cases) {
    const FileRead read = read_regular_file(dir.write("file.bin", std::string(c.size, 'x')), 4096);
    EXPECT_EQ(read.too_large, c.too_large) << c.size;
    EXPECT_EQ(read.ok(), !c.too_large) << c.size;
    EXPECT_EQ(read.bytes.size(), std::min<std::size_t>(c.size, 4097)) << c.size;
  }
}

// What a job made of a path: refused (with the text the engineer reads) or
// taken.
struct JobAnswer {
  bool refused = false;
  std::string text;
};

struct Job {
  const char* name;
  std::function<JobAnswer(const std::filesystem::path&, FakeController&)> run;
};

// Each job is exercised twice: a check when the path is chosen, and the step that actually reads
// or writes. Each step must refuse on its own. The import run gets the fake controller, so any
// call it sent would show in controller.calls.
const Job kJobs[] = {
    {"ImportChosen",
     [](const auto& path, FakeController&) {
       const ImportOutcome outcome = check_import_file(path);
       return JobAnswer{!outcome.ok(), import_notice(outcome).text};
     }},
    {"ImportRead",
     [](const auto& path, FakeController& controller) {
       FakeClock clock;
       const ImportOutcome outcome = ParamImport(controller, clock).run(path);
       return JobAnswer{outcome.status == ImportStatus::cannot_read, import_notice(outcome).text};
     }},
    {"BackupChosen",
     [](const auto& path, FakeController&) {
       const BackupOutcome outcome = check_backup_target(path);
       return JobAnswer{!outcome.ok(), backup_notice(outcome).text};
     }},
    {"BackupWritten",
     [](const auto& path, FakeController&) {
       const BackupOutcome outcome = write_file_replacing(path, ";MovarisP Backup V1.1\r\n;End");
       return JobAnswer{!outcome.ok(), backup_notice(outcome).text};
     }},
    {"FirmwareChosen",
     [](const auto& path, FakeController&) {
       const FileCheck check = check_firmware_file(path, "title");
       return JobAnswer{!check.ok, check.notice.text};
     }},
    {"FirmwareRead",
     [](const auto& path, FakeController&) {
       const ImageLoad load = load_firmware_image(path, "title");
       return JobAnswer{!load.ok, load.notice.text};
     }},
};

struct Refusal {
  Job job;
  bool pipe;  // else a folder
  const char* language;
};

void PrintTo(const Refusal& r, std::ostream* out) {
  *out << r.job.name << (r.pipe ? " pipe " : " folder ") << r.language;
}

// 6 jobs × 2 kinds × 2 languages gives 24 cases.
std::vector<Refusal> all_refusals() {
  std::vector<Refusal> refusals;
  for (const Job& job : kJobs)
    for (const bool pipe : {true, false})
      for (const char* language : {"Language.ini", "Language.en.ini"}) refusals.push_back({job, pipe, language});
  return refusals;
}

class NotAFile : public ChosenFile, public ::testing::WithParamInterface<Refusal> {};

// The refusal must come at once and contain the kind's reason in the chosen language and the path.
// The controller must be sent nothing, the pipe left a pipe and the folder empty, and no dot-named
// temporary file left behind.
TEST_P(NotAFile, IsRefusedAtOnceWithTheReasonAndLeftAsItWas) {
  use_language(dir, GetParam().language);
  const std::filesystem::path path = GetParam().pipe ? pipe.path() : dir / "folder";
  const FileKind kind = GetParam().pipe ? FileKind::pipe : FileKind::folder;
  FakeController controller;
  JobAnswer answer;
  ASSERT_TRUE(ends_within(kNoHang, pipe, [&] { answer = GetParam().job.run(path, controller); })) << "hangs";
  EXPECT_TRUE(answer.refused);
  const std::string reason = not_a_file_reason(kind);
  EXPECT_NE(reason, "**");
  EXPECT_NE(answer.text.find(reason), std::string::npos) << answer.text;
  EXPECT_NE(answer.text.find(path.string()), std::string::npos) << "names the path: " << answer.text;
  EXPECT_TRUE(controller.calls.empty()) << "nothing sent";
  EXPECT_TRUE(pipe.intact()) << "no file in the pipe's place";
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder")) << "nothing written into the folder";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "no temporary file left: " << entry.path();
}

// Names come out like ImportChosenPipeChinese or FirmwareReadFolderEnglish.
INSTANTIATE_TEST_SUITE_P(Jobs, NotAFile, ::testing::ValuesIn(all_refusals()), [](const auto& param_info) {
  const Refusal& r = param_info.param;
  return std::string(r.job.name) + (r.pipe ? "Pipe" : "Folder") +
         (std::string_view(r.language) == "Language.ini" ? "Chinese" : "English");
});

}  // namespace
}  // namespace tunewright
