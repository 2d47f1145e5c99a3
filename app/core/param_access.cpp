#include "tunewright/param_access.h"

#include <array>
#include <bit>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"

namespace tunewright {

namespace proto = movaris::protocol;

int read_param_u32(int number, std::uint32_t* value, Controller& controller) {
  std::array<std::uint8_t, 2> request{};
  std::array<std::uint8_t, 4> reply{};
  proto::put_u16_be(static_cast<std::uint32_t>(number), request.data());
  const int result =
      controller.super_command(proto::pass_through_code(proto::CMD_READ_PARAM), 2, 4, request.data(), reply.data());
  *value = result == 0 ? proto::get_u32_be(reply.data()) : 0;
  return result;
}

int read_param_i32(int number, std::int32_t* value, Controller& controller) {
  std::uint32_t bits = 0;
  const int result = read_param_u32(number, &bits, controller);
  *value = static_cast<std::int32_t>(bits);
  return result;
}

int read_param_f32(int number, float* value, Controller& controller) {
  std::uint32_t bits = 0;
  const int result = read_param_u32(number, &bits, controller);
  *value = std::bit_cast<float>(bits);
  return result;
}

namespace {

int write_param_bits(int number, std::uint32_t bits, Controller& controller) {
  std::array<std::uint8_t, 6> request{};
  std::array<std::uint8_t, 4> scratch{};
  proto::put_u16_be(static_cast<std::uint32_t>(number), request.data());
  proto::put_u32_be(bits, request.data() + 2);
  return controller.super_command(proto::pass_through_code(proto::CMD_WRITE_PARAM), 6, 0, request.data(),
                                  scratch.data());
}

}  // namespace

int write_param_f32(int number, float value, Controller& controller) {
  return write_param_bits(number, std::bit_cast<std::uint32_t>(value), controller);
}

int write_param_i32(int number, std::int32_t value, Controller& controller) {
  return write_param_bits(number, static_cast<std::uint32_t>(value), controller);
}

std::pair<int, int> stamp_date_time(Clock& clock, Controller& controller) {
  const std::tm now = clock.local_time();
  const std::int32_t date = (now.tm_year + 1900) * 10000 + (now.tm_mon + 1) * 100 + now.tm_mday;
  const std::int32_t time = now.tm_hour * 10000 + now.tm_min * 100 + now.tm_sec;
  const int date_result = write_param_i32(25, date, controller);
  const int time_result = write_param_i32(26, time, controller);
  return {date_result, time_result};
}

int write_date_time(Clock& clock, Controller& controller) {
  stamp_date_time(clock, controller);
  return 0;
}

}  // namespace tunewright
