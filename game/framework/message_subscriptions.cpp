#include "framework/message_subscriptions.h"

#include "base/core/kt_log.h"
#include "framework/message_system.h"

void subscribeMessages(const MessageSubscription* list, uint32_t count, bool on, const char* owner) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; i < count; ++i) {
    MessageDelegate* delegate = list[i].delegate;
    if (on && bus != nullptr && delegate->hash == 0 && bus->subscribe(list[i].name, delegate) != 0)
      KtLog::warning("GAME", "%s: %s will not be heard\n", owner, list[i].name);
    if (!on && delegate->hash != 0) {
      if (bus != nullptr) bus->unsubscribe(delegate->hash, delegate);
      delegate->hash = 0;
    }
  }
}
