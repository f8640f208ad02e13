// Subscribing a row of delegates to their events and back, for the audio area's listeners.
#pragma once

#include "base/core/kt_log.h"
#include "framework/message_system.h"

#include <cstdint>

// Each delegate not yet subscribed to names[i]; a refusal is logged under owner.
inline void subscribeDelegates(MessageDelegate* delegates, const char* const* names, uint32_t count, const char* owner) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; bus != nullptr && i < count; ++i)
    if (delegates[i].hash == 0 && bus->subscribe(names[i], &delegates[i]) != 0)
      KtLog::warning("GAME", "%s: cannot hear %s\n", owner, names[i]);
}

// Every subscribed delegate off the bus (forgotten too when the bus is gone).
inline void unsubscribeDelegates(MessageDelegate* delegates, uint32_t count) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; i < count; ++i) {
    if (bus != nullptr && delegates[i].hash != 0) bus->unsubscribe(delegates[i].hash, &delegates[i]);
    delegates[i].hash = 0;
  }
}
