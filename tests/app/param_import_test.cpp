/*
 * Tests planning and running a parameter import from a backup file. plan_import reads the whole
 * file into ImportWrite entries, or refuses it with a status, line and detail and plans no writes.
 * It checks the header, the line count and each value, skips the numbers the import does not
 * write, and turns the axis mapping factor and soft limits from millimetres back through the axis
 * resolution. ParamImport sends those writes, then a code-31 call and a stamped flash store,
 * counting failed writes and reporting through import_notice. Round trips through
 * build_backup_text check that backing up, importing and backing up again reproduces the file.
 */
#include "tunewright/param_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "fake_controller.h"
#include "skip_lists.h"
#include "temp_dir.h"
#include "tunewright/backup_file.h"
#include "tunewright/param_dictionary.h"
#include "tunewright/text_join.h"

namespace tunewright {
namespace {

using testing::FakeClock;
using testing::FakeController;
using testing::kBackupSkips;
using testing::kImportSkips;
using testing::TempDir;

// A file the backup would write, with the given parameter lines after the
// header; padded with comment lines to lines_before_end counted lines.
std::string backup_like(const std::vector<std::string>& parameter_lines, int lines_before_end = 4006,
                        bool with_end = true) {
  // The header and the serial line count as the first two lines, followed by the parameter lines,
  // blank padding lines and the optional end marker.
  std::string text = ";MovarisP Backup V1.1\r\n;CPU SN:1,2,3,4\r\n";
  int lines = 2;
  for (const auto& line : parameter_lines) {
    text += line + "\r\n";
    ++lines;
  }
  // Blank CR LF lines pad the count to lines_before_end, and the default 4006 gives a full-size
  // file.
  for (; lines < lines_before_end; ++lines) text += "\r\n";
  if (with_end) text += ";End";
  return text;
}

// When the caller passes no vector, the writes go to a local scratch vector and are discarded.
ImportOutcome plan(std::string_view bytes, std::vector<ImportWrite>* writes = nullptr) {
  std::vector<ImportWrite> scratch;
  return plan_import(bytes, writes ? writes : &scratch);
}

// Random values in every parameter: integers, and floats of the form
// (random below range) / divisor.
void fill_at_random(FakeController& controller, unsigned seed, std::uint32_t range, float divisor) {
  // The fixed seed gives the same values on every run. Integer parameters take the raw 32-bit
  // draw, and floats take draw % range divided by divisor.
  std::mt19937 random(seed);
  for (int n = 0; n < 2000; ++n) {
    if (param_is_integer(n))
      controller.set_int(n, static_cast<std::int32_t>(random()));
    else
      controller.set_float(n, static_cast<float>(random() % range) / divisor);
  }
}

TEST(ImportPlan, BackupOfTheFakeControllerPlansItsOwnValues) {
  FakeController source;
  fill_at_random(source, 7, 100000, 64.0f);
  // Each axis gets a nonzero resolution in slot 0, a whole mapping factor in slot 3, and soft
  // limits in counts in slots 36 and 37, so converting to millimetres and back returns the same
  // values.
  for (int axis = 1; axis <= 4; ++axis) {
    source.set_float(axis * 100, axis == 2 ? 0.0001f : 0.0005f);
    source.set_float(axis * 100 + 3, static_cast<float>(axis));
    source.set_int(axis * 100 + 36, 4000000 / axis);
    source.set_int(axis * 100 + 37, -123457 * axis);
  }
  FakeClock clock;
  std::string text;
  ASSERT_TRUE(build_backup_text(source, clock, &text).ok());
  std::vector<ImportWrite> writes;
  const ImportOutcome outcome = plan(backup_file_bytes(text), &writes);
  ASSERT_TRUE(outcome.ok()) << outcome.detail << " line " << outcome.line;

  int floats = 0;
  for (const ImportWrite& write : writes) {
    SCOPED_TRACE(join("P", std::to_string(write.number)));
    EXPECT_FALSE(kImportSkips.contains(write.number));
    if (write.is_float) {
      ++floats;
      EXPECT_EQ(write.float_value, source.get_float(static_cast<int>(write.number)));
    } else if (param_is_integer(write.number) && write.number % 100 != 36 && write.number % 100 != 37) {
      EXPECT_EQ(write.int_value, source.get_int(static_cast<int>(write.number)));
    } else {
      EXPECT_EQ(write.int_value, source.get_int(static_cast<int>(write.number))) << "soft limit in counts";
    }
  }
  // Every number the backup writes as "-1" is one the import skips: 2000
  // numbers less the import's 65.
  EXPECT_TRUE(std::includes(kImportSkips.begin(), kImportSkips.end(), kBackupSkips.begin(), kBackupSkips.end()));
  // 65 of the 2000 numbers are skipped and every other number is written once.
  EXPECT_EQ(writes.size(), 2000u - 65u);
  EXPECT_GT(floats, 100);
}

TEST(ImportSkips, AreTheWrittenOutListAndEverythingFrom2000) {
  // import_skips must hold for every number from 2000 upward and, below that, for exactly the
  // listed numbers.
  for (unsigned n = 0; n < 2100; ++n) EXPECT_EQ(import_skips(n), n >= 2000 || kImportSkips.contains(n)) << "P" << n;
  EXPECT_TRUE(import_skips(4294967295u));
}

struct FileCase {
  const char* name;
  std::string bytes;
  ImportStatus status;
  int line;  // -1: not checked
};

class ImportValidation : public ::testing::TestWithParam<FileCase> {};

// A refused file leaves writes empty, so no partial import can go out.
TEST_P(ImportValidation, AcceptsOrRefusesTheWholeFile) {
  std::vector<ImportWrite> writes;
  const ImportOutcome outcome = plan(GetParam().bytes, &writes);
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.detail;
  if (GetParam().line >= 0) {
    EXPECT_EQ(outcome.line, GetParam().line) << outcome.detail;
  }
  if (!outcome.ok()) {
    EXPECT_TRUE(writes.empty());
  }
}

// The fixed seed makes the garbage bytes the same on every run.
std::string garbage(std::size_t size) {
  std::mt19937 random(3);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// 21 is the header's length, so the insert puts blanks before its line break. The header must
// match exactly with no leading blank. Fewer than 2005 lines is file_error whether or not the end
// marker is present. Line numbers count the header as 1, so the first parameter line is 3. Integer
// values must fit int32. Floats must fit float range, though the infinity and NaN words pass.
// Skipped numbers are never parsed, and a mapping factor before its axis resolution is refused. A
// bad line in a short file still reports file_error.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportValidation,
    ::testing::Values(
        FileCase{"Empty", "", ImportStatus::file_error, 0},
        FileCase{"HeaderWithTrailingBlanks", backup_like({"P7=1"}).replace(21, 0, "  \t\r"), ImportStatus::imported,
                 -1},
        FileCase{"HeaderLowerCase", join(";movarisP Backup V1.1", backup_like({}).substr(21)),
                 ImportStatus::not_a_backup, -1},
        FileCase{"HeaderWithLeadingBlank", join(" ", backup_like({})), ImportStatus::not_a_backup, -1},
        FileCase{"LineFeedsOnly", join(";MovarisP Backup V1.1\n", std::string(2004, '\n'), ";End"),
                 ImportStatus::imported, -1},
        FileCase{"Lines2004", backup_like({"P7=1"}, 2004), ImportStatus::file_error, 0},
        FileCase{"Lines2005", backup_like({"P7=1"}, 2005), ImportStatus::imported, -1},
        FileCase{"LinesAfterEndIgnored", backup_like({"P7=1"}) + "\r\nP7=junk", ImportStatus::imported, -1},
        FileCase{"NoEnd", backup_like({"P7=1"}, 4006, false), ImportStatus::imported, -1},
        FileCase{"NoEndLines2004", backup_like({"P7=1"}, 2004, false), ImportStatus::file_error, 0},
        FileCase{"NoEndLines2005", backup_like({"P7=1"}, 2005, false), ImportStatus::imported, -1},
        FileCase{"LowerCaseP", backup_like({"p100=0.0001"}), ImportStatus::imported, -1},
        FileCase{"BadValue", backup_like({"P7=1", "P8=abc\t;x"}), ImportStatus::line_refused, 4},
        FileCase{"OnlySignForInteger", backup_like({"P8=-\t;x"}), ImportStatus::line_refused, 3},
        FileCase{"OnlyPointForFloat", backup_like({"P33=."}), ImportStatus::line_refused, 3},
        FileCase{"EmptyValue", backup_like({"P8=\t;x"}), ImportStatus::line_refused, 3},
        FileCase{"HugeInteger", backup_like({"P8=99999999999"}), ImportStatus::line_refused, 3},
        FileCase{"IntegerJustBeyond", backup_like({"P8=2147483648"}), ImportStatus::line_refused, 3},
        FileCase{"IntegerAtTheEnds", backup_like({"P8=2147483647", "P11=-2147483648"}), ImportStatus::imported, -1},
        FileCase{"HugeFloat", backup_like({"P104=1e60"}), ImportStatus::line_refused, 3},
        FileCase{"InfinityFloat", backup_like({"P104=inf"}), ImportStatus::imported, -1},
        FileCase{"SkippedNumberNotRead", backup_like({"P6=oops", "P2000=oops"}), ImportStatus::imported, -1},
        FileCase{"MappingBeforeResolution", backup_like({"P203=0.0002", "P200=0.0001"}), ImportStatus::line_refused, 3},
        FileCase{"SoftLimitWithZeroResolution", backup_like({"P100=0", "P136=5.0"}), ImportStatus::imported, -1},
        FileCase{"SoftLimitBeyondInt32", backup_like({"P100=0.0001", "P136=1e9"}), ImportStatus::line_refused, 4},
        FileCase{"NotANumberWords", backup_like({"P33=nan", "P52=-NaN", "P104=INF", "P204=-inf", "P306=+Infinity"}),
                 ImportStatus::imported, -1},
        FileCase{"NotANumberWordForInteger", backup_like({"P7=nan"}), ImportStatus::line_refused, 3},
        FileCase{"BadLineWithoutEnd", backup_like({"P8=abc"}, 4006, false), ImportStatus::line_refused, 3},
        FileCase{"BadLineInTruncatedFile", backup_like({"P8=abc"}, 2004, false), ImportStatus::file_error, 0},
        FileCase{"BadLineInShortFile", backup_like({"P8=abc"}, 2004), ImportStatus::file_error, 0},
        FileCase{"BinaryGarbage", garbage(100000), ImportStatus::not_a_backup, -1},
        FileCase{"GarbageAfterHeader", join(";MovarisP Backup V1.1\r\n", garbage(100000)), ImportStatus::file_error,
                 -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What one line writes: nothing, or the value read from the start of its
// text the way a C integer or float read takes it.
TEST(ImportPlan, ReadsEachLineTheWayABackupIsReadBack) {
  // line is one whole parameter line, number is left empty when no write is expected, and word is
  // the expected 32-bit result.
  struct Case {
    const char* line;
    std::optional<unsigned> number;  // nothing: no write
    std::uint32_t word = 0;          // the integer, or the float's bits
  };
  // f and i turn the expected value into the 32-bit word, so float and integer writes share one
  // comparison.
  const auto f = [](float value) { return std::bit_cast<std::uint32_t>(value); };
  const auto i = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
  // Integer values stop at the first character that cannot continue a C integer, so "5.0" and
  // "1e3" give their integer part. Blanks around the number and the '=' are allowed. Float values
  // take hex, NaN and infinity forms, underflow to zero and accept the float maximum. Numbers of
  // 2000 and above, negative or unreadable numbers, lines with no '=' and skipped numbers give no
  // write, yet the file is still accepted.
  for (const Case& c : {
           Case{"P8=5.0", 8, i(5)},
           Case{"P8=5abc", 8, i(5)},
           Case{"P8=5\tdescription", 8, i(5)},
           Case{"P8=-5.9", 8, i(-5)},
           Case{"P8=1e3", 8, i(1)},
           Case{"P8 = \t+7 ;x", 8, i(7)},
           Case{"P 8=7", 8, i(7)},
           Case{"P8x=7", 8, i(7)},
           Case{"P33=2.5abc", 33, f(2.5f)},
           Case{"P33=1e3", 33, f(1000.0f)},
           Case{"P33= -0.5\tdescription", 33, f(-0.5f)},
           Case{"P33=0x1p3", 33, f(8.0f)},
           Case{"P33=nanx", 33, 0x7FC00000u},
           Case{"P33=-Infinity;x", 33, f(-std::numeric_limits<float>::infinity())},
           Case{"P33=1e-50", 33, f(0.0f)},
           Case{"P33=3.4028235e38", 33, f(std::numeric_limits<float>::max())},
           Case{"P2000=5", std::nullopt},
           Case{"P65536=5", std::nullopt},
           Case{"P-1=5", std::nullopt},
           Case{"P12", std::nullopt},
           Case{"P8", std::nullopt},
           Case{"Pabc=5", std::nullopt},
           Case{"P=5", std::nullopt},
           Case{"P6=oops", std::nullopt},
       }) {
    std::vector<ImportWrite> writes;
    const ImportOutcome outcome = plan(backup_like({c.line}), &writes);
    ASSERT_TRUE(outcome.ok()) << c.line << ": " << outcome.detail;
    if (!c.number) {
      EXPECT_TRUE(writes.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(writes.size(), 1u) << c.line;
    EXPECT_EQ(writes[0].number, *c.number) << c.line;
    EXPECT_EQ(writes[0].is_float ? f(writes[0].float_value) : i(writes[0].int_value), c.word) << c.line;
  }
}

TEST(ImportPlan, ChoosesTheWriteByNumber) {
  std::vector<ImportWrite> writes;
  const ImportOutcome outcome =
      plan(backup_like({"P6=-1\t;x", "P47=5", "P121=500", "P221=500\t;Y轴允许最大行程", "P1900=1", "P1930=7",
                        "P300=0.0005", "P303=0.001000", "P336=-20.000000", "P337=0.0007", "P306=12.5", "P99=-1"}),
           &writes);
  ASSERT_TRUE(outcome.ok()) << outcome.detail;
  // Five of the twelve lines are skipped numbers (P6, P47, P121, P1900, P99), which leaves seven
  // writes in file order.
  ASSERT_EQ(writes.size(), 7u);
  EXPECT_EQ(writes[0].number, 221u);
  EXPECT_FALSE(writes[0].is_float);
  EXPECT_EQ(writes[0].int_value, 500);
  EXPECT_EQ(writes[1].number, 1930u);
  EXPECT_FALSE(writes[1].is_float);
  EXPECT_EQ(writes[1].int_value, 7);
  // P300 is written unchanged and becomes the resolution that divides the later Y-block lines.
  EXPECT_EQ(writes[2].number, 300u);
  EXPECT_EQ(writes[2].float_value, 0.0005f);
  EXPECT_EQ(writes[3].number, 303u);
  EXPECT_TRUE(writes[3].is_float);
  EXPECT_EQ(writes[3].float_value, 2.0f) << "millimetres back to the factor";
  // -20 mm divided by 0.0005 gives -40000 counts, which is written as an integer.
  EXPECT_EQ(writes[4].number, 336u);
  EXPECT_FALSE(writes[4].is_float);
  EXPECT_EQ(writes[4].int_value, -40000);
  EXPECT_EQ(writes[5].int_value, 1) << "0.0007 mm is 1.4 counts: rounds to nearest";
  EXPECT_EQ(writes[6].number, 306u);
  EXPECT_EQ(writes[6].float_value, 12.5f);
  EXPECT_EQ(writes[6].line, 13);
}

TEST(ImportPlan, NotANumberAndInfinityKeepTheirClassAndSign) {
  std::vector<ImportWrite> writes;
  ASSERT_TRUE(
      plan(backup_like({"P33=nan\t;x", "P52=-nan", "P104=inf", "P204=-INF", "P100=0.0005", "P103=-nan"}), &writes)
          .ok());
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(writes[0].float_value), 0x7FC00000u) << "a quiet NaN";
  EXPECT_EQ(std::bit_cast<std::uint32_t>(writes[1].float_value), 0xFFC00000u);
  EXPECT_EQ(writes[2].float_value, std::numeric_limits<float>::infinity());
  EXPECT_EQ(writes[3].float_value, -std::numeric_limits<float>::infinity());
  // The negative NaN in P103 is divided by the P100 resolution of 0.0005, and the result keeps
  // both its NaN class and its sign bit.
  EXPECT_TRUE(std::isnan(writes[5].float_value) && std::signbit(writes[5].float_value)) << "NaN / resolution";
}

struct UndividedCase {
  const char* resolution;
  const char* value;
  unsigned number;
  // written holds the expected float bits for slot 3 and the expected counts for slots 36 and 37.
  std::uint32_t written;  // float bits for k3, counts for k36/k37
};

class ImportUndivided : public ::testing::TestWithParam<UndividedCase> {};

// When an axis resolution is zero, signed zero, NaN or infinite, the slot 3, 36 and 37 values are
// taken from the file undivided. The axis is listed in undivided with its resolution text as the
// file shows it.
TEST_P(ImportUndivided, TakesTheFileNumberAsItStands) {
  const UndividedCase& c = GetParam();
  std::vector<ImportWrite> writes;
  const ImportOutcome outcome =
      plan(backup_like({join("P400=", c.resolution), join("P", std::to_string(c.number), "=", c.value)}), &writes);
  ASSERT_TRUE(outcome.ok()) << outcome.detail;
  ASSERT_EQ(writes.size(), 2u);
  const ImportWrite& write = writes[1];
  EXPECT_EQ(
      write.is_float ? std::bit_cast<std::uint32_t>(write.float_value) : static_cast<std::uint32_t>(write.int_value),
      c.written);
  ASSERT_EQ(outcome.undivided.size(), 1u);
  // P400 is the fourth block, and axes are counted from 0.
  EXPECT_EQ(outcome.undivided[0].axis, 3);
  EXPECT_EQ(outcome.undivided[0].resolution_text, c.resolution);
}

// Undivided counts round to nearest with halves away from zero, so 1.5 gives 2. Infinity clamps to
// the int32 end of its sign and NaN gives 0, while slot 3 keeps the float's bits, signed zero
// included.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, ImportUndivided,
    ::testing::Values(UndividedCase{"0.000000000", "0.000000", 403, 0u},
                      UndividedCase{"0.000000000", "-0.000000", 403, 0x80000000u},
                      UndividedCase{"0.000000000", "0.000000", 436, 0u},
                      UndividedCase{"0.000000000", "-0.000000", 437, 0u},
                      UndividedCase{"0.000000000", "2.4", 436, 2u},  // a hand-made file: as it stands
                      UndividedCase{"-0.000000000", "1.5", 437, 2u}, UndividedCase{"nan", "nan", 403, 0x7FC00000u},
                      UndividedCase{"nan", "-nan", 436, 0u}, UndividedCase{"inf", "inf", 436, 0x7FFFFFFFu},
                      UndividedCase{"-inf", "-inf", 437, 0x80000000u}, UndividedCase{"inf", "-nan", 437, 0u}));

TEST(ImportPlan, TheClosingBoxNamesTheAxesTakenAsTheyStand) {
  TempDir texts;
  texts.enter();
  texts.write("Language.ini",
              "[Start Page]\nPlease turn the power back=Power cycle\n"
              "Import undivided axis=%1 axis: resolution %2: taken as they stand.\n");
  // Y has a NaN resolution and U a zero one, so both are named in axis order. X divides normally
  // by 0.0005 and is not named.
  const ImportOutcome outcome = plan(backup_like({"P200=nan", "P203=1", "P400=0.000000000", "P403=0.000000",
                                                  "P436=0.000000", "P437=-0.000000", "P100=0.0005", "P103=0.5"}));
  ASSERT_TRUE(outcome.ok()) << outcome.detail;
  // Texts come from the Language.ini in the entered directory. The power line gains "..." and the
  // lines are joined with CR LF.
  EXPECT_EQ(import_notice(outcome).text,
            "Power cycle...\r\nY axis: resolution nan: taken as they stand.\r\n"
            "U axis: resolution 0.000000000: taken as they stand.");
}

// Float steps near 2^31 are 256 apart. Quotients up to one step past the int32 range clamp to its
// end, so 2147483904 gives the maximum, while 2147484160, two steps past, and -1e20 are refused.
TEST(ImportPlan, SoftLimitsAtTheEndsOfTheCountRange) {
  struct Case {
    const char* millimetres;
    std::optional<std::int32_t> counts;
  };
  // Resolution 1: the quotient is the number itself.
  for (const Case c :
       {Case{"2147483520", 2147483520}, Case{"2147483648", std::numeric_limits<std::int32_t>::max()},
        Case{"2147483904", std::numeric_limits<std::int32_t>::max()},
        Case{"-2147483648", std::numeric_limits<std::int32_t>::min()},
        Case{"-2147483904", std::numeric_limits<std::int32_t>::min()},
        Case{"inf", std::numeric_limits<std::int32_t>::max()}, Case{"-inf", std::numeric_limits<std::int32_t>::min()},
        Case{"nan", 0}, Case{"2147484160", std::nullopt}, Case{"-1e20", std::nullopt}}) {
    std::vector<ImportWrite> writes;
    const ImportOutcome outcome = plan(backup_like({"P200=1", join("P236=", c.millimetres)}), &writes);
    if (c.counts) {
      ASSERT_TRUE(outcome.ok()) << c.millimetres << ": " << outcome.detail;
      EXPECT_EQ(writes.at(1).int_value, *c.counts) << c.millimetres;
    } else {
      EXPECT_EQ(outcome.status, ImportStatus::line_refused) << c.millimetres;
    }
  }
}

TEST(ImportNotice, OnlyAnIncompleteFileIsCalledNotAComplete) {
  TempDir texts;
  texts.enter();
  texts.write("Language.ini",
              "[Start Page]\nFile error=Not a complete backup.\nImport failed=Import failed: %1\n"
              "Import line=Line %1: %2\nImport nothing written=Nothing written.\n"
              "Import not a number=%1: %2 is not a number.\nImport too few lines=%1 of %2 lines.\n");
  // Without an end marker but with enough lines, a bad value gives a line_refused notice naming
  // the line, the number and the quoted text.
  EXPECT_EQ(import_notice(plan(backup_like({"P7=1", "P33=abc\t;description"}, 4006, false))).text,
            "Import failed: Line 4: P33: \"abc\" is not a number.\r\nNothing written.");
  // The same bad value in a file two lines short gives the incomplete-file text instead, with 2004
  // lines found of the 2005 needed.
  EXPECT_EQ(import_notice(plan(backup_like({"P33=abc"}, 2004, false))).text,
            "Not a complete backup.\r\n2004 of 2005 lines.\r\nNothing written.");
}

TEST(ImportPlan, RoundsSoftLimitsToNearestCount) {
  struct Case {
    const char* millimetres;
    std::int32_t counts;
  };
  // Counts are millimetres divided by 0.0001 and rounded to nearest. 12.345678 gives 123456.78 and
  // then 123457, and 0.000250 gives 2.5, which rounds away from zero to 3, or -3 when negative.
  for (const Case c : {Case{"-19.999999", -200000}, Case{"12.345678", 123457}, Case{"0.000250", 3},
                       Case{"-0.000250", -3}, Case{"0.000249", 2}}) {
    std::vector<ImportWrite> writes;
    ASSERT_TRUE(plan(backup_like({"P200=0.0001", std::string("P236=") + c.millimetres}), &writes).ok());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].int_value, c.counts) << c.millimetres;
  }
}

// The file's precision is single: the value as a 32-bit float, divided by the
// resolution in single precision, never snapped to a whole factor.
TEST(ImportPlan, MappingFactorIsTheSinglePrecisionQuotient) {
  struct Case {
    const char* resolution;
    const char* millimetres;
    float factor;
  };
  for (const Case c : {Case{"0.000250000", "0.0010004", 0x1.001a36p+2f},  // 4.0016, not 4
                       Case{"0.000500000", "0.000999", 0x1.ff7ceep+0f},   // 1.998
                       Case{"0.000100000", "0.000300", 0x1.800002p+1f}})  // just above 3
  {
    std::vector<ImportWrite> writes;
    ASSERT_TRUE(
        plan(backup_like({std::string("P200=") + c.resolution, std::string("P203=") + c.millimetres}), &writes).ok());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[1].is_float);
    // Each factor is compared exactly because the expected hex floats are the single-precision
    // quotients.
    EXPECT_EQ(writes[1].float_value, c.factor) << c.millimetres << " / " << c.resolution;
  }
}

TEST(ImportPlan, SoftLimitHalvesRoundAwayFromZero) {
  struct Case {
    const char* millimetres;
    std::int32_t counts;
  };
  // Resolution 0.5: the quotients are exact.
  for (const Case c : {Case{"1.25", 3}, Case{"-1.25", -3}, Case{"0.75", 2}, Case{"-0.75", -2}, Case{"1.2", 2}}) {
    std::vector<ImportWrite> writes;
    ASSERT_TRUE(plan(backup_like({"P400=0.5", std::string("P437=") + c.millimetres}), &writes).ok());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].int_value, c.counts) << c.millimetres;
  }
}

TEST(ImportPlan, MappingFactorKeepsFractionsTheFileCanShow) {
  struct Case {
    const char* resolution;
    const char* millimetres;
    float factor;
  };
  for (const Case c : {Case{"0.000100000", "0.000200", 2.0f}, Case{"0.000500000", "0.000750", 1.5f},
                       Case{"0.000100000", "0.000100", 1.0f}, Case{"0.000001000", "0.000003", 3.0f}}) {
    std::vector<ImportWrite> writes;
    ASSERT_TRUE(
        plan(backup_like({std::string("P400=") + c.resolution, std::string("P403=") + c.millimetres}), &writes).ok());
    // Whole factors must come back exactly, and fractional ones only within the few-ulp tolerance
    // of EXPECT_FLOAT_EQ.
    if (c.factor == std::floor(c.factor)) {
      EXPECT_EQ(writes.at(1).float_value, c.factor) << "whole factors come back exactly: " << c.millimetres;
    } else {
      EXPECT_FLOAT_EQ(writes.at(1).float_value, c.factor) << c.millimetres;
    }
  }
}

class ImportRun : public ::testing::Test {
 protected:
  // Writes the bytes to a temporary file and runs a fresh ParamImport over it, counting each call
  // to the saving callback.
  ImportOutcome run(const std::string& bytes) {
    ParamImport import(controller, clock);
    return import.run(dir.write("backup.ini", bytes), [&] { ++saving_calls; });
  }

  FakeController controller;
  FakeClock clock;
  TempDir dir;
  int saving_calls = 0;
};

TEST_F(ImportRun, WritesAppliesAndStores) {
  // P121 is skipped, so three writes go out. P103 arrives as the single-precision quotient of its
  // millimetres by the P100 resolution.
  const ImportOutcome outcome = run(backup_like({"P100=0.0001", "P103=0.000300", "P7=-3", "P121=9"}));
  ASSERT_TRUE(outcome.ok()) << outcome.detail;
  EXPECT_EQ(outcome.writes, 3);
  EXPECT_EQ(controller.get_float(103), 0x1.800002p+1f) << "0.0003 / 0.0001 in single precision";
  EXPECT_EQ(controller.get_int(7), -3);
  EXPECT_EQ(controller.params.count(121), 0u);
  // After the writes come one code-31 call with a one-byte argument, one code-91 store and one
  // saving callback. A successful import's notice uses the exclamation icon.
  ASSERT_EQ(controller.calls_with(31).size(), 1u);
  EXPECT_EQ(controller.calls_with(31)[0].in_len, 1);
  EXPECT_EQ(controller.calls_with(91).size(), 1u);
  EXPECT_EQ(saving_calls, 1);
  EXPECT_EQ(import_notice(outcome).caption, "提示");
  EXPECT_EQ(import_notice(outcome).icon, NoticeIcon::exclamation);
}

TEST_F(ImportRun, FailedWritesAreCountedAndNothingIsStored) {
  // Two failures whose results would sum to 0 if they were added up.
  controller.fail = [](const testing::Call& call) {
    if (call.code != 77) return 0;
    // P7 fails with 1 and P8 with -1, and every other write succeeds.
    return call.param() == 7 ? 1 : call.param() == 8 ? -1 : 0;
  };
  const ImportOutcome outcome = run(backup_like({"P7=1", "P8=2", "P11=3"}));
  // Failed writes are counted, not summed, and first_failed_number is the earliest failing
  // parameter. The code-31 call, the store and the saving callback are all left out.
  EXPECT_EQ(outcome.status, ImportStatus::write_failed);
  EXPECT_EQ(outcome.writes, 3);
  EXPECT_EQ(outcome.failed_writes, 2);
  EXPECT_EQ(outcome.first_failed_number, 7);
  EXPECT_EQ(controller.get_int(11), 3) << "the remaining writes still go out";
  EXPECT_TRUE(controller.calls_with(31).empty());
  EXPECT_TRUE(controller.calls_with(91).empty());
  EXPECT_EQ(saving_calls, 0);
}

TEST_F(ImportRun, RefusedFileWritesNothingAndSaysWhy) {
  dir.enter();
  dir.write("Language.ini", "[Start Page]\nImport failed=Import failed: %1\nImport line=Line %1: %2\n");
  const ImportOutcome outcome = run(backup_like({"P7=1", "P8=2", "P11=none", "P2000=3"}));
  EXPECT_EQ(outcome.status, ImportStatus::line_refused);
  EXPECT_TRUE(controller.calls.empty());
  const Notice notice = import_notice(outcome);
  EXPECT_EQ(notice.caption, "参数导入");
  EXPECT_NE(notice.text.find("Line 5"), std::string::npos) << notice.text;
}

TEST_F(ImportRun, AFailedDateStampIsNoFailedStore) {
  for (const int stamp : {25, 26}) {
    controller.calls.clear();
    // Only the date-stamp write of P25 or P26 fails, and all other writes succeed.
    controller.fail = [stamp](const testing::Call& call) { return call.code == 77 && call.param() == stamp ? 31 : 0; };
    const ImportOutcome outcome = run(backup_like({"P7=1"}));
    // A failed stamp during the store does not fail the import, so result stays 0 and the store
    // still runs.
    EXPECT_TRUE(outcome.ok()) << "P" << stamp;
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(controller.calls_with(91).size(), 1u);
  }
}

TEST_F(ImportRun, BackupImportBackupGivesTheSameFile) {
  // Values the file shows with fewer digits than the controller holds:
  // the import changes them, the next backup shows them the same.
  FakeController& source = controller;
  fill_at_random(source, 11, 1000000, 7.0f);
  constexpr float kResolutions[] = {0.00025f, 0.0005f, 0.0001f, 0.001f};
  for (int axis = 0; axis < 4; ++axis) {
    const int block = 100 * (axis + 1);
    source.set_float(block, kResolutions[axis]);
    // The factors vary per axis so that the file shows them with fewer digits than the controller
    // holds.
    source.set_float(block + 3, 4.0016f - 0.999f * static_cast<float>(axis));
    source.set_int(block + 36, 123457 * (axis + 1));
    source.set_int(block + 37, -98765 * (axis + 1));
  }
  // The import's store stamps the clock's date and time.
  source.set_int(25, 20240304);
  source.set_int(26, 90807);
  std::string first;
  ASSERT_TRUE(build_backup_text(source, clock, &first).ok());
  const std::string bytes = backup_file_bytes(first);
  // The import writes the first backup's values back into the same controller, and the second
  // backup must reproduce the first text byte for byte.
  ASSERT_TRUE(run(bytes).ok());
  std::string second;
  ASSERT_TRUE(build_backup_text(source, clock, &second).ok());
  EXPECT_EQ(second, first);
}

TEST_F(ImportRun, FailedFlashStoreIsNoSuccess) {
  controller.fail = [](const testing::Call& call) { return call.code == 91 ? 3 : 0; };
  const ImportOutcome outcome = run(backup_like({"P7=1"}));
  // A failed code-91 store gives save_failed, carries the controller's code, and uses the error
  // icon.
  EXPECT_EQ(outcome.status, ImportStatus::save_failed);
  EXPECT_EQ(outcome.result, 3);
  EXPECT_EQ(import_notice(outcome).icon, NoticeIcon::error);
}

TEST_F(ImportRun, TenMegabytesOfTextAreRefusedUnread) {
  std::string big = ";MovarisP Backup V1.1\r\n";
  while (big.size() < 10 * 1024 * 1024) big += "P7=1\t;some text that repeats\r\n";
  // A file of 10 MiB or more is refused as file_error before any controller call.
  const ImportOutcome outcome = run(big);
  EXPECT_EQ(outcome.status, ImportStatus::file_error);
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(ImportRun, MissingFileCannotBeRead) {
  ParamImport import(controller, clock);
  // Without a saving callback, a missing file gives cannot_read and sends nothing.
  const ImportOutcome outcome = import.run(dir / "none.ini");
  EXPECT_EQ(outcome.status, ImportStatus::cannot_read);
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(ImportRun, WrongFirstLineGivesTheFixedText) {
  const ImportOutcome outcome = run("[Start Page]\r\nBackup=x\r\n");
  // A file whose first line is not the header gets a fixed two-language text, not one looked up in
  // Language.ini.
  EXPECT_EQ(import_notice(outcome),
            (Notice{"File not be matched. Import failed!\n文件不匹配,参数导入失败!", "参数导入", NoticeIcon::error}));
}

TEST_F(ImportRun, RunsOnItsWorker) {
  ParamImport worker_import(controller, clock);
  std::optional<ImportOutcome> finished;
  // start runs the import on its worker and passes the outcome to the completion callback. The
  // second argument is left empty here.
  worker_import.start(dir.write("b.ini", backup_like({"P7=12"})), {}, [&](const ImportOutcome& o) { finished = o; });
  // wait blocks until the worker has finished, so finished is set before the checks read it.
  worker_import.wait();
  ASSERT_TRUE(finished && finished->ok());
  EXPECT_EQ(controller.get_int(7), 12);
}

}  // namespace
}  // namespace tunewright
