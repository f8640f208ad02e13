// The UI's property access over the engine's property store.
#include "world/ui/kt_ui_property_bridge.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "world/kt_property_store.h"

#include <cstring>

// The store's object for one UI owner: publishes what the owner declares, under its path.
class KtUIPropertyBridge::Adapter final : public KtPropertyObject, private KtIUIPropertyRegistrar {
public:
  // The hash is taken with djb2, the same function unregisterObject() applies to its name, and it
  // is what finds the adapter again. The name string itself is not kept.
  Adapter(KtIUIPropertyOwner* owner, const char* name) : m_owner(owner), m_hash(KtHash::djb2(name)) {}
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) override {
    // declare() is handed neither the store nor the path, so both are parked in members before the
    // owner runs. The store pointer returns to null afterwards, which makes declare() valid only
    // while declareProperties() is running.
    m_publishing = &store;
    m_path = path;
    m_owner->declareProperties(*this, 0);
    m_publishing = nullptr;
    return 0;
  }
  uint32_t getHash() const { return m_hash; }

private:
  KtErrorCode declare(const char* name, void* address, uint32_t size, uint32_t) override {
    return m_publishing->publishValue(m_path, name, address, size, nullptr);
  }

  KtIUIPropertyOwner* m_owner;
  uint32_t m_hash;
  KtPropertyStore* m_publishing = nullptr;
  KtPropertyPath m_path;
};

namespace {
KtPropertyHandle toStore(const KtUIPropertyHandle& handle) { return {handle.hash, handle.kind, handle.slot}; }
KtUIPropertyHandle toUI(const KtPropertyHandle& handle) { return {handle.hash, handle.kind, handle.slot}; }
} // namespace

KtUIPropertyBridge::KtUIPropertyBridge(KtIAllocPool* allocator, KtPropertyStore* store)
    : m_allocator(allocator), m_store(store), m_adapters(allocator) {
  (void)m_adapters.setCapacity(0, KtVector<Adapter*>::kUnbounded);
}

KtUIPropertyBridge::~KtUIPropertyBridge() {
  // The adapters come from this allocator and belong to the bridge, so each is deleted here before
  // the vector lets go of its pointers.
  for (Adapter* adapter : m_adapters) ktPoolDelete(m_allocator, adapter);
  m_adapters.clear();
  (void)m_adapters.setCapacity(0, 0);
}

KtErrorCode KtUIPropertyBridge::registerObject(KtIUIPropertyOwner* object, const char* name) {
  auto* adapter = ktPoolNew<Adapter>(m_allocator, object, name);
  KT_FAIL_IF(adapter == nullptr, KtErr::kNoMemory, "UI properties: no room for object %s", name);
  // The adapter enters the vector before the store hears of it, so once the store holds the
  // pointer the bridge already tracks its owner.
  KtErrorCode code = m_adapters.append(adapter);
  if (code == 0) code = m_store->registerObject(adapter, name);
  if (code != 0) {
    // Either step may have failed. If append() did, the last element is some other adapter and
    // must stay; if the store refused, the last element is this one and is taken out before the
    // delete.
    if (!m_adapters.isEmpty() && m_adapters[m_adapters.count() - 1] == adapter) m_adapters.remove(m_adapters.count() - 1);
    ktPoolDelete(m_allocator, adapter);
  }
  return code;
}

KtErrorCode KtUIPropertyBridge::unregisterObject(const char* name) {
  // The store lets go of the object first, while the adapter it refers to still exists.
  const KtErrorCode code = m_store->unregisterObject(name);
  const uint32_t hash = KtHash::djb2(name);
  for (uint32_t i = 0; i < m_adapters.count(); ++i)
    if (m_adapters[i]->getHash() == hash) {
      ktPoolDelete(m_allocator, m_adapters[i]);
      m_adapters.remove(i);
      // At most one adapter goes per call, the first with this hash, and the loop ends before the
      // shifted indices matter.
      break;
    }
  return code;
}

void KtUIPropertyBridge::withdrawProperty(const char* objectName, const char* name) {
  (void)m_store->withdrawProperty(KtPropertyStore::extendHash(KtHash::djb2(objectName), name));
}

KtErrorCode KtUIPropertyBridge::getHandle(KtUIPropertyHandle& out, const char* path, uint32_t kind) {
  KtPropertyHandle handle;
  const KtErrorCode code = m_store->getHandleByPath(handle, path, kind);
  // Written on failure too, so the caller must go by the returned code and not by the handle's
  // contents.
  out = toUI(handle);
  return code;
}

KtErrorCode KtUIPropertyBridge::releaseHandle(KtUIPropertyHandle& handle) {
  // The store works on a converted copy, so whatever it changes in the handle has to be copied
  // back for the caller to see it.
  KtPropertyHandle held = toStore(handle);
  const KtErrorCode code = m_store->releaseHandle(held);
  handle = toUI(held);
  return code;
}

KtErrorCode KtUIPropertyBridge::getProperty(const KtUIPropertyHandle& handle, void* out, uint32_t size) {
  return m_store->getProperty(toStore(handle), out, size);
}

KtErrorCode KtUIPropertyBridge::getPropertyPointer(const KtUIPropertyHandle& handle, void*& out) {
  return m_store->getPropertyAddress(toStore(handle), out);
}
