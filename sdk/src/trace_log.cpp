/*
 * Writes the trace log and keeps its state in the shared LibraryState::trace record.
 * write_error_log is the single writer: under trace.mutex it opens the file and writes the header
 * on the first request, then numbers, filters and appends one entry per call. trace_call only
 * formats a printf-style line and hands it to write_error_log, so both paths share the same
 * counter, limit and repeat filter.
 */
#include "trace_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "c_format.h"
#include "library_state.h"
#include "movaris/protocol/controller_params.h"

namespace movaris::sdk {

namespace {

// A null stream (the file could not be opened) silently drops every line. Each line ends in CRLF
// and is flushed at once, so the file holds every entry written so far.
void write_line(TraceState& trace, const std::string& text) {
  if (trace.stream == nullptr) return;
  std::fputs(text.c_str(), trace.stream);
  std::fputs("\r\n", trace.stream);
  std::fflush(trace.stream);
}

void open_file(LibraryState& s) {
  const LocalTime t = s.clock->local_time();
  const std::string name =
      format_c("Movaris Log %d-%d-%d %d-%d-%d.txt", t.year, t.month, t.day, t.hour, t.minute, t.second);
  s.trace.stream = std::fopen(name.c_str(), "wbe");
}

void write_header(LibraryState& s) {
  TraceState& trace = s.trace;
  // Prints the absolute value of a monitor word; the serial line lists words 3, 2, 1, 0 in that
  // order.
  const auto serial = [&s](int word) { return std::llabs(static_cast<long long>(s.monitor_copy[word].load())); };
  std::string config = "Function config:";
  for (int i = 0; i < protocol::kFunctionConfigCount; ++i)
    config += format_c(i == 0 ? "%d" : "-%d", s.param(protocol::kFunctionConfigFirst + i));
  const std::string lines[] = {
      format_c("Brennick Error log,Movaris.DLL Ver%.2f", kLibraryVersionNumber),
      format_c("Controller type: %d, Firmware Ver:%d", s.controller_type.load(), s.mdsp_version.load()),
      format_c("Controller CPU SN:%lld,%lld,%lld,%lld", serial(3), serial(2), serial(1), serial(0)),
      config,
      format_c("Controller RTC: Data: %d, Time: %d", s.rtc_date.load(), s.rtc_time.load()),
      "Details are as follows:",
  };
  for (const std::string& line : lines) write_line(trace, line);
  // The header's last line seeds the repeat filter, so a first message equal to "Details are as
  // follows:", ignoring case, is not written.
  trace.last_message = lines[std::size(lines) - 1];
}

}  // namespace

bool trace_enabled() { return state().param(protocol::param::kTraceSwitch) == 1; }

void write_error_log(const char* message, int result) {
  if (!trace_enabled()) return;
  LibraryState& s = state();
  TraceState& trace = s.trace;
  const std::lock_guard<std::mutex> guard(trace.mutex);
  // The flag is set before fopen, so a failed open is never retried and the stream stays null for
  // the rest of the process.
  if (!trace.file_attempted) {
    trace.file_attempted = true;
    open_file(s);
  }
  if (!trace.header_written) {
    trace.header_written = true;
    write_header(s);
  }
  // Counted before the limit and repeat checks, so dropped requests still take a number and the
  // NO. values of written entries can have gaps.
  ++trace.request_counter;
  // The check is "greater than", so entries 0 through 1,000,000 pass, which makes 1,000,001
  // written entries.
  if (trace.written_entries > kTraceEntryLimit) return;
  const std::string text = message != nullptr ? message : "";
  if (equal_ignoring_case(text, trace.last_message)) return;
  trace.last_message = text;
  const LocalTime t = s.clock->local_time();
  write_line(trace, format_c("%d-%d-%d %d:%d:%d.%d\tNO.%lld\t%d=%s;", t.year, t.month, t.day, t.hour, t.minute,
                             t.second, t.millisecond, trace.request_counter, result, text.c_str()));
  ++trace.written_entries;
}

void trace_call(int result, const char* format, ...) {
  if (!trace_enabled()) return;
  va_list args;
  va_start(args, format);
  const std::string line = vformat_c(format, args);
  va_end(args);
  write_error_log(line.c_str(), result);
}

}  // namespace movaris::sdk
