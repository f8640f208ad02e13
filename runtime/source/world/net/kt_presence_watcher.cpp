// The presence watcher's polling and its listener list.
#include "world/net/kt_presence_watcher.h"

// Turns changes of a polled service state into listener calls and answers queries about one local
// user. update compares m_serviceState with the last state it reported, so a change that reverts
// between two updates goes unheard.
KtPresenceWatcher::KtPresenceWatcher(KtIAllocPool* pool) : m_listeners(pool) {
  (void)m_listeners.setCapacity(0, KtVector<KtIPresenceListener*>::kUnbounded);  // no buffer yet: cannot fail
}

void KtPresenceWatcher::update() {
  if (m_serviceState == m_state) return;
  const uint32_t old = m_state;
  // Stored before the calls, so a listener that calls update again finds nothing new to report.
  m_state = m_serviceState;
  for (uint32_t i = 0; i < m_listeners.count(); ++i) m_listeners[i]->onPresenceChanged(old, m_state);
}

uint32_t KtPresenceWatcher::getLocalUsers(const KtPresenceUser** out, uint32_t max) const {
  if (!m_hasUser || max == 0 || out == nullptr) return 0;
  out[0] = &m_user;
  return 1;
}

// A listener already in the list is refused with 1, which is why removeListener can stop at its
// first match.
KtErrorCode KtPresenceWatcher::addListener(KtIPresenceListener* listener) {
  for (uint32_t i = 0; i < m_listeners.count(); ++i)
    if (m_listeners[i] == listener) return 1;
  return m_listeners.append(listener);
}

void KtPresenceWatcher::removeListener(KtIPresenceListener* listener) {
  for (uint32_t i = 0; i < m_listeners.count(); ++i) {
    if (m_listeners[i] != listener) continue;
    m_listeners.remove(i);
    return;
  }
}

// State 0 means no user: getLocalUsers then returns 0 and leaves its output alone.
void KtPresenceWatcher::setLocalUser(uint32_t state, KtErrorCode readiness) {
  m_hasUser = state != 0;
  m_user.state = state;
  m_user.readiness = readiness;
}
