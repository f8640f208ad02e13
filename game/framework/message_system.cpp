// The named-event bus: subscription lists by event hash, dispatch that tolerates changes
// made from inside a subscriber.
#include "message_system.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"

KT_DEFINE_TYPE(MessageSystem, "MessageSystem", &KtOtiNullClass);

namespace {
MessageSystem* g_bus = nullptr;
} // namespace

MessageDelegate::~MessageDelegate() {
  if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(hash, this);
}

MessageSystem::MessageSystem(KtIAllocPool* pool) : m_pool(pool), m_subscribers(pool) {
  m_subscribers.setMaxCount(kMaxEvents);
  g_bus = this;
}

MessageSystem::~MessageSystem() {
  for (auto& pair : m_subscribers) ktPoolDelete(m_pool, pair.value);
  m_subscribers.clear();
  if (g_bus == this) g_bus = nullptr;
}

MessageSystem* MessageSystem::get() { return g_bus; }

uint32_t MessageSystem::hashName(const char* name) { return KtHash::djb2(name); }

MessageSystem::List* MessageSystem::createList(uint32_t hash, KtErrorCode& code) {
  if (m_subscribers.count() >= kMaxEvents) {
    code = KtError::setLast(KtErr::kNoRoom);
    return nullptr;
  }
  List* list = ktPoolNew<List>(m_pool, m_pool);
  if (list == nullptr) {
    code = KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  code = m_subscribers.insert(hash, list);
  if (code != 0) {
    ktPoolDelete(m_pool, list);
    code = KtError::setLast(code);
    return nullptr;
  }
  return list;
}

void MessageSystem::destroyList(uint32_t hash, List* list) {
  (void)m_subscribers.erase(hash);
  ktPoolDelete(m_pool, list);
}

KtErrorCode MessageSystem::subscribe(const char* name, MessageDelegate* delegate) {
  const uint32_t hash = hashName(name);
  delegate->name = name;
  delegate->hash = hash;
  List** found = m_subscribers.find(hash);
  KtErrorCode code = 0;
  List* list = found != nullptr ? *found : createList(hash, code);
  if (list == nullptr) return code;
  KtListLink* before = list->sentinel();
  for (auto* at = list->sentinel()->next; at != list->sentinel(); at = at->next) {
    MessageDelegate* other = static_cast<List::Node*>(at)->element().delegate;
    if (other != nullptr && other->priority >= delegate->priority) {
      before = at;
      break;
    }
  }
  code = list->insert(before, Entry{delegate, m_serial});
  // A list made for this delegate alone must not stay behind empty.
  if (code != 0 && list->count() == 0 && m_depth == 0) destroyList(hash, list);
  return code;
}

void MessageSystem::unsubscribe(uint32_t hash, MessageDelegate* delegate) {
  List** found = m_subscribers.find(hash);
  if (found == nullptr) return;
  List* list = *found;
  for (auto* at = list->sentinel()->next; at != list->sentinel(); at = at->next) {
    auto* node = static_cast<List::Node*>(at);
    if (node->element().delegate != delegate) continue;
    if (m_depth > 0) {
      // A dispatch may be holding this node as its next step: only mark it.
      node->element().delegate = nullptr;
      m_sweepPending = true;
      return;
    }
    list->remove(node);
    if (list->count() == 0) destroyList(hash, list);
    return;
  }
}

void MessageSystem::post(MessageRecord* record, const char* name, uint32_t size) {
  record->hash = hashName(name);
  record->size = size;
  dispatch(record);
}

void MessageSystem::dispatch(MessageRecord* record) {
  List** found = m_subscribers.find(record->hash);
  if (found == nullptr) return;
  List* list = *found;
  const uint64_t serial = ++m_serial;
  ++m_depth;
  for (auto* at = list->sentinel()->next; at != list->sentinel();) {
    const Entry& entry = static_cast<List::Node*>(at)->element();
    at = at->next;
    if (entry.delegate != nullptr && entry.since < serial) entry.delegate->callback(record);
  }
  if (--m_depth == 0 && m_sweepPending) sweep();
}

void MessageSystem::sweep() {
  m_sweepPending = false;
  for (auto it = m_subscribers.begin(); it != m_subscribers.end();) {
    List* list = (*it).value;
    const uint32_t hash = (*it).key;
    ++it;
    for (auto* at = list->sentinel()->next; at != list->sentinel();) {
      auto* node = static_cast<List::Node*>(at);
      at = at->next;
      if (node->element().delegate == nullptr) list->remove(node);
    }
    if (list->count() == 0) destroyList(hash, list);
  }
}

uint32_t MessageSystem::getSubscriberCount(uint32_t hash) {
  List** found = m_subscribers.find(hash);
  if (found == nullptr) return 0;
  uint32_t count = 0;
  for (auto* at = (*found)->sentinel()->next; at != (*found)->sentinel(); at = at->next)
    count += static_cast<List::Node*>(at)->element().delegate != nullptr ? 1 : 0;
  return count;
}
