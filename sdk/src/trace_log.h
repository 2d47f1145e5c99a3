// The trace log: "Movaris Log <date> <time>.txt" in the current directory,
// written only while the cached controller parameter P94 is 1.
//
// The file is created at the first trace request of the process and stays
// open until the process ends. Callers may hold the call lock or not: the
// log keeps a lock of its own and never waits on the call lock (its header
// shows the monitor words that movaris_initial read).
#pragma once

namespace movaris::sdk {

// Entries after this many written ones are dropped (1,000,001 per process).
inline constexpr long long kTraceEntryLimit = 1000000;

bool trace_enabled();

// Writes one entry "<time>\tNO.<n>\t<result>=<message>;" unless the trace is
// off, the limit is reached, or the message repeats the last one (ignoring
// letter case).
void write_error_log(const char* message, int result);

// Formats a call line (only when the trace is on) and writes it.
void trace_call(int result, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace movaris::sdk
