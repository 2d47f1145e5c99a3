/*
 * Reads and writes controller parameters as 32-bit words through the controller's super_command
 * pass-through, with requests and replies framed by the protocol helpers. The integer and float
 * accessors share one raw-word read path and one raw-word write path, and they reinterpret bits
 * instead of converting values. A nonzero super_command result comes back unchanged as the failure
 * code. stamp_date_time packs the local time into two parameter writes, and apply_written_params
 * sends a single-byte apply command once writes are done.
 */
#include "tunewright/param_access.h"

#include <algorithm>
#include <array>
#include <bit>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"

namespace tunewright {

namespace proto = movaris::protocol;

// The reply buffer holds exactly one parameter value. On a nonzero result the value is left empty
// and the code travels in result, so callers can still report it.
Read<std::uint32_t> read_param_u32(Controller& controller, int number) {
  const auto request = proto::read_param_request(number);
  std::array<std::uint8_t, proto::kParamValueSize> reply{};
  const int result = controller.super_command(proto::pass_through_code(proto::CMD_READ_PARAM), request.size(),
                                              reply.size(), request.data(), reply.data());
  if (result != 0) return {std::nullopt, result};
  return {proto::param_value(reply.data()), 0};
}

Read<std::int32_t> read_param_i32(Controller& controller, int number) {
  const Read<std::uint32_t> bits = read_param_u32(controller, number);
  if (!bits) return {std::nullopt, bits.result};
  // Keeps the bit pattern, which C++20 defines as two's complement, so a word of 0xFFFFFFFF reads
  // as -1.
  return {static_cast<std::int32_t>(*bits), 0};
}

Read<float> read_param_f32(Controller& controller, int number) {
  const Read<std::uint32_t> bits = read_param_u32(controller, number);
  if (!bits) return {std::nullopt, bits.result};
  // The word's bits become the float's bits with no numeric conversion, so 0x3F800000 reads as
  // 1.0f.
  return {std::bit_cast<float>(*bits), 0};
}

bool UnreadParams::contains(int number) const {
  // Linear scan; with duplicate numbers in the list, any one of them makes this true.
  return std::any_of(list_.begin(), list_.end(), [number](const UnreadParam& read) { return read.number == number; });
}

std::vector<int> UnreadParams::numbers() const {
  std::vector<int> numbers;
  for (const UnreadParam& read : list_) numbers.push_back(read.number);
  return numbers;
}

namespace {

// The write asks for 0 reply bytes; scratch only gives super_command a reply buffer to point at.
int write_param_bits(Controller& controller, int number, std::uint32_t bits) {
  const auto request = proto::write_param_request(number, bits);
  std::array<std::uint8_t, proto::kParamValueSize> scratch{};
  return controller.super_command(proto::pass_through_code(proto::CMD_WRITE_PARAM), request.size(), 0, request.data(),
                                  scratch.data());
}

}  // namespace

int write_param_f32(Controller& controller, int number, float value) {
  return write_param_bits(controller, number, std::bit_cast<std::uint32_t>(value));
}

int write_param_i32(Controller& controller, int number, std::int32_t value) {
  return write_param_bits(controller, number, static_cast<std::uint32_t>(value));
}

int apply_written_params(Controller& controller, std::uint8_t byte) {
  // The caller's byte is the whole one-byte request.
  const std::array<std::uint8_t, 1> request{byte};
  std::array<std::uint8_t, 4> reply{};
  return controller.super_command(proto::pass_through_code(proto::CMD_APPLY_PARAMS), 1, 0, request.data(),
                                  reply.data());
}

std::pair<int, int> stamp_date_time(Controller& controller, Clock& clock) {
  const std::tm now = clock.local_time();
  const proto::DateTimeWords words =
      proto::pack_date_time({now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec});
  const int date_result = write_param_i32(controller, proto::param::kDateStamp, words.date);
  // The time write is attempted even when the date write failed, and both codes are returned.
  const int time_result = write_param_i32(controller, proto::param::kTimeStamp, words.time);
  return {date_result, time_result};
}

int write_date_time(Controller& controller, Clock& clock) {
  // The two write codes are dropped and the result is 0 either way; use stamp_date_time when the
  // codes matter.
  stamp_date_time(controller, clock);
  return 0;
}

}  // namespace tunewright
