// The stand-in event component.
#include "world/standin/kt_event_component.h"

// Keeps a fixed-size list of listeners, each tied to an event id, and calls those whose id matches
// in the order they were added.
KT_DEFINE_TYPE(KtEventComponent, "Event", &KtGameComponent::s_typeInfo);

KtErrorCode KtEventComponent::addListener(uint32_t eventId, const Listener& listener) {
  KT_FAIL_IF(m_count == kMaxListeners, KtErr::kNoRoom, "Event %s: no room for a listener", name.text);
  m_entries[m_count++] = Entry{eventId, listener};
  return 0;
}

void KtEventComponent::fire(uint32_t eventId) {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_entries[i].eventId == eventId) m_entries[i].listener(eventId);
}
