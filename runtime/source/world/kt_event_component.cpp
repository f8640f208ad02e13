// The event component's listener list.
#include "world/kt_event_component.h"

#include "base/core/memory/kt_memory_system.h"

KT_DEFINE_TYPE(KtEventComponent, "Event", &KtGameComponent::s_typeInfo);

KtEventComponent::KtEventComponent() : m_listeners(&KtMemorySystem::getDefault()) {
  (void)m_listeners.setCapacity(0, KtVector<Entry>::kUnbounded);  // no buffer yet: cannot fail
}

KtErrorCode KtEventComponent::addListener(uint32_t eventId, const Listener& listener) {
  return m_listeners.append(Entry{eventId, listener});
}

void KtEventComponent::fire(uint32_t eventId) {
  for (uint32_t i = 0; i < m_listeners.count(); ++i)
    if (m_listeners[i].eventId == eventId) m_listeners[i].listener(eventId);
}
