// The registries of the UI's node and element factories: type code to factory, read from any
// thread, written by the UI module's thread. The registry owns what it holds from registration on.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/sync/kt_semaphore.h"
#include "ui/kt_ui_node_factory.h"

#include <cstdint>

template <class Factory>
class KtUIFactoryRegistry {
public:
  static constexpr uint32_t kInitialBuckets = 8;
  static constexpr uint32_t kMaxEntries = 0xFFFF;

  // Factories are built in the provider's UI pool and go back there when destroyed.
  explicit KtUIFactoryRegistry(KtIUIServices* provider) : m_provider(provider), m_map(provider->getUIPool()) {
    m_map.setMaxCount(kMaxEntries);
  }
  ~KtUIFactoryRegistry() { clear(); }
  KtUIFactoryRegistry(const KtUIFactoryRegistry&) = delete;
  KtUIFactoryRegistry& operator=(const KtUIFactoryRegistry&) = delete;

  // 22 without a factory or code; 37 for a code already taken (the first factory stays and the
  // caller keeps the refused one); 12 without room. All recorded.
  [[nodiscard]] KtErrorCode registerFactory(Factory* factory) {
    if (factory == nullptr || factory->getTypeCode() == 0) return KtError::setLast(KtErr::kInvalid);
    WriteScope write(*this);
    const KtErrorCode code = m_map.insert(factory->getTypeCode(), factory);
    if (code == KtErr::kAlreadyExists) return KtError::setLast(KtErr::kAlreadyStarted);
    if (code != 0) return KtError::setLast(KtErr::kNoMemory);
    return 0;
  }
  // 14 without a factory, 3 when no entry holds it; the factory is not destroyed.
  [[nodiscard]] KtErrorCode unregisterFactory(Factory* factory) {
    if (factory == nullptr) return KtError::setLast(KtErr::kMissingObject);
    WriteScope write(*this);
    for (auto* node = m_map.nodes().first(); node != nullptr; node = m_map.nodes().nextOf(node))
      if (node->element().value == factory) {
        m_map.erase(node);
        return 0;
      }
    return KtError::setLast(KtErr::kNoSuchEntry);
  }
  // The factory of the code; null with 17 recorded when there is none.
  Factory* findFactory(uint32_t code) {
    readBegin();
    Factory** found = m_map.find(code);
    Factory* factory = found != nullptr ? *found : nullptr;
    readEnd();
    // The registry's "no such type" is 17, as callers opening an error scope expect.
    if (factory == nullptr) (void)KtError::setLast(KtErr::kAlreadyExists);
    return factory;
  }
  // Destroys every registered factory and empties the map. No lock: only at shutdown.
  void clear() {
    for (auto& pair : m_map) destroy(pair.value);
    m_map.clear();
  }
  // Ends one factory the way it was built: its destructor, then its memory to the UI pool.
  void destroy(Factory* factory) {
    void* block = dynamic_cast<void*>(factory);
    factory->~Factory();
    ktPoolFree(m_provider->getUIPool(), block);
  }
  uint32_t count() const { return m_map.count(); }
  // Calls visit(factory) for each, in the map's order (for log lines; not under the lock).
  template <class Visit>
  void forEach(Visit visit) {
    for (auto& pair : m_map) visit(pair.value);
  }

private:
  // Readers share the map: the first one in takes the write lock, the last one out gives it back.
  void readBegin() {
    (void)m_readerGuard.wait(KtWaitable::kForever);
    if (m_readers++ == 0) (void)m_writeLock.wait(KtWaitable::kForever);
    (void)m_readerGuard.signal(1);
  }
  void readEnd() {
    (void)m_readerGuard.wait(KtWaitable::kForever);
    if (--m_readers == 0) (void)m_writeLock.signal(1);
    (void)m_readerGuard.signal(1);
  }
  struct WriteScope {
    explicit WriteScope(KtUIFactoryRegistry& r) : registry(r) { (void)registry.m_writeLock.wait(KtWaitable::kForever); }
    ~WriteScope() { (void)registry.m_writeLock.signal(1); }
    KtUIFactoryRegistry& registry;
  };

  KtIUIServices* m_provider;
  KtHashMap<uint32_t, Factory*> m_map;
  KtSemaphore m_readerGuard{1};
  KtSemaphore m_writeLock{1};
  uint32_t m_readers = 0;
};

using KtUINodeFactoryRegistry = KtUIFactoryRegistry<KtUINodeFactory>;
using KtUIElementFactoryRegistry = KtUIFactoryRegistry<KtUIElementFactory>;
