// The touch buffer's two halves and their hand-over under one mutex.
#include "platform/ios/kt_touch_event_buffer.h"

KtTouchEventBuffer& KtTouchEventBuffer::instance() {
  static KtTouchEventBuffer buffer;
  return buffer;
}

bool KtTouchEventBuffer::append(const KtTouchEvent& event) {
  KtMutexLock lock(m_mutex);
  if (m_stagingCount >= static_cast<int32_t>(kMaxEvents)) return false;
  m_staging[m_stagingCount++] = event;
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
