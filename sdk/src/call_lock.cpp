/*
 * Implements CallScope: the constructor takes the library's timed call lock and the destructor
 * releases it. take_lock chooses the refusal codes from LockResults, with one pair for ordinary
 * exports and another for the pass-through command.
 */
#include "call_lock.h"

#include <chrono>
#include <string>

#include "c_format.h"
#include "library_state.h"
#include "movaris.h"
#include "trace_log.h"

namespace movaris::sdk {

namespace {

int take_lock(LockResults results) {
  LibraryState& s = state();
  const bool pass_through = results == LockResults::pass_through;
  // Before movaris_initial marks the lock ready, no wait is attempted.
  if (!s.call_lock_ready.load(std::memory_order_acquire))
    return pass_through ? MOVARIS_RC_NET_SETUP_FAILED : MOVARIS_RC_NO_LINK;
  // The wait is kCallLockWaitMs, passed through scaled_ms.
  if (!s.call_lock.try_lock_for(std::chrono::milliseconds(scaled_ms(kCallLockWaitMs))))
    return pass_through ? MOVARIS_RC_SUPER_LOCK_TIMEOUT : MOVARIS_RC_LOCK_TIMEOUT;
  return MOVARIS_RC_OK;
}

}  // namespace

CallScope::CallScope(LockResults results) : refusal_(take_lock(results)) {}

CallScope::~CallScope() {
  if (!held()) return;
  LibraryState& s = state();
  std::string line;
  if (result_ == MOVARIS_RC_NO_LINK && trace_enabled()) {
    // The counters are read while the lock still guards them.
    line = format_c("Comunication timeout,rtn=%d,lCommunicationCount=%d,iRead_Err_count=%d,iWrite_Err_count=%d)",
                    result_, s.lCommunicationCount.load(), s.iRead_Err_count.load(), s.iWrite_Err_count.load());
  }
  s.call_lock.unlock();
  // The log is written only after unlocking, so the file write happens outside the lock.
  if (!line.empty()) write_error_log(line.c_str(), 0);
}

}  // namespace movaris::sdk
