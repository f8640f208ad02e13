// Stand-in for the logic layer's event component ("Event"): listeners by event id (the djb2
// hash of the event's name), called when the event fires. The logic layer replaces it.
#pragma once

#include "base/containers/kt_delegate.h"
#include "world/kt_game_component.h"

class KtEventComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxListeners = 16;
  using Listener = KtDelegate<void(uint32_t)>;

  // 0; 28 when the table is full.
  [[nodiscard]] KtErrorCode addListener(uint32_t eventId, const Listener& listener);
  // Calls every listener of the event, in the order they were added.
  void fire(uint32_t eventId);
  uint32_t getListenerCount() const { return m_count; }

private:
  struct Entry {
    uint32_t eventId;
    Listener listener;
  };
  Entry m_entries[kMaxListeners] = {};
  uint32_t m_count = 0;
};
