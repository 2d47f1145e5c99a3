// The maintenance sequences against the in-process simulator, through the
// real library over UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <utility>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/sim/parameters.h"
#include "sim_fixture.h"
#include "skip_lists.h"
#include "temp_dir.h"
#include "test_clocks.h"
#include "tunewright/backup_file.h"
#include "tunewright/controller.h"
#include "tunewright/factory_defaults.h"
#include "tunewright/firmware_update.h"
#include "tunewright/notice.h"
#include "tunewright/param_dictionary.h"
#include "tunewright/param_import.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {
namespace {

using movaris::protocol::CMD_FLASH_ERASE;
using movaris::protocol::CMD_FLASH_WRITE_BLOCK;
using movaris::protocol::CMD_READ_IDENTITY;
using movaris::protocol::CMD_STORE_FLASH;
using movaris::protocol::CMD_UPDATE_SETTING;
using movaris::protocol::CMD_WRITE_PARAM;
using movaris::sim::Fault;
using movaris::sim::Model;
using movaris::sim::ParameterWords;
using testing::TempDir;

// SetUp starts the simulator first, then enters the temporary folder, copies the texts and
// connects with movaris_initial; TearDown closes the library before the simulator stops.
class MaintenanceOnSimulator : public movaris::testing::SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    // The shipped texts, so that what the engineer reads can be checked.
    dir.enter();
    use_language("Language.ini");
    ASSERT_EQ(movaris_initial(), 0);
  }
  // Copies a shipped language file into the working folder under the name Language.ini, so either
  // language is read under the one name.
  void use_language(const char* file) {
    dir.write("Language.ini", testing::read_bytes(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / file));
  }
  void TearDown() override {
    movaris_close();
    SimulatorTest::TearDown();
  }

  // Copies of the simulator's working and flash parameter words, taken under with_model.
  ParameterWords working() {
    return sim().with_model([](Model& m) { return m.parameters.working(); });
  }
  ParameterWords flash() {
    return sim().with_model([](Model& m) { return m.parameters.flash(); });
  }
  // How many frames of a command name the simulator's journal holds.
  std::size_t frames(std::string_view name) {
    const auto journal = sim().journal();
    return static_cast<std::size_t>(
        std::count_if(journal.begin(), journal.end(), [&](const auto& entry) { return entry.name == name; }));
  }

  // The Controller the sequences under test drive, provided by the SimulatorTest base.
  Controller& controller = library_controller();
  // Waits pass twenty times faster than asked: the simulator's boot silence
  // after a restart (100 ms in tests) still lies inside the 4 s restart wait.
  testing::FastClock clock;
  // The working folder of each test, holding the language file and the backups.
  TempDir dir;
};

// Values that survive the file's formats exactly: floats with at most six
// decimals, soft limits that fit a float, mapping factors that are whole.
void scramble(ParameterWords& words, unsigned seed) {
  // Seeded, so each seed gives the same words on every run.
  std::mt19937 random(seed);
  // Integer parameters take any 32-bit word; float ones a multiple of 1/64 below 3125, such as
  // 0.015625, which six decimals show exactly.
  for (unsigned n = 0; n < kParameterCount; ++n) {
    if (param_is_integer(n))
      words[n] = static_cast<std::uint32_t>(random());
    else
      words[n] = movaris::sim::float_bits(static_cast<float>(random() % 200000) / 64.0f);
  }
  // One resolution per axis, rotated by the seed.
  constexpr float kResolutions[] = {0.0005f, 0.0001f, 0.001f, 0.00025f};
  for (int axis = 0; axis < 4; ++axis) {
    // Each axis's block starts at 100, 200, 300 or 400: its word 0 gets a resolution, 3 a whole
    // factor from 1 to 4, 36 counts of 0 to 999999 and 37 counts of 0 to -999999.
    const int block = 100 * (axis + 1);
    words[block] = movaris::sim::float_bits(kResolutions[(axis + seed) % 4]);
    words[block + 3] = movaris::sim::float_bits(static_cast<float>(1 + random() % 4));
    words[block + 36] = static_cast<std::uint32_t>(static_cast<std::int32_t>(random() % 1000000));
    words[block + 37] = static_cast<std::uint32_t>(-static_cast<std::int32_t>(random() % 1000000));
  }
}

// Backs up one scramble, overwrites it with another, imports the file and expects every parameter
// outside kImportSkips back, the working words stored to flash and the parameters applied once.
TEST_F(MaintenanceOnSimulator, ImportOfABackupRestoresEveryImportedParameter) {
  sim().with_model([](Model& m) { scramble(m.parameters.working(), 1); });
  const ParameterWords original = working();

  const auto file = dir / "MovarisPlus Param-1.ini";
  ParameterBackup backup(controller, clock);
  ASSERT_TRUE(backup.run(file).ok());
  EXPECT_EQ(frames("CMD_WRITE_PARAM"), 0u) << "a backup only reads";

  // A different seed, so any parameter the import missed shows a difference.
  sim().with_model([](Model& m) { scramble(m.parameters.working(), 2); });
  ParamImport import(controller, clock);
  const ImportOutcome outcome = import.run(file);
  ASSERT_TRUE(outcome.ok()) << import_notice(outcome).text;

  const ParameterWords restored = working();
  int compared = 0;
  for (unsigned n = 0; n < kParameterCount; ++n) {
    if (testing::kImportSkips.contains(n)) continue;
    ++compared;
    EXPECT_EQ(restored[n], original[n]) << "P" << n;
  }
  // Guards against a skip list that swallows most parameters.
  EXPECT_GT(compared, 1900);
  const ParameterWords stored = flash();
  EXPECT_EQ(stored, restored) << "stored to flash";
  // apply_count counts how often the controller applied parameters: once for the import.
  EXPECT_EQ(sim().with_model([](Model& m) { return m.host.apply_count; }), 1);
}

TEST_F(MaintenanceOnSimulator, BackupHeaderComesFromTheController) {
  // Sets the monitor words and parameters the header lines are checked against.
  sim().with_model([](Model& m) {
    m.monitor[0][2] = 0xFFFFFFF9;  // -7
    m.monitor[0][5] = 10;
    m.parameters.working()[1900] = 1;
    m.parameters.working()[1901] = 2;
  });
  const auto file = dir / "backup.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(file).ok());
  const std::string bytes = testing::read_bytes(file);
  const auto identity = sim().with_model([](Model& m) { return m.identity; });
  // The firmware line is built from the identity the simulator reports, ended by CRLF as in the
  // file.
  const std::string firmware =
      join(";Controller Firmware:Com:", std::to_string(identity.comm_firmware),
           " FPGA:", std::to_string(identity.fpga_version), " MDSP:", std::to_string(identity.mdsp_version), "\r\n");
  EXPECT_NE(bytes.find(firmware), std::string::npos) << bytes.substr(0, 200);
  EXPECT_NE(bytes.find(";Hardware function config:.1.0"), std::string::npos);
  const std::size_t serial = bytes.find(";CPU SN:7,");
  ASSERT_NE(serial, std::string::npos);
  // The serial line ends in the 10 set in monitor[0][5].
  EXPECT_EQ(bytes.substr(bytes.find("\r\n", serial) - 3, 3), ",10");
}

TEST_F(MaintenanceOnSimulator, LinkProbeFollowsTheConnection) {
  EXPECT_TRUE(link_is_working(controller));
  // After movaris_close the probe reports no link, and a backup fails its reads without creating
  // the file.
  movaris_close();
  EXPECT_FALSE(link_is_working(controller));
  const auto file = dir / "backup.ini";
  EXPECT_EQ(ParameterBackup(controller, clock).run(file).status, BackupOutcome::Status::reads_failed);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MaintenanceOnSimulator, FailingWriteDuringImportLeavesNoFlashStore) {
  const auto file = dir / "backup.ini";
  // The backup is taken first; the scramble afterwards makes the file's values differ from the
  // controller's.
  ASSERT_TRUE(ParameterBackup(controller, clock).run(file).ok());
  sim().with_model([](Model& m) { scramble(m.parameters.working(), 3); });
  const ParameterWords flash_before = flash();

  // The next two parameter writes are answered STATUS_BAD_ARGUMENT.
  sim().inject(Fault::status_byte(CMD_WRITE_PARAM, movaris::sim::STATUS_BAD_ARGUMENT).times(2));
  const ImportOutcome outcome = ParamImport(controller, clock).run(file);
  // Both failures are counted, and after any failure neither store nor apply is sent, so flash
  // keeps its words.
  EXPECT_EQ(outcome.status, ImportStatus::write_failed);
  EXPECT_EQ(outcome.failed_writes, 2);
  EXPECT_EQ(frames("CMD_STORE_FLASH"), 0u);
  EXPECT_EQ(frames("CMD_APPLY_PARAMS"), 0u);
  EXPECT_EQ(flash(), flash_before);
}

TEST_F(MaintenanceOnSimulator, BadFilesWriteNothing) {
  // Seeded noise: the same 50000 bytes on every run.
  std::mt19937 random(5);
  std::string garbage(50000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  const auto good = dir / "good.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(good).ok());
  const std::string backup_bytes = testing::read_bytes(good);
  std::string huge = backup_bytes;
  // A 20-digit number no parameter word holds; the three characters replaced are "P7=" itself.
  huge.replace(huge.find("P7="), 3, "P7=99999999999999999999");
  // A valid header followed by 203-byte comment lines until the text reaches 10 MiB (10485760
  // bytes).
  std::string ten_megabytes = ";MovarisP Backup V1.1\r\n";
  while (ten_megabytes.size() < 10 * 1024 * 1024) ten_megabytes += join(";", std::string(200, 'x'), "\r\n");

  struct Case {
    const char* name;
    std::string bytes;
    ImportStatus status;
  };
  // Empty, truncated to a quarter and oversized files are file errors, noise is not a backup, and
  // a readable file with too big a number is refused by its line; each must be refused before a
  // single frame is sent.
  for (const Case& c :
       {Case{"empty", "", ImportStatus::file_error}, Case{"garbage", garbage, ImportStatus::not_a_backup},
        Case{"truncated", backup_bytes.substr(0, backup_bytes.size() / 4), ImportStatus::file_error},
        Case{"huge number", huge, ImportStatus::line_refused},
        Case{"ten megabytes", ten_megabytes, ImportStatus::file_error}}) {
    // Cleared per case, so each journal shows only that case's frames.
    sim().clear_journal();
    // dir.write returns the path it wrote, handed straight to the import.
    const ImportOutcome outcome = ParamImport(controller, clock).run(dir.write("bad.ini", c.bytes));
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_TRUE(sim().journal().empty()) << c.name << ": nothing reaches the controller";
    const std::string text = import_notice(outcome).text;
    // The notice opens with the File error text exactly when the status is file_error.
    EXPECT_EQ(text.starts_with(lookup_text("Start Page", "File error")), c.status == ImportStatus::file_error)
        << c.name << ": only an incomplete file is called one: " << text;
  }
}

// ---- A backup edited by hand: what the import takes, and what it refuses.

// The parameter numbers of the CMD_WRITE_PARAM frames in the journal, in order.
std::vector<unsigned> written_numbers(const std::vector<movaris::sim::JournalEntry>& journal) {
  std::vector<unsigned> numbers;
  for (const auto& entry : journal)
    if (entry.name == "CMD_WRITE_PARAM") numbers.push_back(movaris::protocol::get_u16_be(entry.payload.data()));
  return numbers;
}

// The backup with the line of parameter n replaced (the line end kept).
std::string with_line(std::string bytes, unsigned n, std::string_view line) {
  // Searching for "\nP<n>=" matches a whole line start: P8 finds neither P18= nor P80=.
  const std::string start = join("\nP", std::to_string(n), "=");
  const auto at = bytes.find(start);
  EXPECT_NE(at, std::string::npos) << start;
  // Replaces from just after the \n up to the \r, so the CRLF stays.
  return bytes.replace(at + 1, bytes.find('\r', at + 1) - at - 1, line);
}

// The backup with lines put in right after its header.
std::string with_added(std::string bytes, std::string_view lines) {
  // 21 is the length of ";Parameter config: \r\n", so the lines go right after it.
  return bytes.insert(bytes.find(";Parameter config: \r\n") + 21, lines);
}

std::string without_end(std::string bytes) {
  EXPECT_TRUE(bytes.ends_with(";End"));
  // Drops the four characters of the final ";End", leaving the CRLF before it.
  bytes.resize(bytes.size() - 4);
  return bytes;
}

// An edit of the backup text and what the import must make of it.
struct EditCase {
  const char* name;
  std::function<std::string(std::string)> edit;
  // What P8 (an integer) and P33 (a float) hold afterwards; nothing: the file
  // is refused.
  std::optional<std::pair<std::int32_t, float>> held;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditedBackup : public MaintenanceOnSimulator, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditedBackup, ImportsAndStoresOrWritesNothing) {
  // The cases rely on P8 being an integer and P33 a float.
  ASSERT_TRUE(param_is_integer(8u));
  ASSERT_FALSE(param_is_integer(33u));
  sim().with_model([](Model& m) {
    scramble(m.parameters.working(), 4);
    m.parameters.working()[8] = 77;
    m.parameters.working()[33] = movaris::sim::float_bits(0.25f);
  });
  const auto file = dir / "backup.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(file).ok());
  const std::string backup = testing::read_bytes(file);

  // The unedited file, for the writes an import sends.
  sim().clear_journal();
  // This import also puts P8 and P33 back to 77 and 0.25.
  ASSERT_TRUE(ParamImport(controller, clock).run(file).ok());
  const std::vector<unsigned> unedited_writes = written_numbers(sim().journal());
  ASSERT_GT(unedited_writes.size(), 1900u);

  // Values no case expects, so an import that did not write them is seen.
  sim().with_model([](Model& m) {
    m.parameters.working()[8] = 1234;
    m.parameters.working()[33] = movaris::sim::float_bits(-1.0f);
  });
  const ParameterWords flash_before = flash();
  sim().clear_journal();
  const ImportOutcome outcome = ParamImport(controller, clock).run(dir.write("edited.ini", GetParam().edit(backup)));
  const auto journal = sim().journal();
  if (const auto& held = GetParam().held) {
    ASSERT_TRUE(outcome.ok()) << import_notice(outcome).text;
    // Accepted edits change values, but not which parameters get written nor their order.
    EXPECT_EQ(written_numbers(journal), unedited_writes) << "the edited lines add no write of their own";
    EXPECT_EQ(static_cast<std::int32_t>(working()[8]), held->first);
    EXPECT_EQ(working()[33], movaris::sim::float_bits(held->second));
    EXPECT_EQ(flash(), working()) << "stored to flash";
  } else {
    // A refused line stops everything: no frame, P8 still 1234, flash untouched, and the notice
    // under the import caption of the Chinese texts.
    EXPECT_EQ(outcome.status, ImportStatus::line_refused) << import_notice(outcome).text;
    EXPECT_TRUE(journal.empty()) << "nothing reaches the controller";
    EXPECT_EQ(working()[8], 1234u);
    EXPECT_EQ(flash(), flash_before);
    EXPECT_EQ(import_notice(outcome).caption, "参数导入");
  }
}

// The edits the cases use: unchanged, or the line of P8 or of P33 replaced.
std::string unedited(std::string b) { return b; }
std::string p8(std::string b, std::string_view line) { return with_line(std::move(b), 8, line); }
std::string p33(std::string b, std::string_view line) { return with_line(std::move(b), 33, line); }

// Integer values take their leading whole number, cut toward zero (-5.9 gives -5), past blanks, a
// plus sign or text after it; floats are read as C reads them, so 1e1x gives 10. Unknown lines
// (numbers 2000 and up, negative, non-digit, no '=') and a missing ;End are passed over. A value
// with no number at all, even only a sign or ".e5", refuses the file.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditedBackup,
    ::testing::Values(
        EditCase{"Unedited", unedited, std::pair{77, 0.25f}},
        EditCase{"IntegerWithDecimals", [](std::string b) { return p8(b, "P8=5.0"); }, std::pair{5, 0.25f}},
        EditCase{"IntegerWithFraction", [](std::string b) { return p8(b, "P8=-5.9"); }, std::pair{-5, 0.25f}},
        EditCase{"IntegerWithLetters", [](std::string b) { return p8(b, "P8=5abc"); }, std::pair{5, 0.25f}},
        EditCase{"IntegerWithTabAndText", [](std::string b) { return p8(b, "P8=5\tdescription"); },
                 std::pair{5, 0.25f}},
        EditCase{"BlanksAndSign", [](std::string b) { return p8(b, "P 8 =  +5 ;x"); }, std::pair{5, 0.25f}},
        EditCase{"FloatWithText", [](std::string b) { return p33(b, "p33=2.5abc"); }, std::pair{77, 2.5f}},
        EditCase{"FloatAsCReadsIt", [](std::string b) { return p33(b, "P33= 1e1x"); }, std::pair{77, 10.0f}},
        EditCase{"Number2000AndBeyond", [](std::string b) { return with_added(b, "P2000=5\r\nP65536=5\r\n"); },
                 std::pair{77, 0.25f}},
        EditCase{"NegativeNumber", [](std::string b) { return with_added(b, "P-1=5\r\n"); }, std::pair{77, 0.25f}},
        EditCase{"NoEquals", [](std::string b) { return with_added(b, "P12\r\nP8\r\n"); }, std::pair{77, 0.25f}},
        EditCase{"NumberNotDigits", [](std::string b) { return with_added(b, "Pabc=5\r\n"); }, std::pair{77, 0.25f}},
        EditCase{"SkippedNumberWithText", [](std::string b) { return with_added(b, "P6=oops\r\n"); },
                 std::pair{77, 0.25f}},
        EditCase{"NoEnd", without_end, std::pair{77, 0.25f}},
        EditCase{"AllOfThem",
                 [](std::string b) { return without_end(with_added(p8(b, "P8=5.0"), "P2000=5\r\nP12\r\n")); },
                 std::pair{5, 0.25f}},
        EditCase{"IntegerWithNoNumber", [](std::string b) { return p8(b, "P8=abc"); }, std::nullopt},
        EditCase{"IntegerEmpty", [](std::string b) { return p8(b, "P8="); }, std::nullopt},
        EditCase{"IntegerOnlyDescription", [](std::string b) { return p8(b, "P8=\t;x"); }, std::nullopt},
        EditCase{"IntegerOnlySign", [](std::string b) { return p8(b, "P8=-"); }, std::nullopt},
        EditCase{"FloatWithNoNumber", [](std::string b) { return p33(b, "P33=.e5"); }, std::nullopt},
        EditCase{"NoEndAndNoNumber", [](std::string b) { return without_end(p8(b, "P8=x5")); }, std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MaintenanceOnSimulator, FactoryDefaultsAreStoredAndLoadedAtRestart) {
  // Defaults go to flash with P98 holding the simulator's kFactoryDefaultsRequest, P116 and P316
  // at 50 and P25 stamped with the clock's date; a restart of the model then loads them.
  const DefaultsOutcome outcome = FactoryDefaults(controller, clock).run();
  ASSERT_TRUE(outcome.ok());
  const ParameterWords stored = flash();
  EXPECT_EQ(stored[98], movaris::sim::kFactoryDefaultsRequest);
  EXPECT_EQ(stored[116], 50u);
  EXPECT_EQ(stored[316], 50u);
  EXPECT_EQ(stored[25], 20240304u);
  EXPECT_TRUE(sim().with_model([](Model& m) {
    m.restart();
    return m.boot.defaults_loaded_at_last_restart;
  }));
}

TEST_F(MaintenanceOnSimulator, FactoryDefaultsReportAFailedStore) {
  sim().inject(Fault::status_byte(CMD_STORE_FLASH, movaris::sim::STATUS_REFUSED));
  // The refused store's status becomes the outcome's result.
  const DefaultsOutcome outcome = FactoryDefaults(controller, clock).run();
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.result(), movaris::sim::STATUS_REFUSED);
}

std::vector<std::uint8_t> firmware_image(std::size_t length) {
  // Seed 9, so a shorter image is the start of a longer one and every run gets the same bytes.
  std::vector<std::uint8_t> image(length);
  std::mt19937 random(9);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

TEST_F(MaintenanceOnSimulator, FirmwareUpdateLeavesTheImageAndTheNewVersion) {
  sim().with_model([](Model& m) { m.firmware.next_mdsp_version = 20250101; });
  const auto image = firmware_image(1000);
  FirmwareUpdate update(controller, clock);
  std::optional<UpdateOutcome> finished;
  // start hands the outcome to the callback; after wait returns, finished must be set.
  update.start(image, [&](const UpdateOutcome& outcome) { finished = outcome; });
  update.wait();
  ASSERT_TRUE(finished);
  ASSERT_EQ(finished->result, UpdateResult::completed) << finished->log;
  EXPECT_EQ(finished->new_version, 20250101u);
  EXPECT_EQ(finished->log, "更新完毕! MDSP版本:20250101\r\n请重启软件.");
  sim().with_model([&](Model& m) {
    EXPECT_EQ(m.firmware.image, image);
    EXPECT_EQ(m.identity.mdsp_version, 20250101u);
    EXPECT_EQ(m.firmware.updates_completed, 1);
    EXPECT_FALSE(m.firmware.update_mode);
    // Flash P99 is 0, not the kUpdateRequest a broken update can leave, as the fault cases check.
    EXPECT_EQ(m.parameters.flash()[99], 0u);
  });
}

// The library with one extra: a fault armed when the update reconnects for
// the second time, so only the final restart fails.
class ArmOnSecondInitial : public Controller {
 public:
  ArmOnSecondInitial(Controller& inner, std::function<void()> arm) : inner_(inner), arm_(std::move(arm)) {}
  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    return inner_.super_command(code, in_len, out_len, in, out);
  }
  // Counts only calls made through this wrapper; on the second one arm_ runs before the call is
  // forwarded.
  int initial() override {
    if (++initials_ == 2) arm_();
    return inner_.initial();
  }
  // Every other call passes straight to the library.
  int get_count_status(int* word) override { return inner_.get_count_status(word); }
  int get_firmware(char* text) override { return inner_.get_firmware(text); }

 private:
  Controller& inner_;
  std::function<void()> arm_;
  int initials_ = 0;
};

// The fault set before the update, whether to arm an identity drop at the final restart instead,
// and the expected result, end of log, whether flash P99 still holds kUpdateRequest, and the count
// of completed updates.
struct UpdateFault {
  const char* name;
  std::function<void(movaris::sim::Server&)> before;
  bool arm_at_final_restart;
  UpdateResult result;
  const char* log_end;
  bool left_in_update_mode;
  int updates_completed;
};

class FirmwareUpdateFault : public MaintenanceOnSimulator, public ::testing::WithParamInterface<UpdateFault> {};

TEST_P(FirmwareUpdateFault, EndsWithItsErrorAndSucceedsWhenRunAgain) {
  GetParam().before(sim());
  auto& server = sim();
  // On its second reconnection every identity read is dropped.
  ArmOnSecondInitial faulty(controller, [&] { server.inject(Fault::drop(CMD_READ_IDENTITY).always()); });
  FirmwareUpdate update(GetParam().arm_at_final_restart ? static_cast<Controller&>(faulty) : controller, clock);
  const auto image = firmware_image(300);
  const UpdateOutcome outcome = update.run(image);
  EXPECT_EQ(outcome.result, GetParam().result) << outcome.log;
  EXPECT_TRUE(outcome.log.ends_with(GetParam().log_end)) << outcome.log;
  // Faults are cleared so the rerun meets a working controller, in whatever state the failed
  // update left it.
  sim().clear_faults();
  sim().with_model([&](Model& m) {
    EXPECT_EQ(m.firmware.updates_completed, GetParam().updates_completed);
    EXPECT_EQ(m.parameters.flash()[99] == movaris::sim::kUpdateRequest, GetParam().left_in_update_mode);
  });

  // At once, without starting anything anew.
  const UpdateOutcome again = FirmwareUpdate(controller, clock).run(image);
  EXPECT_TRUE(again.ok()) << again.log;
  sim().with_model([&](Model& m) {
    EXPECT_EQ(m.firmware.updates_completed, GetParam().updates_completed + 1);
    EXPECT_EQ(m.firmware.image, image);
    EXPECT_FALSE(m.firmware.update_mode);
  });
}

// Each case stops at one step with its own Err number: update setting 1, restart 2, erase 3, block
// writes 5, final reconnection 4. Only the last has finished on the controller, so its count is 1
// and update mode is left.
INSTANTIATE_TEST_SUITE_P(
    Exits, FirmwareUpdateFault,
    ::testing::Values(
        UpdateFault{"UpdateSettingRefused",
                    [](auto& s) { s.inject(Fault::status_byte(CMD_UPDATE_SETTING, movaris::sim::STATUS_REFUSED)); },
                    false, UpdateResult::update_setting_failed, "Err 1\r\n", true, 0},
        UpdateFault{"NoRestart", [](auto& s) { s.inject(Fault::drop(CMD_READ_IDENTITY).always()); }, false,
                    UpdateResult::no_restart, "Err 2!", true, 0},
        UpdateFault{"EraseRefused",
                    [](auto& s) { s.inject(Fault::status_byte(CMD_FLASH_ERASE, movaris::sim::STATUS_REFUSED)); }, false,
                    UpdateResult::erase_refused, "Err 3\r\n", true, 0},
        UpdateFault{
            "BlockKeepsFailing",
            [](auto& s) { s.inject(Fault::status_byte(CMD_FLASH_WRITE_BLOCK, movaris::sim::STATUS_REFUSED).always()); },
            false, UpdateResult::block_failed, "Err 5\r\n", true, 0},
        UpdateFault{"NoReconnect", [](auto&) {}, true, UpdateResult::no_reconnect, "重启超时，Err 4", false, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Backup -> import -> backup on controllers whose values the file's
// formats reach only at their edges.

using Words = ParameterWords;

// The bit patterns of a positive and a negative quiet NaN.
constexpr std::uint32_t kQuietNan = 0x7FC00000;
constexpr std::uint32_t kNegativeQuietNan = 0xFFC00000;

// The raw words a parameter holds for a float or an int32.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

struct RoundTripCase {
  const char* name;
  // Changes made to the simulator's own parameter words before the first backup.
  std::function<void(Words&)> controller;
  // A soft limit of a resolution-0 axis is a zero in the file, whose sign is
  // all that is left of the counts; the import writes 0 counts, so the next
  // file shows 0.000000 for a -0.000000. From then on the files repeat.
  std::vector<std::string> zero_signs_lost = {};
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public MaintenanceOnSimulator, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, SecondBackupIsByteIdenticalAndTheImportStores) {
  sim().with_model([](Model& m) {
    auto& words = m.parameters.working();
    GetParam().controller(words);
    // The import's store stamps the clock's date and time.
    words[25] = 20240304;
    words[26] = 0;
  });
  // Backup, then import it into a controller where every number the import
  // writes holds something else, and back up again.
  auto round = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    // XOR with 0x5A5A5A5A changes every bit pattern, zeros and NaNs included, so each value
    // afterwards must come from the file.
    sim().with_model([](Model& m) {
      for (unsigned n = 0; n < kParameterCount; ++n)
        if (!testing::kImportSkips.contains(n)) m.parameters.working()[n] ^= 0x5A5A5A5A;
    });
    const ImportOutcome outcome = ParamImport(controller, clock).run(from);
    EXPECT_TRUE(outcome.ok()) << import_notice(outcome).text;
    EXPECT_EQ(flash(), working()) << "stored to flash";
    EXPECT_TRUE(ParameterBackup(controller, clock).run(to).ok());
  };
  const auto first = dir / "first.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(first).ok());
  const auto second = dir / "second.ini";
  round(first, second);

  std::string expected = testing::read_bytes(first);
  // Drops the minus of each listed -0.000000; line.size() + 1 steps past "P437=".
  for (const std::string& line : GetParam().zero_signs_lost) {
    const auto at = expected.find(join(line, "=-0.000000\t"));
    ASSERT_NE(at, std::string::npos) << line;
    expected.erase(at + line.size() + 1, 1);
  }
  const std::string got = testing::read_bytes(second);
  std::size_t at = 0;
  while (at < std::min(expected.size(), got.size()) && expected[at] == got[at]) ++at;
  EXPECT_TRUE(got == expected) << "first difference at byte " << at << ": " << got.substr(got.rfind('\n', at) + 1, 20);
  // Where a sign was lost, one more round must reproduce the second file exactly.
  if (!GetParam().zero_signs_lost.empty()) {
    const auto third = dir / "third.ini";
    round(second, third);
    EXPECT_TRUE(testing::read_bytes(third) == got) << "from the second file on the files repeat";
  }
}

INSTANTIATE_TEST_SUITE_P(Controllers, RoundTrip,
                         ::testing::Values(RoundTripCase{"Factory", [](Words&) {}},
                                           RoundTripCase{"UnusedUAxis",
                                                         [](Words& w) {
                                                           // Resolution 0 and factor 1 with zero limits on the
                                                           // block at 400.
                                                           w[400] = bits(0.0f);
                                                           w[403] = bits(1.0f);
                                                           w[436] = 0;
                                                           w[437] = 0;
                                                         }},
                                           RoundTripCase{"UnusedUAxisWithOpenLimits",
                                                         [](Words& w) {
                                                           w[400] = bits(0.0f);
                                                           w[403] = bits(1.0f);
                                                           // Open limits of ±2e9 counts at resolution 0 become
                                                           // zeros in the file; only P437's keeps a sign to
                                                           // lose.
                                                           w[436] = word(2000000000);
                                                           w[437] = word(-2000000000);
                                                         },
                                                         {"P437"}},
                                           RoundTripCase{"NotANumberAndInfinity",
                                                         [](Words& w) {
                                                           w[33] = kQuietNan;
                                                           w[52] = kNegativeQuietNan;
                                                           w[80] =
                                                               0x7F800001;  // signalling: written back as a quiet NaN
                                                           w[1800] = 0xFFC12345;
                                                           w[104] = bits(std::numeric_limits<float>::infinity());
                                                           w[204] = bits(-std::numeric_limits<float>::infinity());
                                                           w[103] = kNegativeQuietNan;
                                                           w[203] = bits(std::numeric_limits<float>::infinity());
                                                           w[136] = word(-5);
                                                         }},
                                           RoundTripCase{"ResolutionNotFinite",
                                                         [](Words& w) {
                                                           w[200] = bits(std::numeric_limits<float>::infinity());
                                                           w[236] = 0;  // 0 x inf: NaN
                                                           w[237] = word(-5);
                                                           w[300] = kQuietNan;
                                                         }},
                                           RoundTripCase{"NegativeZero",
                                                         [](Words& w) {
                                                           w[33] = bits(-0.0f);
                                                           w[106] = bits(-0.0f);
                                                           w[103] = bits(-0.0f);
                                                           w[136] = 0;
                                                           w[1804] = bits(-0.0f);
                                                         }},
                                           RoundTripCase{"Extremes",
                                                         [](Words& w) {
                                                           // The largest and the smallest normal and denormal
                                                           // floats, the int32 ends and their neighbours, and
                                                           // limits of ±2e9 counts under the largest float
                                                           // resolution.
                                                           constexpr float kMax = std::numeric_limits<float>::max();
                                                           constexpr float kTiny =
                                                               std::numeric_limits<float>::denorm_min();
                                                           w[104] = bits(kMax);
                                                           w[204] = bits(-kMax);
                                                           w[106] = bits(std::numeric_limits<float>::min());
                                                           w[206] = bits(kTiny);
                                                           w[306] = bits(-kTiny);
                                                           w[7] = word(std::numeric_limits<std::int32_t>::max());
                                                           w[8] = word(std::numeric_limits<std::int32_t>::min());
                                                           w[136] = word(std::numeric_limits<std::int32_t>::max());
                                                           w[137] = word(std::numeric_limits<std::int32_t>::min());
                                                           w[236] = word(std::numeric_limits<std::int32_t>::max() - 1);
                                                           w[237] = word(std::numeric_limits<std::int32_t>::min() + 1);
                                                           w[103] = bits(kMax);
                                                           w[303] = bits(kTiny);
                                                           w[400] = bits(kMax);
                                                           w[436] = word(2000000000);
                                                           w[437] = word(-2000000000);
                                                         }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Faults on the way.

// How many CMD_READ_PARAM frames asked for P<n>.
std::size_t reads_of(const std::vector<movaris::sim::JournalEntry>& journal, int n) {
  return static_cast<std::size_t>(std::count_if(journal.begin(), journal.end(), [n](const auto& entry) {
    // Only two-byte payloads count, the number big-endian.
    return entry.name == "CMD_READ_PARAM" && entry.payload.size() == 2 &&
           entry.payload[0] * 256 + entry.payload[1] == n;
  }));
}

TEST_F(MaintenanceOnSimulator, ARefusedReadIsReadOnceMoreThenTheEngineerDecides) {
  // P1900 is made unknown, so its reads are refused with STATUS_BAD_ARGUMENT.
  sim().with_model([](Model& m) { m.parameters.unknown = {1900}; });
  sim().clear_journal();
  const auto file = dir / "backup.ini";
  std::vector<std::vector<FailedRead>> asked;
  // Builds the callback the backup calls once its reads have failed; it records the failed reads
  // shown and answers yes or no.
  auto answer = [&](bool yes) {
    return [&asked, yes](const BackupOutcome& outcome) {
      asked.push_back(outcome.failed_reads);
      return yes;
    };
  };

  // No: the backup ends as reads_failed and leaves no file.
  BackupOutcome outcome = ParameterBackup(controller, clock).run(file, answer(false));
  EXPECT_EQ(outcome.status, BackupOutcome::Status::reads_failed);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<FailedRead>{{"P1900", movaris::sim::STATUS_BAD_ARGUMENT}}));
  EXPECT_FALSE(std::filesystem::exists(file)) << "No writes nothing";
  const auto journal = sim().journal();
  EXPECT_EQ(reads_of(journal, 1900), 2u + 1u) << "for line 4 and its own entry, then once more";
  EXPECT_EQ(reads_of(journal, 1999), 1u) << "the backup goes on after the refused read";
  const Notice question = backup_reads_failed_question(outcome);
  EXPECT_EQ(question.caption, "参数备份");
  EXPECT_EQ(question.icon, NoticeIcon::question);
  // The question names each failed read with its status, shown as rtn=228.
  EXPECT_NE(question.text.find("\r\n读取 P1900 失败（rtn=228）\r\n"), std::string::npos) << question.text;

  // Yes writes the file anyway, with a comment line in place of P1900's entry and the usual ;End.
  outcome = ParameterBackup(controller, clock).run(file, answer(true));
  ASSERT_TRUE(outcome.ok());
  const std::string bytes = testing::read_bytes(file);
  EXPECT_NE(bytes.find(";Hardware function config:.0.1.0.1"), std::string::npos)
      << "the header's P1900 not read, the others as the controller holds them";
  EXPECT_NE(bytes.find("\r\n;P1900 could not be read (rtn=228)\t;"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\r\n;End"));
}

// A backup answered Yes after refused reads imports again: every parameter
// it holds goes back, the ones that could not be read are not written.
TEST_F(MaintenanceOnSimulator, ABackupWithUnreadParametersImportsWithoutThem) {
  sim().with_model([](Model& m) {
    scramble(m.parameters.working(), 1);
    // P500 holds 1234, yet both 500 and 1905 cannot be read while the backup runs.
    m.parameters.working()[500] = 1234;
    m.parameters.unreadable = {500, 1905};
  });
  const ParameterWords original = working();
  const auto file = dir / "backup.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(file, [](const BackupOutcome&) { return true; }).ok());

  sim().with_model([](Model& m) {
    // Other values on the controller, and both readable again, so any write to them would show in
    // the journal and the words.
    scramble(m.parameters.working(), 2);
    m.parameters.working()[500] = 77;
    m.parameters.working()[1905] = 78;
    m.parameters.unreadable.clear();
  });
  sim().clear_journal();
  const ImportOutcome outcome = ParamImport(controller, clock).run(file);
  ASSERT_TRUE(outcome.ok()) << import_notice(outcome).text;
  for (const auto& entry : sim().journal()) {
    if (entry.name != "CMD_WRITE_PARAM") continue;
    // The number is the payload's first two bytes, big-endian.
    const int n = entry.payload[0] * 256 + entry.payload[1];
    EXPECT_NE(n, 500);
    EXPECT_NE(n, 1905);
  }
  const ParameterWords restored = working();
  EXPECT_EQ(restored[500], 77u) << "left as the controller holds it";
  EXPECT_EQ(restored[1905], 78u);
  for (unsigned n = 0; n < kParameterCount; ++n) {
    if (testing::kImportSkips.contains(n) || n == 500 || n == 1905) continue;
    EXPECT_EQ(restored[n], original[n]) << "P" << n;
  }
}

TEST_F(MaintenanceOnSimulator, AReadThatSucceedsTheSecondTimeAsksNothing) {
  // The first parameter read of a backup is P1900.
  sim().clear_journal();
  // Only the first read is refused; its retry succeeds.
  sim().inject(Fault::status_byte(movaris::protocol::CMD_READ_PARAM, movaris::sim::STATUS_BAD_ARGUMENT).once());
  const auto file = dir / "backup.ini";
  bool asked = false;
  const BackupOutcome outcome = ParameterBackup(controller, clock).run(file, [&](const BackupOutcome&) {
    asked = true;
    return false;
  });
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(asked);
  // Two reads of P1900: the header's refused one and its own entry's, which succeeded.
  EXPECT_EQ(reads_of(sim().journal(), 1900), 2u) << "its own entry's read succeeded: nothing to read again";
  EXPECT_NE(testing::read_bytes(file).find(";Hardware function config:.1.1.0.1"), std::string::npos);
}

TEST_F(MaintenanceOnSimulator, EveryDefaultWriteIsSentAndTheFailedOneNamed) {
  // P216 is unknown, so its default write is refused.
  sim().with_model([](Model& m) { m.parameters.unknown = {216}; });
  const DefaultsOutcome outcome = FactoryDefaults(controller, clock).run();
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failed_writes,
            (std::vector<DefaultsOutcome::FailedWrite>{{216, movaris::sim::STATUS_BAD_ARGUMENT}}));
  EXPECT_EQ(frames("CMD_WRITE_PARAM"), 4u + 2u) << "every write, then the date stamp";
  // The store is still sent once after the failed write, so the other defaults reach flash.
  EXPECT_EQ(frames("CMD_STORE_FLASH"), 1u);
  const ParameterWords stored = flash();
  EXPECT_EQ(stored[98], movaris::sim::kFactoryDefaultsRequest);
  EXPECT_EQ(stored[116], 50u);
  EXPECT_EQ(stored[316], 50u);
  const Notice notice = defaults_notice(outcome, "Title");
  EXPECT_EQ(notice, (Notice{"与控制器通讯失败。\r\n写入 P216 失败（rtn=228）\r\n其余参数已保存到闪存。", "Title",
                            NoticeIcon::error}));
}

// In virtual time. The controller boots at once after a restart: the update's
// waits are the only thing that moves its clock, and the restart's silence
// would outlast the reconnection's frames.
class EraseTime : public MaintenanceOnSimulator, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  movaris::sim::ServerOptions server_options() const override {
    // Only the boot time of the base's options changes.
    auto options = MaintenanceOnSimulator::server_options();
    options.boot_time = std::chrono::milliseconds(0);
    return options;
  }
};

TEST_P(EraseTime, IsWaitedForUpToTenMinutes) {
  // The update's waits move the simulator's own clock, so long erases pass at once and the
  // journal's times are virtual.
  testing::SimulatorClock virtual_clock(sim().clock());
  sim().with_model([](Model& m) { m.firmware.erase_time_ms = GetParam(); });
  const auto image = firmware_image(300);
  const UpdateOutcome outcome = FirmwareUpdate(controller, virtual_clock).run(image);
  const auto journal = sim().journal();
  const auto erase =
      std::find_if(journal.begin(), journal.end(), [](const auto& e) { return e.name == "CMD_FLASH_ERASE"; });
  ASSERT_NE(erase, journal.end());
  const auto first_block =
      std::find_if(erase, journal.end(), [](const auto& e) { return e.name == "CMD_FLASH_WRITE_BLOCK"; });
  // A reported erase time up to kEraseTimeLimitMs is waited for in full plus 500 ms before the
  // first block; beyond it the update stops at the erase.
  if (GetParam() <= kEraseTimeLimitMs) {
    ASSERT_EQ(outcome.result, UpdateResult::completed) << outcome.log;
    ASSERT_NE(first_block, journal.end());
    EXPECT_GE(first_block->time - erase->time, std::chrono::milliseconds(GetParam()) + std::chrono::milliseconds(500));
    EXPECT_EQ(sim().with_model([](Model& m) { return m.firmware.image; }), image);
  } else {
    EXPECT_EQ(outcome.result, UpdateResult::erase_refused) << outcome.log;
    EXPECT_TRUE(outcome.log.ends_with("重启成功...\r\n闪存擦除失败....更新中止, Err 3\r\n")) << outcome.log;
    // The erase frame must be the journal's last.
    EXPECT_EQ(std::next(erase), journal.end()) << "nothing sent after the erase";
  }
}

// 90000 ms, the limit itself, one past it, and the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(Reported, EraseTime,
                         ::testing::Values(90000u, kEraseTimeLimitMs, kEraseTimeLimitMs + 1, 0xFFFFFFFFu));

// A language file, a way to make an unwritable target, and the expected text in that language.
struct FolderCase {
  const char* name;
  const char* language;
  std::function<std::filesystem::path(const TempDir&)> file;
  const char* text;  // %1: the chosen file
  bool needs_permissions = false;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class UnwritableFolder : public MaintenanceOnSimulator, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UnwritableFolder, NamesTheChosenFileAndTheReasonInTheUsersLanguage) {
  // root could still write into the read-only folder, so that case is skipped.
  if (GetParam().needs_permissions && geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  use_language(GetParam().language);
  const auto file = GetParam().file(dir);
  const BackupOutcome outcome = ParameterBackup(controller, clock).run(file);
  EXPECT_EQ(outcome.status, BackupOutcome::Status::file_failed);
  // The chosen path fills %1; the caption is expected as 参数备份 in both languages.
  EXPECT_EQ(backup_notice(outcome), (Notice{fill_in(GetParam().text, {file.string()}), "参数备份", NoticeIcon::error}));
}

std::filesystem::path in_missing_folder(const TempDir& dir) { return dir / "missing" / "backup.ini"; }
// dir.write makes a plain file, which the path then uses as a folder.
std::filesystem::path under_a_file(const TempDir& dir) { return dir.write("plain", "x") / "backup.ini"; }
std::filesystem::path in_read_only_folder(const TempDir& dir) {
  const auto folder = dir / "read-only";
  std::filesystem::create_directory(folder);
  // The owner may list and enter the folder but not create files in it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  return folder / "backup.ini";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableFolder,
    ::testing::Values(FolderCase{"MissingChinese", "Language.ini", in_missing_folder,
                                 "参数备份失败，文件无法写入：%1：文件或文件夹不存在"},
                      FolderCase{"MissingEnglish", "Language.en.ini", in_missing_folder,
                                 "Backup failed, the file cannot be written: %1: no such file or folder"},
                      FolderCase{"UnderAFileChinese", "Language.ini", under_a_file,
                                 "参数备份失败，文件无法写入：%1：路径中有一部分不是文件夹"},
                      FolderCase{"UnderAFileEnglish", "Language.en.ini", under_a_file,
                                 "Backup failed, the file cannot be written: %1: a part of the path is not a folder"},
                      FolderCase{"ReadOnlyChinese", "Language.ini", in_read_only_folder,
                                 "参数备份失败，文件无法写入：%1：没有权限", true},
                      FolderCase{"ReadOnlyEnglish", "Language.en.ini", in_read_only_folder,
                                 "Backup failed, the file cannot be written: %1: permission denied", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The controller goes away in the middle of the download.
struct UpdateOutage {
  const char* name;
  std::function<void(movaris::sim::Server&)> strike;
  std::function<void(movaris::sim::Server&)> bring_back;
};

class FirmwareUpdateOutage : public MaintenanceOnSimulator, public ::testing::WithParamInterface<UpdateOutage> {};

TEST_P(FirmwareUpdateOutage, IsToldAndTheSameUpdateSucceedsOnceTheControllerIsBack) {
  const auto image = firmware_image(56 * 40);
  FirmwareUpdate update(controller, clock);
  bool struck = false;
  // The outage strikes once, the first time the log reaches 25% of the download; struck keeps
  // later log lines from striking again.
  update.on_log([&](const std::string& log) {
    if (!struck && log.ends_with("下载固件：已完成 25%")) {
      struck = true;
      GetParam().strike(sim());
    }
  });
  const UpdateOutcome outcome = update.run(image);
  ASSERT_TRUE(struck);
  // Cut off mid-download, the update ends at the block writes with Err 5 and nothing completed.
  EXPECT_EQ(outcome.result, UpdateResult::block_failed) << outcome.log;
  EXPECT_TRUE(outcome.log.ends_with("Err 5\r\n")) << outcome.log;
  EXPECT_EQ(sim().with_model([](Model& m) { return m.firmware.updates_completed; }), 0);

  GetParam().bring_back(sim());
  // The same FirmwareUpdate object runs again with the same image and must complete.
  const UpdateOutcome again = update.run(image);
  ASSERT_TRUE(again.ok()) << again.log;
  EXPECT_EQ(again.new_version, 20230907u);
  EXPECT_NE(again.log.find("更新完毕!"), std::string::npos);
  sim().with_model([&](Model& m) {
    EXPECT_EQ(m.firmware.updates_completed, 1);
    EXPECT_EQ(m.firmware.image, image);
    EXPECT_EQ(m.parameters.flash()[99], 0u);
  });
}

// Silence cuts the link and restores it; PowerCycle turns the simulator off and on again.
INSTANTIATE_TEST_SUITE_P(
    Outages, FirmwareUpdateOutage,
    ::testing::Values(UpdateOutage{"Silence", [](auto& s) { s.cut_link(true); }, [](auto& s) { s.cut_link(false); }},
                      UpdateOutage{"PowerCycle", [](auto& s) { s.power_off(); }, [](auto& s) { s.power_on(); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tunewright
