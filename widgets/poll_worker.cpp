#include "tunewright/widgets/poll_worker.h"

#include <utility>

namespace tunewright {

bool PollWorker::run(std::function<Apply()> reads) {
  if (busy_) return false;
  busy_ = true;
  const unsigned generation = ++generation_;
  worker_.start([this, reads = std::move(reads), generation] {
    Apply apply = reads();
    QMetaObject::invokeMethod(
        &context_,
        [this, apply = std::move(apply), generation] {
          // A result dropped meanwhile (or of an earlier run) is not applied.
          if (generation != generation_) return;
          busy_ = false;
          if (apply) apply();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void PollWorker::drop() {
  worker_.join();
  ++generation_;
  busy_ = false;
}

}  // namespace tunewright
