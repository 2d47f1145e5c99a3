// The call lock: one export at a time talks to the controller.
//
// Every locked export opens with begin_call and, when that returned 0, leaves
// through finish_call with its result. The lock is not re-entrant: while it
// is held, call only unlocked internals, never another locked export.
#pragma once

namespace movaris::sdk {

enum class LockResults {
  export_call,  // 31 before movaris_initial, -3 on time-out
  pass_through  // movaris_super_command: 131 and 197
};

// 0 when the lock is now held by the caller; otherwise the result to return
// at once (no I/O happened, nothing to release).
int begin_call(LockResults results = LockResults::export_call);

// Releases the lock; a result of 31 also leaves the "Comunication timeout"
// line in the trace. Returns result unchanged.
int finish_call(int result);

// The nominal wait for the lock.
inline constexpr int kCallLockWaitMs = 5000;

}  // namespace movaris::sdk
