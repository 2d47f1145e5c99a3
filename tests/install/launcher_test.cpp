// The installed launcher: it makes the user's working folder, gives it the
// language file of the desktop's locale once, and starts the program there.
// It runs here in a small installed tree whose program is a script that
// reports where it was started and with what.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tunewright::testing::read_bytes;
using tunewright::testing::TempDir;

// Two distinct contents let a test tell which shared file reached the working folder; the
// unsuffixed Language.ini holds the Chinese text and is what every non-English locale here
// receives.
constexpr const char* kChinese = "; Chinese texts\n";
constexpr const char* kEnglish = "; English texts\n";

// Builds a prefix/bin in a fresh temporary folder, holding a copy of the launcher plus a program
// and shared data at the bin-relative paths the build supplies, so the launcher must find
// everything from its own location.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = dir_ / "prefix" / "bin";
    fs::create_directories(bin);
    launcher_ = bin / "tunewright";
    fs::copy_file(TUNEWRIGHT_LAUNCHER, launcher_);
    fs::permissions(launcher_, fs::perms::owner_all);  // as the install sets it

    const fs::path program_dir = (bin / TUNEWRIGHT_BIN_TO_PROGRAM).lexically_normal();
    fs::create_directories(program_dir);
    // The script writes its working folder and then each argument on its own line to the file
    // named by REPORT, then exits with EXIT_STATUS or 0, so the report shows where and with what
    // it was started.
    std::ofstream(program_dir / "tunewright") << "#!/bin/sh\n"
                                                 "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$REPORT\"\n"
                                                 "exit \"${EXIT_STATUS:-0}\"\n";
    fs::permissions(program_dir / "tunewright", fs::perms::owner_all);

    shared_ = (bin / TUNEWRIGHT_BIN_TO_DATA).lexically_normal();
    fs::create_directories(shared_);
    std::ofstream(shared_ / "Language.ini") << kChinese;
    // The English copy sits beside it under its own name; whichever is chosen must arrive in the
    // working folder as Language.ini.
    std::ofstream(shared_ / "Language.en.ini") << kEnglish;
    fs::create_directories(dir_ / "home");
  }

  // Runs the launcher with HOME, PATH and the report file set, plus `env`;
  // returns its exit status.
  int run(const std::vector<std::string>& env, std::vector<std::string> args = {}, fs::path launcher = {}) {
    // The child gets only PATH, HOME, REPORT and the caller's extras, never this process's
    // environment, so LANG, LC_* and XDG_DATA_HOME come solely from the test.
    if (launcher.empty()) launcher = launcher_;
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + (dir_ / "home").string(),
                                            "REPORT=" + report().string()};
    environment.insert(environment.end(), env.begin(), env.end());
    // The launcher path is argv[0] and also the file posix_spawn executes, so passing a link path
    // starts it through that link.
    args.insert(args.begin(), launcher.string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stderr goes to errors.txt, truncated on each run, so a failed assertion can print what
    // the launcher complained about.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal maps to 128 plus the signal number, e.g. SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // data_home is the working folder's parent only when a test passes an XDG_DATA_HOME pointing to
  // it; otherwise the launcher uses HOME/.local/share.
  fs::path data_home() const { return dir_ / "data"; }
  fs::path workdir() const { return data_home() / "tunewright"; }
  fs::path report() const { return dir_ / "report.txt"; }
  fs::path errors() const { return dir_ / "errors.txt"; }

  std::vector<std::string> report_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(report());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Entry order is unspecified, so callers compare only against zero or one name; a missing folder
  // makes directory_iterator throw.
  std::vector<std::string> files_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }

  TempDir dir_;
  fs::path launcher_;
  fs::path shared_;
};

struct LocaleCase {
  const char* name;
  std::vector<std::string> env;
  const char* expected;
};

void PrintTo(const LocaleCase& locale, std::ostream* out) { *out << locale.name; }

class LauncherLocale : public Launcher, public ::testing::WithParamInterface<LocaleCase> {};

// Checks that the chosen file is the only file in the working folder and that the program ran
// there, comparing canonical paths so links in the temporary path do not matter.
TEST_P(LauncherLocale, CopiesTheLanguageFileOfTheDesktopsLocale) {
  std::vector<std::string> env = GetParam().env;
  env.push_back("XDG_DATA_HOME=" + data_home().string());
  ASSERT_EQ(run(env), 0) << read_bytes(errors());
  EXPECT_EQ(read_bytes(workdir() / "Language.ini"), GetParam().expected);
  EXPECT_EQ(files_in(workdir()), std::vector<std::string>{"Language.ini"});
  ASSERT_FALSE(report_lines().empty());
  EXPECT_EQ(fs::path(report_lines()[0]), fs::canonical(workdir()));
}

// The cases spell out the choice: LC_ALL beats LC_MESSAGES, which beats LANG; an empty LC_ALL
// counts as unset; only language en picks English, so eo, es, C and no locale get the default
// file.
INSTANTIATE_TEST_SUITE_P(
    Locales, LauncherLocale,
    ::testing::Values(LocaleCase{"English", {"LANG=en_US.UTF-8"}, kEnglish},
                      LocaleCase{"EnglishPlain", {"LANG=en"}, kEnglish},
                      LocaleCase{"Chinese", {"LANG=zh_CN.UTF-8"}, kChinese},
                      LocaleCase{"CLocale", {"LANG=C.UTF-8"}, kChinese}, LocaleCase{"NoLocale", {}, kChinese},
                      LocaleCase{"OtherLanguage", {"LANG=es_ES.UTF-8"}, kChinese},
                      LocaleCase{"NotEnglishButStartingWithE", {"LANG=eo"}, kChinese},
                      LocaleCase{"AllOverridesLang", {"LANG=zh_CN.UTF-8", "LC_ALL=en_GB.UTF-8"}, kEnglish},
                      LocaleCase{"MessagesOverrideLang", {"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"}, kChinese},
                      LocaleCase{"EmptyAllIsUnset", {"LANG=en_US.UTF-8", "LC_ALL="}, kEnglish}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A Language.ini already present is kept even though the locale is English, and Language.en.ini is
// not copied beside it.
TEST_F(Launcher, KeepsTheLanguageFileAlreadyInTheWorkingFolder) {
  fs::create_directories(workdir());
  std::ofstream(workdir() / "Language.ini") << "; chosen by the user\n";
  ASSERT_EQ(run({"LANG=en_US.UTF-8", "XDG_DATA_HOME=" + data_home().string()}), 0) << read_bytes(errors());
  EXPECT_EQ(read_bytes(workdir() / "Language.ini"), "; chosen by the user\n");
  EXPECT_EQ(files_in(workdir()), std::vector<std::string>{"Language.ini"});
}

// Exit status 3 must come back unchanged, and an argument containing a space must stay one
// argument.
TEST_F(Launcher, StartsTheProgramInTheWorkingFolderWithItsArgumentsAndStatus) {
  ASSERT_EQ(run({"XDG_DATA_HOME=" + data_home().string(), "EXIT_STATUS=3"}, {"two words", "--x"}), 3);
  EXPECT_EQ(report_lines(), (std::vector<std::string>{fs::canonical(workdir()).string(), "two words", "--x"}));
}

TEST_F(Launcher, WorkingFolderIsInTheHomeDataFolderWithoutAnAbsoluteXdgDataHome) {
  const fs::path expected = dir_ / "home" / ".local" / "share" / "tunewright";
  // Unset, empty and relative XDG_DATA_HOME all fall back to HOME/.local/share; removing that
  // folder first makes each round copy the file afresh.
  for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"XDG_DATA_HOME="}, {"XDG_DATA_HOME=data"}}) {
    SCOPED_TRACE(env.empty() ? "unset" : env[0]);
    fs::remove_all(expected);
    ASSERT_EQ(run(env), 0) << read_bytes(errors());
    EXPECT_EQ(read_bytes(expected / "Language.ini"), kChinese);
    ASSERT_FALSE(report_lines().empty());
    EXPECT_EQ(fs::path(report_lines()[0]), fs::canonical(expected));
  }
}

TEST_F(Launcher, FindsItsTreeWhenStartedThroughALinkElsewhere) {
  fs::create_directories(dir_ / "elsewhere");
  // Started through a link in another folder, the launcher must resolve the link to find the
  // program and data beside its real location.
  fs::create_symlink(launcher_, dir_ / "elsewhere" / "tunewright");
  ASSERT_EQ(run({"XDG_DATA_HOME=" + data_home().string()}, {}, dir_ / "elsewhere" / "tunewright"), 0)
      << read_bytes(errors());
  EXPECT_EQ(read_bytes(workdir() / "Language.ini"), kChinese);
}

TEST_F(Launcher, MissingLanguageFileStopsBeforeTheProgramAndLeavesNothingHalfDone) {
  // Without the default file the copy for the C locale fails; the launcher must exit nonzero
  // naming the failure, leave the working folder existing but empty, and never start the program,
  // as the absent report shows.
  fs::remove(shared_ / "Language.ini");
  EXPECT_NE(run({"LANG=C.UTF-8", "XDG_DATA_HOME=" + data_home().string()}), 0);
  EXPECT_NE(read_bytes(errors()).find("cannot copy"), std::string::npos) << read_bytes(errors());
  EXPECT_TRUE(files_in(workdir()).empty());
  EXPECT_FALSE(fs::exists(report())) << "the program was started";
}

}  // namespace
