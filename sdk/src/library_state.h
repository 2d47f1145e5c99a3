// LibraryState: everything the library knows, in one process-global record.
//
// The record lives from load to process end and is never released. Link
// fields, frame buffers and the planning state belong to whoever holds the
// call lock (call_lock.h); values that the lock-free cache getters or the
// trace read are atomics. The trace keeps its own small lock (trace_log.h).
// The links themselves (socket, USB device) live in their transports
// (usb_link.h, net_link.h), used by the exchange under the same lock.
// Time (pauses, local time) comes from one replaceable Clock so tests can run
// the same code without waiting.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "movaris.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/frame.h"
#include "timed_lock.h"

namespace movaris::sdk {

using protocol::kAxisCount;
using protocol::kParameterCount;

inline constexpr int kInfoRegisterCount = 20;  // registers 230..249
inline constexpr int kMonitorWords = 14;

inline constexpr std::int32_t kLibraryVersion = 491;  // 4.91 x 100
inline constexpr double kLibraryVersionNumber = 4.91;
inline constexpr std::int32_t kBuildDate = 20230906;

// Controller types carried in identity word 3. Which value the status read
// remaps is ours to choose; the default is what the record holds before the
// first identity read.
inline constexpr std::int32_t kDefaultControllerType = 0;
inline constexpr std::int32_t kAlternativeControllerType = 3;

// Info register indexes (code - 230).
inline constexpr int kRegVersion = 0;
inline constexpr int kRegBuildDate = 1;
inline constexpr int kRegPcDate = 2;
inline constexpr int kRegPcTime = 3;
inline constexpr int kRegFirstCleared = 4;  // 234..244 zeroed by movaris_initial
inline constexpr int kRegLastCleared = 14;
inline constexpr int kRegTransport = 17;    // 247
inline constexpr int kRegKeepNetwork = 18;  // 248

enum TransportKind : std::int32_t {
  TRANSPORT_USB = MOVARIS_TRANSPORT_USB,
  TRANSPORT_NETWORK = MOVARIS_TRANSPORT_NETWORK,
  TRANSPORT_NONE = MOVARIS_TRANSPORT_NONE
};

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Source of pauses and wall-clock time. The library asks for nominal pauses
// (100 ms between attempts, 50 ms after the joystick switch ...).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void pause(std::chrono::milliseconds nominal) = 0;
  virtual LocalTime local_time() = 0;
};

// The real clock: sleeps nominal x time_scale, reads the local time.
Clock& system_clock();

struct TraceState {
  std::mutex mutex;
  bool file_attempted = false;
  std::FILE* stream = nullptr;  // null when the file could not be created: writes vanish
  bool header_written = false;
  long long request_counter = 0;
  long long written_entries = 0;
  std::string last_message;
};

struct LibraryState {
  // ---- lock: created (made usable) by the first movaris_initial, never closed.
  TimedLock call_lock;
  std::atomic<bool> call_lock_ready{false};

  // ---- link: the exchange's; used under the call lock unless atomic.
  std::atomic<int> connected{0};
  std::atomic<int> initialising{0};
  std::atomic<int> lCommunicationCount{0};
  std::atomic<int> iRead_Err_count{0};
  std::atomic<int> iWrite_Err_count{0};
  // Reply time-outs, chosen by the pass-through for every later exchange.
  int usb_timeout_ms = protocol::kReplyWaitMs;
  int net_timeout_ms = protocol::kReplyWaitMs;

  // ---- frames.
  protocol::Frame request{};
  protocol::Frame send_frame{};
  protocol::Frame raw_reply{};
  protocol::Frame reply{};

  // ---- identity and clock.
  std::atomic<std::int32_t> mdsp_version{0};
  std::atomic<std::int32_t> fpga_version{0};
  std::atomic<std::int32_t> identity_word3{0};
  std::atomic<std::int32_t> controller_type{kDefaultControllerType};
  std::atomic<std::int32_t> rtc_date{20181025};
  std::atomic<std::int32_t> rtc_time{1030};
  std::atomic<std::int32_t> rtc_third{0};
  std::array<std::atomic<std::int32_t>, kMonitorWords> monitor_copy{};

  // ---- parameter cache and info registers. Cache slot 2000 (register 2250)
  // is info register 230: use param_slot().
  std::array<std::atomic<std::int32_t>, kParameterCount> ParamCache{};
  std::array<std::atomic<std::int32_t>, kInfoRegisterCount> info_registers{};

  // ---- speed planning.
  std::array<std::atomic<double>, kAxisCount> axis_accel_time{};
  std::array<std::atomic<double>, kAxisCount> axis_max_speed{};
  int homed_since_move = 0;
  std::array<double, kAxisCount> jog_max_speed{};

  // ---- status caches (filled by the reads; used under the lock unless atomic).
  std::uint32_t motion_flags = 0;
  std::uint16_t count_status = 0;
  std::uint16_t error_code = 0;
  std::int32_t last_traced_error = 0;
  std::uint16_t input_word = 0xFFFF;
  std::atomic<std::int32_t> output_word{0xFFFF};
  std::array<int, kAxisCount> axis_status{};
  std::array<double, kAxisCount> positions{};
  std::array<std::int32_t, kAxisCount> pulse_counts{};
  std::array<std::int32_t, 6> joystick_cache{};

  // ---- trace log.
  TraceState trace;

  // ---- time. time_scale multiplies real pauses, transfer time-outs and the
  // lock wait (1 in use; tests shorten it).
  std::atomic<double> time_scale{1.0};
  Clock* clock = &system_clock();

  std::int32_t transport() const { return info_registers[kRegTransport].load(); }
  void set_transport(std::int32_t kind) { info_registers[kRegTransport].store(kind); }
  bool keep_network() const { return info_registers[kRegKeepNetwork].load() != 0; }

  std::atomic<std::int32_t>& param_slot(int index) {
    return index == kParameterCount ? info_registers[kRegVersion] : ParamCache[static_cast<std::size_t>(index)];
  }
  std::int32_t param(int number) const { return ParamCache[static_cast<std::size_t>(number)].load(); }
};

LibraryState& state();

// The result of a cache read: 31 while the link is not connected, else 0.
int cache_result();

// Nominal milliseconds scaled by time_scale (never below 1 ms).
int scaled_ms(int nominal_ms);
// A pause through the record's clock.
void pause_ms(int nominal_ms);

}  // namespace movaris::sdk
