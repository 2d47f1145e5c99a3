/*
 * Turns one JournalEntry into a single text line of space-separated key=value fields in a fixed
 * order. Time is written in seconds with six decimals, numbers in decimal, and payload and reply
 * as lowercase hex with two digits per byte. An empty name, note or payload, or a missing reply,
 * is written as "-", so every field stays one token.
 */
#include "movaris/sim/journal.h"

#include <charconv>

namespace movaris::sim {

namespace {

// An empty byte run becomes "-", so the field is never blank.
void append_hex(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (n == 0) {
    out += '-';
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
}

void append_number(std::string& out, long long value) {
  // Twenty-four characters hold any long long, whose longest form is 20 characters with its sign.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

std::string format_journal_line(const JournalEntry& entry) {
  std::string line = "t=";
  char buffer[48];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds(entry.time), std::chars_format::fixed, 6);
  line.append(buffer, end);
  line += " size=";
  append_number(line, static_cast<long long>(entry.size));
  line += " type=";
  append_number(line, entry.type);
  line += " cmd=";
  append_number(line, entry.command);
  line += " name=";
  line += entry.name.empty() ? "-" : entry.name;
  line += " out=";
  append_number(line, entry.out_len);
  line += " back=";
  append_number(line, entry.back_len);
  line += " payload=";
  append_hex(line, entry.payload.data(), entry.payload.size());
  line += " reply=";
  if (entry.reply)
    append_hex(line, entry.reply->data(), entry.reply->size());
  else
    line += '-';
  line += " note=";
  line += entry.note.empty() ? "-" : entry.note;
  return line;
}

}  // namespace movaris::sim
