// The touch buffer's two halves and their hand-over under one mutex.
#include "platform/ios/kt_touch_event_buffer.h"

namespace {
bool isMove(const KtTouchEvent& e) { return e.phase == KtTouchEvent::kMoved || e.phase == KtTouchEvent::kStationary; }
} // namespace

KtTouchEventBuffer& KtTouchEventBuffer::instance() {
  static KtTouchEventBuffer buffer;
  return buffer;
}

bool KtTouchEventBuffer::append(const KtTouchEvent& event) {
  KtMutexLock lock(m_mutex);
  if (m_stagingCount < static_cast<int32_t>(kMaxEvents)) {
    m_staging[m_stagingCount++] = event;
    return true;
  }
  // Full. A lift must not be lost (the finger would stay down for good): it takes the place of
  // the newest move of its finger, else of the newest move of any; moves themselves are dropped.
  if (event.phase != KtTouchEvent::kEnded) return false;
  int32_t victim = -1;
  for (int32_t i = m_stagingCount - 1; i >= 0 && victim < 0; --i)
    if (isMove(m_staging[i]) && m_staging[i].identity == event.identity) victim = i;
  for (int32_t i = m_stagingCount - 1; i >= 0 && victim < 0; --i)
    if (isMove(m_staging[i])) victim = i;
  if (victim < 0) return false;
  // The move goes and the lift comes last, so every finger's events keep their order.
  for (int32_t i = victim + 1; i < m_stagingCount; ++i) m_staging[i - 1] = m_staging[i];
  m_staging[m_stagingCount - 1] = event;
  return true;
}

void KtTouchEventBuffer::swapFrame() {
  KtMutexLock lock(m_mutex);
  for (uint32_t i = 0; i < kMaxEvents; ++i) m_events[i] = m_staging[i];
  m_count = m_stagingCount;
  m_stagingCount = 0;
}

void KtTouchEventBuffer::reset() {
  KtMutexLock lock(m_mutex);
  for (uint32_t i = 0; i < kMaxEvents; ++i) m_events[i] = m_staging[i] = KtTouchEvent{};
  m_count = m_stagingCount = 0;
  m_enabled = 0;
}

int32_t KtTouchEventBuffer::stagingCount() {
  KtMutexLock lock(m_mutex);
  return m_stagingCount;
}
