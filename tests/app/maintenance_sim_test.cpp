// The maintenance sequences against the in-process simulator, through the
// real library over UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "movaris.h"
#include "movaris/sim/parameters.h"
#include "sim_fixture.h"
#include "skip_lists.h"
#include "temp_dir.h"
#include "test_clocks.h"
#include "tunewright/core.h"
#include "tunewright/text_join.h"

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

class MaintenanceOnSimulator : public movaris::testing::SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    ASSERT_EQ(movaris_initial(), 0);
  }
  void TearDown() override {
    movaris_close();
    SimulatorTest::TearDown();
  }

  ParameterWords working() {
    return sim().with_model([](Model& m) { return m.parameters.working(); });
  }
  ParameterWords flash() {
    return sim().with_model([](Model& m) { return m.parameters.flash(); });
  }
  std::size_t frames(std::string_view name) {
    const auto journal = sim().journal();
    return static_cast<std::size_t>(
        std::count_if(journal.begin(), journal.end(), [&](const auto& entry) { return entry.name == name; }));
  }

  Controller& controller = library_controller();
  // Waits pass twenty times faster than asked: the simulator's boot silence
  // after a restart (100 ms in tests) still lies inside the 4 s restart wait.
  testing::FastClock clock;
  TempDir dir;
};

// Values that survive the file's formats exactly: floats with at most six
// decimals, soft limits that fit a float, mapping factors that are whole.
void scramble(ParameterWords& words, unsigned seed) {
  std::mt19937 random(seed);
  for (unsigned n = 0; n < kParameterCount; ++n) {
    if (param_is_integer(n))
      words[n] = static_cast<std::uint32_t>(random());
    else
      words[n] = movaris::sim::float_bits(static_cast<float>(random() % 200000) / 64.0f);
  }
  constexpr float kResolutions[] = {0.0005f, 0.0001f, 0.001f, 0.00025f};
  for (int axis = 0; axis < 4; ++axis) {
    const int block = 100 * (axis + 1);
    words[block] = movaris::sim::float_bits(kResolutions[(axis + seed) % 4]);
    words[block + 3] = movaris::sim::float_bits(static_cast<float>(1 + random() % 4));
    words[block + 36] = static_cast<std::uint32_t>(static_cast<std::int32_t>(random() % 1000000));
    words[block + 37] = static_cast<std::uint32_t>(-static_cast<std::int32_t>(random() % 1000000));
  }
}

TEST_F(MaintenanceOnSimulator, ImportOfABackupRestoresEveryImportedParameter) {
  sim().with_model([](Model& m) { scramble(m.parameters.working(), 1); });
  const ParameterWords original = working();

  const auto file = dir / "MovarisPlus Param-1.ini";
  ParameterBackup backup(controller, clock);
  ASSERT_TRUE(backup.run(file).ok());
  EXPECT_EQ(frames("CMD_WRITE_PARAM"), 0u) << "a backup only reads";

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
  EXPECT_GT(compared, 1900);
  const ParameterWords stored = flash();
  EXPECT_EQ(stored, restored) << "stored to flash";
  EXPECT_EQ(sim().with_model([](Model& m) { return m.host.apply_count; }), 1);
}

TEST_F(MaintenanceOnSimulator, BackupHeaderComesFromTheController) {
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
  const std::string firmware =
      join(";Controller Firmware:Com:", std::to_string(identity.comm_firmware),
           " FPGA:", std::to_string(identity.fpga_version), " MDSP:", std::to_string(identity.mdsp_version), "\r\n");
  EXPECT_NE(bytes.find(firmware), std::string::npos) << bytes.substr(0, 200);
  EXPECT_NE(bytes.find(";Hardware function config:.1.0"), std::string::npos);
  const std::size_t serial = bytes.find(";CPU SN:7,");
  ASSERT_NE(serial, std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.find("\r\n", serial) - 3, 3), ",10");
}

TEST_F(MaintenanceOnSimulator, LinkProbeFollowsTheConnection) {
  EXPECT_TRUE(link_is_working(controller));
  movaris_close();
  EXPECT_FALSE(link_is_working(controller));
  const auto file = dir / "backup.ini";
  EXPECT_EQ(ParameterBackup(controller, clock).run(file).status, BackupOutcome::Status::read_failed);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MaintenanceOnSimulator, FailingWriteDuringImportLeavesNoFlashStore) {
  const auto file = dir / "backup.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(file).ok());
  sim().with_model([](Model& m) { scramble(m.parameters.working(), 3); });
  const ParameterWords flash_before = flash();

  sim().inject(Fault::status_byte(CMD_WRITE_PARAM, movaris::sim::STATUS_BAD_ARGUMENT).times(2));
  const ImportOutcome outcome = ParamImport(controller, clock).run(file);
  EXPECT_EQ(outcome.status, ImportStatus::write_failed);
  EXPECT_EQ(outcome.failed_writes, 2);
  EXPECT_EQ(frames("CMD_STORE_FLASH"), 0u);
  EXPECT_EQ(frames("CMD_APPLY_PARAMS"), 0u);
  EXPECT_EQ(flash(), flash_before);
}

TEST_F(MaintenanceOnSimulator, BadFilesWriteNothing) {
  std::mt19937 random(5);
  std::string garbage(50000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  const auto good = dir / "good.ini";
  ASSERT_TRUE(ParameterBackup(controller, clock).run(good).ok());
  const std::string backup_bytes = testing::read_bytes(good);
  std::string huge = backup_bytes;
  huge.replace(huge.find("P7="), 3, "P7=99999999999999999999");
  std::string ten_megabytes = ";MovarisP Backup V1.1\r\n";
  while (ten_megabytes.size() < 10 * 1024 * 1024) ten_megabytes += join(";", std::string(200, 'x'), "\r\n");

  struct Case {
    const char* name;
    std::string bytes;
    ImportStatus status;
  };
  for (const Case& c :
       {Case{"empty", "", ImportStatus::file_error}, Case{"garbage", garbage, ImportStatus::not_a_backup},
        Case{"truncated", backup_bytes.substr(0, backup_bytes.size() / 2), ImportStatus::file_error},
        Case{"cut before ;End", backup_bytes.substr(0, backup_bytes.size() - 4), ImportStatus::file_error},
        Case{"huge number", huge, ImportStatus::file_error},
        Case{"ten megabytes", ten_megabytes, ImportStatus::file_error}}) {
    sim().clear_journal();
    const ImportOutcome outcome = ParamImport(controller, clock).run(dir.write("bad.ini", c.bytes));
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_TRUE(sim().journal().empty()) << c.name << ": nothing reaches the controller";
    EXPECT_NE(import_notice(outcome).text, "") << c.name;
  }
}

TEST_F(MaintenanceOnSimulator, FactoryDefaultsAreStoredAndLoadedAtRestart) {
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
  const DefaultsOutcome outcome = FactoryDefaults(controller, clock).run();
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.result, movaris::sim::STATUS_REFUSED);
}

std::vector<std::uint8_t> firmware_image(std::size_t length) {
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
  int initial() override {
    if (++initials_ == 2) arm_();
    return inner_.initial();
  }
  int get_count_status(int* word) override { return inner_.get_count_status(word); }
  int get_firmware(char* text) override { return inner_.get_firmware(text); }

 private:
  Controller& inner_;
  std::function<void()> arm_;
  int initials_ = 0;
};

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

TEST_P(FirmwareUpdateFault, EndsWithItsErrorAndNeverSucceeds) {
  GetParam().before(sim());
  auto& server = sim();
  ArmOnSecondInitial faulty(controller, [&] { server.inject(Fault::drop(CMD_READ_IDENTITY).always()); });
  FirmwareUpdate update(GetParam().arm_at_final_restart ? static_cast<Controller&>(faulty) : controller, clock);
  const UpdateOutcome outcome = update.run(firmware_image(300));
  EXPECT_EQ(outcome.result, GetParam().result) << outcome.log;
  EXPECT_TRUE(outcome.log.ends_with(GetParam().log_end)) << outcome.log;
  sim().clear_faults();
  sim().with_model([&](Model& m) {
    EXPECT_EQ(m.firmware.updates_completed, GetParam().updates_completed);
    EXPECT_EQ(m.parameters.flash()[99] == movaris::sim::kUpdateRequest, GetParam().left_in_update_mode);
  });
}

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

}  // namespace
}  // namespace tunewright
