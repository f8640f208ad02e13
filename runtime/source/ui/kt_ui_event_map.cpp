// The UI's named events and their callbacks.
#include "ui/kt_ui_event_map.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_services.h"

struct KtUIEventMap::Entry {
  explicit Entry(KtIAllocPool* pool) : handlers(pool) {}
  char name[kMaxName + 1] = {};  // the map's key points here
  Handlers handlers;
};

KtUIEventMap::KtUIEventMap(KtIUIServices* provider) : m_provider(provider), m_map(provider->getUIPool()) {
  m_map.setMaxCount(0xFFFF);
}

KtUIEventMap::Entry* KtUIEventMap::findEntry(const char* name) {
  char key[kMaxName + 1];
  (void)KtString::copyBounded(key, name, sizeof(key));  // cut as stored
  Entry** found = m_map.find(key);
  return found != nullptr ? *found : nullptr;
}

KtErrorCode KtUIEventMap::add(const char* name, const Handler& handler) {
  KT_FAIL_IF(name == nullptr, KtErr::kInvalid, "UI: an event handler without an event name");
  Entry* entry = findEntry(name);
  if (entry == nullptr) {
    KtIAllocPool* pool = m_provider->getUIPool();
    entry = ktPoolNew<Entry>(pool, pool);
    KT_FAIL_IF(entry == nullptr, KtErr::kNoMemory, "UI: no room for event %s", name);
    (void)KtString::copyBounded(entry->name, name, sizeof(entry->name));
    (void)entry->handlers.setCapacity(0, Handlers::kUnbounded);  // no buffer yet: cannot fail
    if (m_map.insert(entry->name, entry) != 0) {
      ktPoolDelete(pool, entry);
      return KT_FAIL(KtErr::kNoMemory, "UI: no room for event %s", name);
    }
  }
  // A handler that cannot be stored is lost, not the event: the caller hears 0 (12 recorded).
  if (entry->handlers.append(handler) != 0) (void)KtError::setLast(KtErr::kNoMemory);
  return 0;
}

KtErrorCode KtUIEventMap::remove(const char* name, const Handler& handler) {
  Entry* entry = name != nullptr ? findEntry(name) : nullptr;
  if (entry == nullptr) return KtError::setLast(KtErr::kFailed);
  for (uint32_t i = 0; i < entry->handlers.count(); ++i)
    if (entry->handlers[i] == handler) {
      entry->handlers.remove(i);  // keeps the order of the others
      return 0;
    }
  (void)KtError::setLast(KtErr::kNotFound);
  return 0;
}

KtUIEventMap::Handlers* KtUIEventMap::findHandlers(const char* name) {
  Entry* entry = name != nullptr ? findEntry(name) : nullptr;
  return entry != nullptr ? &entry->handlers : nullptr;
}

uint32_t KtUIEventMap::fire(const char* name, void* argument) {
  Handlers* handlers = findHandlers(name);
  if (handlers == nullptr) return 0;
  // A handler may add or remove handlers: walk by index and re-read the count.
  uint32_t called = 0;
  for (uint32_t i = 0; i < handlers->count(); ++i, ++called) {
    const Handler handler = (*handlers)[i];
    handler(argument);
  }
  return called;
}

void KtUIEventMap::clear() {
  KtIAllocPool* pool = m_provider->getUIPool();
  for (auto& pair : m_map) ktPoolDelete(pool, pair.value);
  m_map.clear();
}
