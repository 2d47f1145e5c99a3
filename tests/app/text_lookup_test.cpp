/*
 * Checks how texts are found in a profile-style language file: a backslash and the three
 * characters after it become one line break, sections and keys match without regard to case or
 * surrounding blanks, the first definition wins, and anything missing reads "**". Table-driven
 * suites cover the escape and lookup rules, while the plain tests build files in a TempDir to
 * cover missing files, GBK and UTF-8 with a byte order mark, long paths and values, and rereading
 * the current directory's Language.ini on every call.
 */
#include "tunewright/text_lookup.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "tunewright/text_encoding.h"

namespace tunewright {
namespace {

using testing::TempDir;

struct EscapeCase {
  const char* value;
  const char* expected;
};

class EscapeRule : public ::testing::TestWithParam<EscapeCase> {};

// Worked case: in "D:\Work" the backslash takes "Wor" with it and becomes CR LF, which leaves "D:"
// plus a line break plus "k".
TEST_P(EscapeRule, BackslashAndThreeCharactersBecomeOneLineBreak) {
  EXPECT_EQ(expand_line_breaks(GetParam().value), GetParam().expected);
}

// At the end of a value, the escape takes only the characters that are left, so "End\\r\\" yields
// a single break. In "前\\中文字后" the three characters taken are the whole characters 中, 文 and 字, not
// three bytes.
INSTANTIATE_TEST_SUITE_P(Values, EscapeRule,
                         ::testing::Values(EscapeCase{R"(One\r\nTwo)", "One\r\nTwo"},
                                           EscapeCase{R"(D:\Work)", "D:\r\nk"},
                                           EscapeCase{R"(a\r\nb\r\nc)", "a\r\nb\r\nc"},
                                           EscapeCase{"no escape", "no escape"},
                                           // Escapes at the very end never read past the value.
                                           EscapeCase{"End\\", "End\r\n"}, EscapeCase{"End\\r", "End\r\n"},
                                           EscapeCase{"End\\r\\", "End\r\n"}, EscapeCase{"\\", "\r\n"},
                                           // Characters are whole UTF-8 sequences.
                                           EscapeCase{"前\\中文字后", "前\r\n后"}, EscapeCase{"", ""}));

// Keys exactly as the program spells them, trailing blanks included.
constexpr std::string_view kProfile =
    "; Texts of the program\n"
    "[Start Page]\n"
    "Try to connect = Connecting...\n"
    "Power failt=Power failure\r\n"
    "  Other Error  =   Other error   \n"
    "Multi=One\\r\\nTwo\n"
    "Empty=\n"
    "Power failt=second definition\n"
    ";Commented=hidden\n"
    "[Demo]\n"
    "Excute OK=Done\n"
    "[start page]\n"
    "Later key=from the second section\n";

struct LookupCase {
  const char* section;
  const char* key;
  const char* expected;
};

// Every case writes kProfile into a fresh TempDir, so no case can see a file left by another.
class LookupRules : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupRules, FollowsTheProfileFileRules) {
  TempDir dir;
  const auto file = dir.write("Language.ini", kProfile);
  EXPECT_EQ(lookup_text_in(file, GetParam().section, GetParam().key), GetParam().expected);
}

// The second "Power failt" line never wins. The ";Commented" line is a comment, so it defines no
// key. "Later key" sits under "[start page]", and that section is found even though a "[Start
// Page]" section comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupRules,
    ::testing::Values(LookupCase{"Start Page", "Try to connect ", "Connecting..."},  // trailing blank in the key
                      LookupCase{"Start Page", "Try to connect", "Connecting..."},
                      LookupCase{"Start page", "POWER FAILT", "Power failure"},  // case, CR LF, first match wins
                      LookupCase{"Start Page", "Other Error", "Other error"},    // blanks around key and value
                      LookupCase{"Start Page", "Multi", "One\r\nTwo"}, LookupCase{"Start Page", "Empty", ""},
                      LookupCase{"Start Page", ";Commented", "**"}, LookupCase{"Start Page", "Commented", "**"},
                      LookupCase{"Start Page", "Excute OK", "**"},  // key of another section
                      LookupCase{"Demo", "Excute OK", "Done"},
                      LookupCase{"START PAGE", "Later key", "from the second section"},
                      LookupCase{"Joystick", "Excute OK", "**"},    // missing section
                      LookupCase{"Start Page", "ErrMsg5", "**"}));  // missing key

// A missing file reads "**" both by explicit path and through the current directory.
TEST(TextLookup, MissingFileGivesStars) {
  TempDir dir;
  EXPECT_EQ(lookup_text_in(dir / "Language.ini", "Start Page", "Backup"), "**");
  dir.enter();
  EXPECT_EQ(lookup_text("Start Page", "Backup"), "**");
}

// Rewriting the file between two calls and getting the new text shows that no lookup result is
// cached.
TEST(TextLookup, ReadsTheCurrentDirectoryAnewOnEveryLookup) {
  TempDir dir;
  dir.enter();
  dir.write("Language.ini", "[Start Page]\nBackup=old\n");
  EXPECT_EQ(lookup_text("Start Page", "Backup"), "old");
  dir.write("Language.ini", "[Start Page]\nBackup=new text\n");
  EXPECT_EQ(lookup_text("Start Page", "Backup"), "new text");
}

// utf8_to_gbk returns an optional, and the assert stops the test if the conversion fails. The
// second file begins with the UTF-8 byte order mark EF BB BF.
TEST(TextLookup, AcceptsGbkAndUtf8WithByteOrderMark) {
  TempDir dir;
  const auto gbk = utf8_to_gbk("[Start Page]\nBackup=参数备份\n");
  ASSERT_TRUE(gbk);
  EXPECT_EQ(lookup_text_in(dir.write("gbk.ini", *gbk), "Start Page", "Backup"), "参数备份");
  EXPECT_EQ(lookup_text_in(dir.write("bom.ini", "\xEF\xBB\xBF[Start Page]\nBackup=备份\n"), "Start Page", "Backup"),
            "备份");
}

TEST(TextLookup, NoLengthLimitsOnPathOrValue) {
  TempDir dir;
  // A current directory far longer than 200 characters.
  auto deep = dir.path();
  // Twelve names of 40 letters each, plus separators, add more than 480 characters to the path.
  for (int i = 0; i < 12; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string value(5000, 'x');
  std::ofstream(deep / "Language.ini") << "[Start Page]\nBackup=" << value << "\n";
  std::filesystem::current_path(deep);
  EXPECT_EQ(lookup_text("Start Page", "Backup"), value);
  // Steps out of the deep directory before the test ends, so the TempDir can remove its tree.
  std::filesystem::current_path(dir.path().parent_path());
}

// These keys are spelled exactly as the program uses them, with the odd spellings and trailing
// blanks kept. Each one must resolve in the shipped file to a non-empty text that is not "**".
TEST(TextLookup, ShippedLanguageFileHoldsTheProgramsKeys) {
  const auto file = std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini";
  struct Key {
    const char* section;
    const char* key;
  };
  for (const Key key : {Key{"Start Page", "Try to connect "}, Key{"Start Page", "Can not connect"},
                        Key{"Start page", "Please input active code"}, Key{"Start page", "Firmware file too large"},
                        Key{"Start Page", "Scale pin define:Rational-wh "}, Key{"Start Page", "scale4:have"},
                        Key{"Setting guide step1", "Annotate "}, Key{"Setting guide step1", "Warring"},
                        Key{"Start Page", "Please turn the power back"}, Key{"Start Page", "File error"}}) {
    SCOPED_TRACE(key.key);
    const std::string text = lookup_text_in(file, key.section, key.key);
    EXPECT_NE(text, "**");
    EXPECT_FALSE(text.empty());
  }
}

}  // namespace
}  // namespace tunewright
