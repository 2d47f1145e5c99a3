// Reading and writing one controller parameter, and the date stamp P25/P26.
//
// Parameters are P0..P1999, each 32 bits: an int32 or the bits of a float32.
// Results are those of movaris_super_command: 0 success, else a library
// result code or the controller's status or result byte. Nothing here keeps
// state or retries; any thread may call (the library serialises exchanges).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tunewright/clock.h"
#include "tunewright/controller.h"

namespace tunewright {

// A value read from the controller: there only when the read succeeded, so
// that a failed read can never pass for a value. result keeps the read's
// result for the messages that name it.
template <class T>
struct Read {
  std::optional<T> value;
  int result = 0;

  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& operator*() const { return *value; }
  // For the places that show or compute with whatever they have; a window
  // that writes back checks ok() first.
  T value_or(T fallback) const { return value.value_or(fallback); }
};

Read<std::uint32_t> read_param_u32(Controller& controller, int number);
Read<std::int32_t> read_param_i32(Controller& controller, int number);
// A float parameter: the bits read with read_param_u32.
Read<float> read_param_f32(Controller& controller, int number);

// The parameters a load could not read, in the order it read them.
struct UnreadParam {
  int number = 0;
  int result = 0;

  friend bool operator==(const UnreadParam&, const UnreadParam&) = default;
};
class UnreadParams {
 public:
  // Notes a failed read and passes the read on.
  template <class T>
  Read<T> note(int number, Read<T> read) {
    if (!read) list_.push_back({number, read.result});
    return read;
  }
  void add(const UnreadParam& read) { list_.push_back(read); }
  void add(const UnreadParams& other) { list_.insert(list_.end(), other.list_.begin(), other.list_.end()); }
  bool empty() const { return list_.empty(); }
  bool contains(int number) const;
  const std::vector<UnreadParam>& list() const { return list_; }
  // The parameter numbers.
  std::vector<int> numbers() const;

 private:
  std::vector<UnreadParam> list_;
};
int write_param_f32(Controller& controller, int number, float value);
int write_param_i32(Controller& controller, int number, std::int32_t value);

// CMD_APPLY_PARAMS: the controller takes up the parameters written since.
// Its one request byte is whatever the caller's send buffer held.
int apply_written_params(Controller& controller, std::uint8_t byte);

// P25 := YYYYMMDD and P26 := HHMMSS of the PC's local time; the results of
// the two writes, in that order.
std::pair<int, int> stamp_date_time(Controller& controller, Clock& clock);
// The same with the results ignored; always 0. The caller makes the values
// permanent with the flash store.
int write_date_time(Controller& controller, Clock& clock);

}  // namespace tunewright
