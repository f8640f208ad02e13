// The waitable base and the waits on several objects.
#include "base/sync/kt_waitable.h"

#include "base/core/kt_clock.h"
#include "kt_signal_pool.h"

// Waits on several objects in one of two ways. Waiting for all calls wait on one object after
// another under a shared time limit, while waiting for any collects the objects' handles and
// passes them to the signal pool in a single call. Handles can also be compared for naming the
// same object.
bool KtWaitHandle::sameObject(const KtWaitHandle& other) const {
  if (kind != other.kind || kind == kNone) return false;
  if (kind == kSemaphore || kind == kThread) return handle[0] == other.handle[0];
  return handle[0] == other.handle[0] && handle[1] == other.handle[1];
}

KtErrorCode KtWaitable::wait(uint32_t) { return KtErr::kNotImplemented; }

namespace {

uint64_t nowMs() { return KtClock::ticks() / 1000000ull; }

[[nodiscard]] KtErrorCode waitEach(KtWaitable* const* objects, int count, uint32_t timeoutMs) {
  // Neither value is a span that runs down, so it goes unchanged to each object.
  if (timeoutMs == 0 || timeoutMs == KtWaitable::kForever) {
    for (int i = 0; i < count; ++i) {
      KtErrorCode r = objects[i]->wait(timeoutMs);
      if (r != 0) return r;
    }
    return 0;
  }
  // One deadline covers the whole list: with 100 ms given and 30 ms spent on the first object, the
  // second gets at most 70.
  const uint64_t deadline = nowMs() + timeoutMs;
  KtErrorCode r = 0;
  for (int i = 0; i < count; ++i) {
    uint64_t now = nowMs();
    if (now >= deadline) return KtError::setLast(KtErr::kTimedOut);
    r = objects[i]->wait(static_cast<uint32_t>(deadline - now));
    if (r != 0) return r;
  }
  return r;
}

} // namespace

KtErrorCode KtWaitable::waitMultiple(KtWaitable* const* objects, int count, uint32_t timeoutMs, bool waitAll,
                                     int* outIndex) {
  if (count > kMaxWaitObjects) return KtError::setLast(KtErr::kOutOfDomain);
  // Nothing to wait for (or no array) has no answer that makes sense: reject it.
  if (count <= 0 || objects == nullptr) return KtError::setLast(KtErr::kInvalid);
  for (int i = 0; i < count; ++i)
    if (objects[i] == nullptr) return KtError::setLast(KtErr::kInvalid);
  if (waitAll) return waitEach(objects, count, timeoutMs);

  KtWaitHandle handles[kMaxWaitObjects];
  for (int i = 0; i < count; ++i) {
    objects[i]->getWaitHandle(handles[i]);
    // Only signals have a record in the pool, so a single object of another kind rejects the whole
    // wait.
    if (handles[i].kind != KtWaitHandle::kAutoSignal && handles[i].kind != KtWaitHandle::kManualSignal)
      return KtError::setLast(KtErr::kInvalid);
  }
  int ignored = 0;
  return KtSignalPool::waitAny(handles, count, timeoutMs, outIndex ? outIndex : &ignored);
}
