/*
 * Test fixture whose helpers script and read the simulator's parameter words, read the library's
 * cached registers, and render journalled frames as short texts. SetUp connects the library and
 * empties the journal, so sent() lists only a test's own frames. set_word and word reach the
 * model's working table directly. script_machine fills that table and then reruns initial so the
 * library's caches match it. describe turns read and write frames into the same texts that
 * read_frame and write_frame build, so expected and sent lists compare entry by entry.
 */
#include "tuning_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <array>
#include <cstdio>
#include <utility>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/model.h"

namespace tunewright::testing {

namespace proto = movaris::protocol;

// The base fixture comes first, and the journal is cleared last so the connection's frames never
// show in sent().
void TuningTest::SetUp() {
  TunewrightTest::SetUp();
  connect_library();
  sim().clear_journal();
}

// Goes straight into the simulator's model, not through the library, so the library's caches keep
// their old values until initial runs again.
void TuningTest::set_word(int number, std::uint32_t word) {
  sim().with_model([&](movaris::sim::Model& m) { m.parameters.working()[static_cast<std::size_t>(number)] = word; });
}

std::uint32_t TuningTest::word(int number) {
  return sim().with_model(
      [&](movaris::sim::Model& m) { return m.parameters.working()[static_cast<std::size_t>(number)]; });
}

// The sizes 0 and 4 read the register, the reverse of a write. The reply starts zeroed and holds a
// big-endian word.
std::uint32_t TuningTest::library_register(int number) {
  std::array<std::uint8_t, 4> reply{};
  library_controller().super_command(proto::param_register_code(number), 0, 4, nullptr, reply.data());
  return proto::get_u32_be(reply.data());
}

// Floats are stored as their bit patterns through set_float, and integers as two's-complement
// words through set_int.
void TuningTest::script_machine() {
  // X: 0.0005 mm per count, 200 mm/s reached in 0.4 s, soft limits at
  // 300 mm and -1 mm, open loop, homing to the negative limit onto the
  // reference mark.
  for (const auto& [number, value] : {std::pair{100, 0.0005f},
                                      {106, 200.0f},
                                      {104, 500.0f},
                                      {135, 1.0f},
                                      {103, 1.0f},
                                      {141, 10.0f},
                                      {118, 2000.0f},
                                      {123, 0.002f},
                                      {132, 20.0f}})
    set_float(number, value);
  for (const auto& [number, value] : {std::pair{136, 600000},
                                      {137, -2000},
                                      {116, 10},
                                      {117, 0},
                                      {102, 0},
                                      {170, 0},
                                      {138, 0},
                                      {139, 0},
                                      {108, 0},
                                      {145, -1},
                                      {134, 15},
                                      {109, 1}})
    set_int(number, value);
  // U in command pulses at 0.001 mm per pulse: 50 mm/s, 0.5 s, homing at 5 mm/s.
  for (const auto& [number, value] : {std::pair{400, 0.001f}, {406, 50.0f}, {404, 100.0f}, {432, 5.0f}, {403, 1.0f}})
    set_float(number, value);
  for (const auto& [number, value] : {std::pair{49, 0}, {48, 0}, {402, 0}, {409, 1}}) set_int(number, value);
  // The global options.
  for (const auto& [number, value] : {std::pair{81, 5.0f}, {82, 10.0f}, {86, 5.0f}, {87, 0.5f}, {80, 0.5f}, {33, 0.1f}})
    set_float(number, value);
  for (const auto& [number, value] :
       {std::pair{63, 3}, {35, 6},    {44, 25},   {1933, 25}, {59, -1},  {94, 0},    {1936, 1},
        {1921, -1},       {1930, -1}, {1932, -1}, {1934, -1}, {1935, 1}, {1939, -1}, {1940, 50},
        {1941, 0},        {1942, -1}, {1943, -1}, {1944, -1}, {1925, 1}, {1926, 10}, {1927, 100}})
    set_int(number, value);
  // initial rereads the scripted words into the library's caches. A failure stops the test here,
  // and the clear then hides initial's frames.
  ASSERT_EQ(library_controller().initial(), 0);
  sim().clear_journal();
}

// processEvents lets the resize lay out before grab. Reloading the file and checking its width
// confirms a real image was written.
void save_sheet_render(QWidget& sheet, const char* name) {
  sheet.resize(1180, 760);
  QCoreApplication::processEvents();
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  const QString file = QString(MOVARIS_SCREENSHOT_DIR "/") + name;
  ASSERT_TRUE(sheet.grab().save(file));
  EXPECT_GT(QImage(file).width(), 600);
}

// Two lowercase digits per byte, with room for the terminator. An empty vector gives an empty
// string.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

// A read needs its big-endian parameter number (2 bytes) and a write needs the number plus a
// 4-byte value (6 bytes). Shorter payloads fall through to the name-and-hex form.
std::string TuningTest::describe(const movaris::sim::JournalEntry& e) {
  if (e.name == "CMD_READ_PARAM" && e.payload.size() >= 2) return read_frame(proto::get_u16_be(e.payload.data()));
  if (e.name == "CMD_WRITE_PARAM" && e.payload.size() >= 6)
    return write_frame(proto::get_u16_be(e.payload.data()),
                       static_cast<std::int32_t>(proto::get_u32_be(e.payload.data() + 2)));
  return command_frame(e.name, hex(e.payload));
}

// Skips the five status commands the page's timer polls, so expected sequences need not list them.
std::vector<std::string> TuningTest::sent() {
  std::vector<std::string> texts;
  for (const auto& entry : sim().journal()) {
    if (entry.name == "CMD_READ_AXIS_STATUS" || entry.name == "CMD_READ_STATUS" || entry.name == "CMD_READ_SCALE" ||
        entry.name == "CMD_READ_PULSE_COUNT" || entry.name == "CMD_READ_LAST_ERROR")
      continue;
    texts.push_back(describe(entry));
  }
  return texts;
}

std::string read_frame(int number) { return "read P" + std::to_string(number); }

// Eight lowercase hex digits through the unsigned cast, so -1 becomes ffffffff.
std::string write_frame(int number, std::int32_t value) {
  char word[9];
  std::snprintf(word, sizeof word, "%08x", static_cast<std::uint32_t>(value));
  return "write P" + std::to_string(number) + "=" + word;
}

// Uses the float's bit pattern, so 1.0f is written as 3f800000.
std::string write_frame(int number, float value) { return write_frame(number, std::bit_cast<std::int32_t>(value)); }

std::string command_frame(std::string_view name, std::string_view hex_payload) {
  return std::string(name) + " " + std::string(hex_payload);
}

}  // namespace tunewright::testing
