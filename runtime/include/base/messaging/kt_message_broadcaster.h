// Hands each published message to every object subscribed to its name, found by name in the
// directory when the message is delivered.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/messaging/kt_locked_queue.h"
#include "base/messaging/kt_message.h"
#include "base/messaging/kt_named_object.h"

#include <map>
#include <new>

class KtMessageBroadcaster : public KtNamedObject {
public:
  static constexpr uint32_t kNameCapacity = 64;

  KtMessageBroadcaster(const char* name, KtIAllocPool* messagePool, KtIAllocPool* queuePool);
  ~KtMessageBroadcaster() override;

  // Adds (message name, subscriber name); names are matched on their first 63 characters.
  // Subscriptions change only while no pass runs.
  [[nodiscard]] KtErrorCode subscribe(const char* messageName, const char* subscriberName);
  // Removes one equal pair; 2 when there is none.
  [[nodiscard]] KtErrorCode unsubscribe(const char* messageName, const char* subscriberName);

  // Copies the message into the message pool and queues it; any thread. 12 when either pool
  // is exhausted (nothing queued).
  template <class M>
  [[nodiscard]] KtErrorCode publish(const M& message) {
    void* block = m_messagePool->allocateAligned(sizeof(M), alignof(M));
    if (!block) return KtError::setLast(KtErr::kNoMemory);
    return enqueue(new (block) M(message));
  }

  // Delivers every queued message to its subscribers, then destroys it; always 0.
  [[nodiscard]] KtErrorCode processMessages();
  uint32_t getSubscriptionCount() const { return static_cast<uint32_t>(m_subscribers.size()); }

private:
  using Name = KtFixedString<kNameCapacity>;
  struct NameLess {
    bool operator()(const Name& a, const Name& b) const;
  };

  [[nodiscard]] KtErrorCode enqueue(KtMessage* message);
  void destroyMessage(KtMessage* message);

  std::multimap<Name, Name, NameLess> m_subscribers;
  KtIAllocPool* m_messagePool;
  KtMutex m_mutex;
  KtLockedQueue m_queue;
};
