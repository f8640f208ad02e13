// The broadcaster: subscriptions, publishing and the delivery pass.
#include "base/messaging/kt_message_broadcaster.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_handle.h"

// Queues messages and later delivers each one to the subscribers listed under its name. enqueue
// takes ownership, processMessages pops in order, delivers and destroys, and the destructor
// destroys what is still queued. Subscriptions are pairs of names kept sorted by this comparison,
// so equal_range finds the pairs for a message.
bool KtMessageBroadcaster::NameLess::operator()(const Name& a, const Name& b) const {
  return KtString::compare(a.c_str(), b.c_str()) < 0;
}

KtMessageBroadcaster::KtMessageBroadcaster(const char* name, KtIAllocPool* messagePool, KtIAllocPool* queuePool)
    : KtNamedObject(name), m_messagePool(messagePool) {
  m_queue.init(queuePool);
}

KtMessageBroadcaster::~KtMessageBroadcaster() {
  KtMutexLock lock(m_mutex);
  void* message;
  while (m_queue.pop(&message)) destroyMessage(static_cast<KtMessage*>(message));
}

KtErrorCode KtMessageBroadcaster::subscribe(const char* messageName, const char* subscriberName) {
  if (!messageName || !subscriberName) return KtError::setLast(KtErr::kInvalid);
  m_subscribers.emplace(Name(messageName), Name(subscriberName));
  return 0;
}

KtErrorCode KtMessageBroadcaster::unsubscribe(const char* messageName, const char* subscriberName) {
  if (!messageName || !subscriberName) return KtError::setLast(KtErr::kInvalid);
  const Name subscriber(subscriberName);
  auto range = m_subscribers.equal_range(Name(messageName));
  for (auto it = range.first; it != range.second; ++it) {
    // Several subscribers can share a message name, so the second name decides; one call removes
    // one pair.
    if (KtString::compare(it->second.c_str(), subscriber.c_str()) == 0) {
      m_subscribers.erase(it);
      return 0;
    }
  }
  return KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtMessageBroadcaster::enqueue(KtMessage* message) {
  const KtErrorCode code = m_queue.push(message);
  // The message is destroyed after a failed push too, so a caller must not delete it or try again
  // with it.
  if (code != 0) destroyMessage(message);
  return code;
}

void KtMessageBroadcaster::destroyMessage(KtMessage* message) {
  KtMutexLock lock(m_mutex);
  ktPoolDelete(m_messagePool, message);
}

KtErrorCode KtMessageBroadcaster::processMessages() {
  void* popped;
  // Messages enqueued during delivery are handled in this same pass, since the loop runs until the
  // queue is empty.
  while (m_queue.pop(&popped)) {
    auto* message = static_cast<KtMessage*>(popped);
    // names longer than 63 characters match on their first 63
    const Name name(message->getName());
    auto range = m_subscribers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
      KtObjectHandle subscriber;
      // The name is looked up at each delivery, so a subscriber may register after it subscribes.
      KtObjectDirectory::findByName(subscriber, it->second.c_str());
      message->deliverTo(&subscriber);
    }
    destroyMessage(message);
  }
  return 0;
}
