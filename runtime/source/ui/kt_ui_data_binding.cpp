// Shared bindings of UI nodes to the "UI" object's properties, and the providers behind them.
#include "ui/kt_ui_data_binding.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"

#include <cstdio>
#include <cstring>

namespace {
// strncpy adds no terminator when the name fills the space, so the last byte is set by hand:
// capacity 4 turns "camera" into "cam". A null name becomes an empty one.
void copyName(char* out, uint32_t capacity, const char* name) {
  std::strncpy(out, name != nullptr ? name : "", capacity - 1);
  out[capacity - 1] = 0;
}
} // namespace

KtUIDataProvider::KtUIDataProvider(const char* name) { copyName(m_name, kNameCapacity, name); }

KtUIDataBinding::KtUIDataBinding(KtIUIPropertyStore* store, KtUIMarshalRegistry* marshals, const char* name)
    : m_store(store), m_marshals(marshals) {
  copyName(m_name, kNameCapacity, name);
}

// Does nothing when already bound, which lets addProvider call it on every binding of a name.
void KtUIDataBinding::bind() {
  if (m_handle.isBound() || m_store == nullptr) return;
  char path[256];
  std::snprintf(path, sizeof(path), "%s.%s", kObjectName, m_name);
  // A property nobody declares yet leaves the binding waiting for its provider.
  (void)m_store->getHandle(m_handle, path, KtUIPropertyHandle::kRead);
}

void KtUIDataBinding::unbind() {
  if (m_handle.isBound() && m_store != nullptr) (void)m_store->releaseHandle(m_handle);
  // Marks the handle unbound even without a store, so a later bind can look the property up again.
  m_handle.slot = -1;
}

// The store's handle goes first, then the marshal, which is destroyed only if this binding created
// it.
void KtUIDataBinding::release() {
  unbind();
  if (m_ownsMarshal && m_marshals != nullptr) m_marshals->destroyMarshal(m_marshal);
  m_marshal = nullptr;
  m_ownsMarshal = false;
}

// Runs its work once: nodes sharing the binding call it too, but find the marshal there and change
// nothing. A record without "type" leaves the binding without a marshal, and findBinding then does
// not share it.
void KtUIDataBinding::createMarshal(const KtUINodeRecord& record) {
  if (m_marshal != nullptr || m_ownsMarshal) return;
  char kind[32];
  if (record.readText("type", kind, sizeof(kind)) != 0 || m_marshals == nullptr) return;
  m_marshal = m_marshals->createMarshal(kind);
  m_ownsMarshal = true;
  // Only the first node naming this (property, kind) configures it.
  if (m_marshal != nullptr) (void)m_marshal->configure(record);
}

// False when there is no store or the store refuses; out should then not be relied on.
bool KtUIDataBinding::read(void* out, uint32_t size) {
  return m_store != nullptr && m_store->getProperty(m_handle, out, size) == 0;
}

// Points straight at the property's data instead of copying it. The data belongs to the provider,
// so the pointer must not be kept past the provider's removal.
void* KtUIDataBinding::address() {
  void* at = nullptr;
  if (m_store == nullptr || m_store->getPropertyPointer(m_handle, at) != 0) return nullptr;
  return at;
}

// From here the calls are passed on to the marshal. When live() gives none, the void ones leave
// the caller's values as they were and the bool ones answer false, so nodes need not test for
// data.
void KtUIDataBinding::getText(KtSharedString& out, uint32_t context) {
  if (KtUIMarshal* m = live()) m->getText(out, *this, context);
}
void KtUIDataBinding::refreshCache(uint32_t& cache, uint32_t context) {
  if (KtUIMarshal* m = live()) m->refreshCache(cache, *this, context);
}
bool KtUIDataBinding::next() { return live() != nullptr && live()->next(*this); }
bool KtUIDataBinding::previous() { return live() != nullptr && live()->previous(*this); }
bool KtUIDataBinding::advance(uint32_t n) { return live() != nullptr && live()->advance(*this, n); }
bool KtUIDataBinding::retreat(uint32_t n) { return live() != nullptr && live()->retreat(*this, n); }
void KtUIDataBinding::applyEnabled(uint32_t context, bool& enabled) {
  if (KtUIMarshal* m = live()) m->applyEnabled(*this, context, enabled);
}
void KtUIDataBinding::applyVisible(uint32_t context, bool& visible) {
  if (KtUIMarshal* m = live()) m->applyVisible(*this, context, visible);
}
bool KtUIDataBinding::setIndex(uint32_t n) { return live() != nullptr && live()->setIndex(*this, n); }
// saved carries the state from here to leaveItem. On false it may not have been written, so
// leaveItem belongs only after a true answer.
bool KtUIDataBinding::enterItem(uint32_t n, uint32_t& saved) {
  return live() != nullptr && live()->enterItem(*this, n, saved);
}
void KtUIDataBinding::leaveItem(uint32_t saved) {
  if (live() != nullptr) live()->leaveItem(*this, saved);
}
bool KtUIDataBinding::selectItem(uint32_t n) { return live() != nullptr && live()->selectItem(*this, n); }
bool KtUIDataBinding::getIndex(uint32_t& out) { return live() != nullptr && live()->getIndex(*this, out); }
bool KtUIDataBinding::canStepForward(uint32_t count) { return live() != nullptr && live()->canStepForward(*this, count); }
bool KtUIDataBinding::canStepBack(uint32_t count) { return live() != nullptr && live()->canStepBack(*this, count); }
void KtUIDataBinding::getItemData(uint32_t item, void*& data, uint32_t& extra) {
  // Cleared first, so a binding without a live marshal gives null and 0 and not whatever the
  // caller had there.
  data = nullptr;
  extra = 0;
  if (KtUIMarshal* m = live()) m->getItemData(*this, item, data, extra);
}
void KtUIDataBinding::prepareList(uint32_t arg) {
  if (KtUIMarshal* m = live()) m->prepareList(*this, arg);
}

// Answers 0 in every case: missing fields are reported, and a reference that got no binding keeps
// it null, so a node loads without its data.
KtErrorCode KtUINodeDataRef::load(const KtUINodeRecord& record, KtUIDataRegistry* registry) {
  *this = KtUINodeDataRef{};
  char name[KtUIDataBinding::kNameCapacity] = {};
  char kind[KtUIDataBinding::kNameCapacity] = {};
  if (KtErrorCode code = record.readText("name", name, sizeof(name)))
    (void)KT_FAIL(code, "UI: a data reference without a property name");
  if (KtErrorCode code = record.readText("type", kind, sizeof(kind)))
    (void)KT_FAIL(code, "UI: data reference %s without a marshal kind", name);
  if (registry == nullptr) return 0;
  // This takes a use on the binding, which keeps purgeUnused from destroying it while the
  // reference holds it.
  KtUIDataBinding* found = registry->acquireBinding(name, kind);
  if (found == nullptr) return 0;
  // Has to follow the acquire directly: until it has a marshal, the binding cannot be found by
  // other nodes asking for the same name and kind.
  found->createMarshal(record);
  binding = found;
  (void)record.readU32("context", context);
  return 0;
}

KtUIDataRegistry::KtUIDataRegistry(KtIUIServices* owner, KtIUIPropertyStore* store, KtUIMarshalRegistry* marshals)
    : m_owner(owner), m_store(store), m_marshals(marshals), m_bindings(owner->getUIPool()),
      m_providers(owner->getUIPool()) {
  (void)m_bindings.setCapacity(0, KtVector<KtUIDataBinding*>::kUnbounded);
  (void)m_providers.setCapacity(0, KtVector<KtUIDataProvider*>::kUnbounded);
  // The result is remembered so that the destructor unregisters the name only if this object
  // obtained it.
  m_registered = m_store != nullptr && m_store->registerObject(this, KtUIDataBinding::kObjectName) == 0;
}

KtUIDataRegistry::~KtUIDataRegistry() {
  // Before the unregistering, because destroying a provider withdraws its property from the object
  // of that name.
  releaseAll();
  if (m_registered) (void)m_store->unregisterObject(KtUIDataBinding::kObjectName);
  (void)m_bindings.setCapacity(0, 0);
  (void)m_providers.setCapacity(0, 0);
}

// Gives out a shared binding or a new one, with one use counted for the caller either way. Null
// means no memory, and nothing is left behind.
KtUIDataBinding* KtUIDataRegistry::acquireBinding(const char* name, const char* kind) {
  KtMutexLock lock(m_lock);
  if (KtUIDataBinding* shared = findBinding(name, kind)) {
    shared->acquire();
    return shared;
  }
  auto* made = ktPoolNew<KtUIDataBinding>(m_owner->getUIPool(), m_store, m_marshals, name);
  if (made == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for a binding of %s", name), nullptr;
  // A binding that is not listed could never be purged: it is not handed out either.
  if (m_bindings.append(made) != 0) {
    ktPoolDelete(m_owner->getUIPool(), made);
    return (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to list a binding of %s", name), nullptr;
  }
  made->bind();
  made->acquire();
  return made;
}

// Both the property and the marshal kind must match, so one property shown through two kinds has
// two bindings.
KtUIDataBinding* KtUIDataRegistry::findBinding(const char* name, const char* kind) {
  if (name == nullptr || kind == nullptr) return nullptr;
  // A binding without a marshal is never shared.
  for (KtUIDataBinding* binding : m_bindings)
    if (binding->getMarshal() != nullptr && std::strcmp(binding->getName(), name) == 0 &&
        std::strcmp(binding->getMarshal()->getName(), kind) == 0)
      return binding;
  return nullptr;
}

void KtUIDataRegistry::destroyBinding(KtUIDataBinding* binding) { ktPoolDelete(m_owner->getUIPool(), binding); }

void KtUIDataRegistry::destroyProvider(KtUIDataProvider* provider) {
  // The store must stop reaching the provider's data before the data goes.
  if (m_store != nullptr) m_store->withdrawProperty(KtUIDataBinding::kObjectName, provider->getName());
  ktPoolDelete(m_owner->getUIPool(), provider);
}

// Bindings with no uses stay listed until this runs and can be taken up again by acquireBinding in
// the meantime.
void KtUIDataRegistry::purgeUnused() {
  for (uint32_t i = 0; i < m_bindings.count();) {
    if (m_bindings[i]->getUseCount() != 0) {
      ++i;
      continue;
    }
    destroyBinding(m_bindings[i]);
    // The next binding moves into place i, so the index advances only past those that are kept.
    m_bindings.remove(i);
  }
}

// Pays no heed to use counts: references still held by nodes are no longer valid afterwards.
// Bindings go before the providers whose data they read.
void KtUIDataRegistry::releaseAll() {
  for (KtUIDataBinding* binding : m_bindings) destroyBinding(binding);
  m_bindings.clear();
  for (KtUIDataProvider* provider : m_providers) destroyProvider(provider);
  m_providers.clear();
}

// Takes the provider over and replaces one of the same name. If it cannot be listed it is
// destroyed here, so the caller must not use or free it after that error.
KtErrorCode KtUIDataRegistry::addProvider(KtUIDataProvider* provider) {
  KT_FAIL_IF(provider == nullptr, KtErr::kInvalid, "UI: a null data provider");
  KtMutexLock lock(m_lock);
  // Added again: replacing it with itself would destroy it.
  for (KtUIDataProvider* held : m_providers)
    if (held == provider) return 0;
  // kInvalid only says that no provider had this name, the normal case for a first one.
  // removeProvider takes m_lock again, so the mutex must let the same thread enter twice.
  if (KtErrorCode code = removeProvider(provider->getName()); code != 0 && code != KtErr::kInvalid) return code;
  if (m_providers.append(provider) != 0) {
    const KtErrorCode code = KT_FAIL(KtErr::kNoMemory, "UI: no room for data provider %s", provider->getName());
    destroyProvider(provider);
    return code;
  }
  // Bindings made before their data come alive now; bound ones stay as they are.
  for (KtUIDataBinding* binding : m_bindings)
    if (std::strcmp(binding->getName(), provider->getName()) == 0) binding->bind();
  return 0;
}

// Bindings of the name are unbound but stay listed, so a later provider of that name brings them
// back to life through addProvider.
KtErrorCode KtUIDataRegistry::removeProvider(const char* name) {
  KtMutexLock lock(m_lock);
  for (uint32_t i = 0; i < m_providers.count(); ++i) {
    KtUIDataProvider* provider = m_providers[i];
    if (name == nullptr || std::strcmp(provider->getName(), name) != 0) continue;
    // The handles are given back while the property still exists, before destroyProvider withdraws
    // it.
    for (KtUIDataBinding* binding : m_bindings)
      if (std::strcmp(binding->getName(), name) == 0) binding->unbind();
    destroyProvider(provider);
    m_providers.remove(i);
    return 0;
  }
  // Sets the error without logging it, since addProvider meets this case in normal use.
  return KtError::setLast(KtErr::kInvalid);
}

// The registry has no properties of its own: the "UI" object consists of what the providers listed
// at the time of the call declare.
void KtUIDataRegistry::declareProperties(KtIUIPropertyRegistrar& registrar, uint32_t context) {
  for (KtUIDataProvider* provider : m_providers) provider->declare(registrar, context);
}
