#include "tuning_fixture.h"

#include <array>
#include <cstdio>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/model.h"

namespace tunewright::testing {

namespace proto = movaris::protocol;

void TuningTest::SetUp() {
  TunewrightTest::SetUp();
  connect_library();
  sim().clear_journal();
}

void TuningTest::set_word(int number, std::uint32_t word) {
  sim().with_model([&](movaris::sim::Model& m) { m.parameters.working()[static_cast<std::size_t>(number)] = word; });
}

std::uint32_t TuningTest::word(int number) {
  return sim().with_model(
      [&](movaris::sim::Model& m) { return m.parameters.working()[static_cast<std::size_t>(number)]; });
}

std::uint32_t TuningTest::library_register(int number) {
  std::array<std::uint8_t, 4> reply{};
  library_controller().super_command(proto::param_register_code(number), 0, 4, nullptr, reply.data());
  return proto::get_u32_be(reply.data());
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

std::string TuningTest::describe(const movaris::sim::JournalEntry& e) {
  if (e.name == "CMD_READ_PARAM" && e.payload.size() >= 2) return read_frame(proto::get_u16_be(e.payload.data()));
  if (e.name == "CMD_WRITE_PARAM" && e.payload.size() >= 6)
    return write_frame(proto::get_u16_be(e.payload.data()),
                       static_cast<std::int32_t>(proto::get_u32_be(e.payload.data() + 2)));
  return command_frame(e.name, hex(e.payload));
}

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

std::string write_frame(int number, std::int32_t value) {
  char word[9];
  std::snprintf(word, sizeof word, "%08x", static_cast<std::uint32_t>(value));
  return "write P" + std::to_string(number) + "=" + word;
}

std::string write_frame(int number, float value) { return write_frame(number, std::bit_cast<std::int32_t>(value)); }

std::string command_frame(std::string_view name, std::string_view hex_payload) {
  return std::string(name) + " " + std::string(hex_payload);
}

}  // namespace tunewright::testing
