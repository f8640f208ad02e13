// The component "Event" of a game object: other components listen on it for engine events,
// which are djb2 hashes of event names. The least that the audio components need until the
// logic system's event graphs land.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtEventComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  using Listener = KtDelegate<void(uint32_t)>;

  KtEventComponent();
  // The delegate is called with the event id whenever the component fires it; 12 without room.
  [[nodiscard]] KtErrorCode addListener(uint32_t eventId, const Listener& listener);
  // Calls every listener of the event in the order they were added.
  void fire(uint32_t eventId);
  uint32_t getListenerCount() const { return m_listeners.count(); }

private:
  struct Entry {
    uint32_t eventId;
    Listener listener;
  };
  KtVector<Entry> m_listeners;
};
