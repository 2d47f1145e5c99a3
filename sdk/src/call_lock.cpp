#include "call_lock.h"

#include <chrono>

#include "c_format.h"
#include "library_state.h"
#include "movaris.h"
#include "trace_log.h"

namespace movaris::sdk {

int begin_call(LockResults results) {
  LibraryState& s = state();
  const bool pass_through = results == LockResults::pass_through;
  if (!s.call_lock_ready.load(std::memory_order_acquire))
    return pass_through ? MOVARIS_RC_NET_SETUP_FAILED : MOVARIS_RC_NO_LINK;
  if (!s.call_lock.try_lock_for(std::chrono::milliseconds(scaled_ms(kCallLockWaitMs))))
    return pass_through ? MOVARIS_RC_SUPER_LOCK_TIMEOUT : MOVARIS_RC_LOCK_TIMEOUT;
  return 0;
}

int finish_call(int result) {
  LibraryState& s = state();
  std::string line;
  if (result == MOVARIS_RC_NO_LINK && trace_enabled()) {
    // The counters are read while the lock still guards them.
    line = format_c("Comunication timeout,rtn=%d,lCommunicationCount=%d,iRead_Err_count=%d,iWrite_Err_count=%d)",
                    result, s.lCommunicationCount.load(), s.iRead_Err_count.load(), s.iWrite_Err_count.load());
  }
  s.call_lock.unlock();
  if (!line.empty()) write_error_log(line.c_str(), 0);
  return result;
}

}  // namespace movaris::sdk
