// The presence stack's pushes and pops.
#include "online/kt_presence_stack.h"

KtErrorCode KtPresenceStack::push(uint32_t id) {
  if (m_count == kMaxIds) return KtError::setLast(KtErr::kNoMemory);
  m_ids[m_count++] = id;
  m_current = static_cast<int32_t>(id);
  changed();
  return 0;
}

KtErrorCode KtPresenceStack::pop() {
  if (m_count == 0) return KtError::setLast(KtErr::kNotFound);
  --m_count;
  m_current = m_count == 0 ? kNone : static_cast<int32_t>(m_ids[m_count - 1]);
  changed();
  return 0;
}

void KtPresenceStack::changed() {
  if (m_restartOnChange) (void)m_timer.reset();
}
