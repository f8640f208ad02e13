// Signals over records of the fixed pool.
#include "base/sync/kt_signal.h"

#include "base/core/kt_log.h"
#include "kt_signal_pool.h"

// Ties each signal to one pool record by its index. Both constructors claim a record and store its
// index in the wait handle, the destructor gives it back, and wait, set and reset pass that handle
// together with this, so the pool acts only while this signal still owns the record.
KtSignal::KtSignal() { claim(true, false); }

KtSignal::KtSignal(bool autoReset, bool initiallySet) { claim(autoReset, initiallySet); }

void KtSignal::claim(bool autoReset, bool initiallySet) {
  int index = KtSignalPool::claim(this, initiallySet);
  if (index < 0) {
    KtLog::output("CRITICAL ERROR: No more signals, increase KT_SIGNAL_IOS_MAX.\n");
    KtError::setLast(KtErr::kOsResourcesExhausted);
    m_handle = KtWaitHandle{};
    return;
  }
  m_handle.kind = autoReset ? KtWaitHandle::kAutoSignal : KtWaitHandle::kManualSignal;
  m_handle.handle[0] = index;
  m_handle.handle[1] = 0;
}

KtSignal::~KtSignal() {
  // The index is read from the handle, so the release has to come before the handle is cleared.
  if (isValid()) KtSignalPool::release(static_cast<int>(m_handle.handle[0]), this);
  m_handle = KtWaitHandle{};
}

KtErrorCode KtSignal::wait(uint32_t timeoutMs) { return KtSignalPool::waitOne(m_handle, this, timeoutMs); }

KtErrorCode KtSignal::set() { return KtSignalPool::set(m_handle, this); }

KtErrorCode KtSignal::reset() { return KtSignalPool::reset(m_handle, this); }

int KtSignal::liveSignals() { return KtSignalPool::liveCount(); }

int KtSignal::peakSignals() { return KtSignalPool::peakCount(); }

int KtSignal::waitItemsInUse() { return KtSignalPool::waitItemsInUse(); }
