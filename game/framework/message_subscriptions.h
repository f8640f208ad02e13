// Subscribing a system's set of named events at once.
#pragma once

#include <cstdint>

class MessageDelegate;

struct MessageSubscription {
  const char* name;
  MessageDelegate* delegate;
};

// On: subscribes each delegate not yet subscribed; a refused one logs "<owner>: <name> will not
// be heard". Off: unsubscribes each that is. Both in list order; nothing happens on the bus
// side without a bus, but the delegates are still marked unsubscribed.
void subscribeMessages(const MessageSubscription* list, uint32_t count, bool on, const char* owner);
