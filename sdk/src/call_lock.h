// The call lock: one export at a time talks to the controller.
//
// Every locked export holds a CallScope for its work:
//
//   CallScope call;
//   if (!call.held()) return call.refusal();
//   ...
//   return call.finish(result);
//
// The scope releases the lock on every path out of the export; finish()
// hands it the export's result, and a result of 31 leaves the "Comunication
// timeout" line in the trace once the lock is free. The lock is not
// re-entrant: while it is held, call only unlocked internals, never another
// locked export.
#pragma once

namespace movaris::sdk {

enum class LockResults {
  export_call,  // 31 before movaris_initial, -3 on time-out
  pass_through  // movaris_super_command: 131 and 197
};

// The nominal wait for the lock.
inline constexpr int kCallLockWaitMs = 5000;

class CallScope {
 public:
  explicit CallScope(LockResults results = LockResults::export_call);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // Whether the caller now holds the lock.
  bool held() const { return refusal_ == 0; }
  // When not held: the result to return at once (no I/O happened).
  int refusal() const { return refusal_; }
  // The export's result, returned unchanged.
  int finish(int result) {
    result_ = result;
    return result;
  }

 private:
  int refusal_;
  int result_ = 0;
};

}  // namespace movaris::sdk
