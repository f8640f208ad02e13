// The marshal interface's defaults, the array storage's index rules and the registry of kinds.
#include "ui/kt_ui_marshal.h"

#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_services.h"

#include <cstring>

// Supplies the do-nothing answers a marshal gives for whatever its kind does not override, the
// index moves of bound arrays, and the registry that finds factories by name. A creator asks the
// registry for a kind, the lookup runs under the lock, and the factory then makes the marshal.
// Destruction takes the same path back, starting from the marshal's own name. The registry's life
// runs from install, which also registers the built-in kinds, to uninstall, which removes them
// before the registry itself.
void KtUIMarshal::getText(KtSharedString&, KtUIDataBinding&, uint32_t) {}
void KtUIMarshal::refreshCache(uint32_t&, KtUIDataBinding&, uint32_t) {}
bool KtUIMarshal::next(KtUIDataBinding&) { return false; }
bool KtUIMarshal::previous(KtUIDataBinding&) { return false; }
bool KtUIMarshal::advance(KtUIDataBinding&, uint32_t) { return false; }
bool KtUIMarshal::retreat(KtUIDataBinding&, uint32_t) { return false; }
void KtUIMarshal::applyEnabled(KtUIDataBinding&, uint32_t, bool&) {}
void KtUIMarshal::applyVisible(KtUIDataBinding&, uint32_t, bool&) {}
bool KtUIMarshal::setIndex(KtUIDataBinding&, uint32_t) { return false; }
// Goes through the virtual setIndex and leaves the saved index unwritten. A kind whose index must
// return after a row is drawn has to override this together with leaveItem.
bool KtUIMarshal::enterItem(KtUIDataBinding& binding, uint32_t n, uint32_t&) { return setIndex(binding, n); }
void KtUIMarshal::leaveItem(KtUIDataBinding&, uint32_t) {}
bool KtUIMarshal::selectItem(KtUIDataBinding&, uint32_t) { return false; }
bool KtUIMarshal::getIndex(KtUIDataBinding&, uint32_t&) { return false; }
bool KtUIMarshal::canStepForward(KtUIDataBinding&, uint32_t) { return false; }
bool KtUIMarshal::canStepBack(KtUIDataBinding&, uint32_t) { return false; }
void KtUIMarshal::getItemData(KtUIDataBinding&, uint32_t, void*& data, uint32_t& extra) {
  data = nullptr;
  extra = 0;
}
void KtUIMarshal::prepareList(KtUIDataBinding&, uint32_t) {}
KtErrorCode KtUIMarshal::configure(const KtUINodeRecord&) { return 0; }

// True means the index moved. With 5 elements, index 4 goes to 0 when wrapping, else stays at 4
// and gives false; a single element gives false either way.
bool KtUIArrayValue::next() {
  const uint32_t count = getElementCount();
  const uint32_t before = index;
  if (count == 0)
    index = 0;
  else if (index + 1 >= count)
    index = wrap != 0 ? 0 : count - 1;
  else
    ++index;
  return index != before;
}

// From index 0 of 5 elements this lands on 4 when wrapping, else stays at 0 and gives false.
bool KtUIArrayValue::previous() {
  const uint32_t count = getElementCount();
  const uint32_t before = index;
  if (index == 0)
    index = wrap != 0 && count != 0 ? count - 1 : 0;
  else
    --index;
  return index != before;
}

// Clamps instead of refusing: 7 in an array of 5 becomes 4, and an empty array gets 0.
void KtUIArrayValue::setIndex(uint32_t n) {
  const uint32_t count = getElementCount();
  index = n < count ? n : (count != 0 ? count - 1 : 0);
}

KtUIMarshalFactory::KtUIMarshalFactory(KtIUIServices* owner, const char* name) : m_owner(owner) {
  std::strncpy(m_name, name != nullptr ? name : "", sizeof(m_name) - 1);
  // strncpy writes no terminator when the name fills the space it is given.
  m_name[sizeof(m_name) - 1] = 0;
}

KtUIMarshalRegistry::KtUIMarshalRegistry(KtIUIServices* owner) : m_owner(owner), m_factories(owner->getUIPool()) {
  (void)m_factories.setCapacity(0, KtVector<KtUIMarshalFactory*>::kUnbounded);
}

KtUIMarshalRegistry::~KtUIMarshalRegistry() {
  for (KtUIMarshalFactory* factory : m_factories) ktPoolDelete(m_owner->getUIPool(), factory);
  m_factories.clear();
  (void)m_factories.setCapacity(0, 0);
}

// The holder is set before the kinds register, so after a failure there it still points to a
// partly filled registry that uninstall can take down.
KtErrorCode KtUIMarshalRegistry::install(KtUIMarshalRegistry*& holder, KtIUIServices* owner) {
  holder = ktPoolNew<KtUIMarshalRegistry>(owner->getUIPool(), owner);
  KT_FAIL_IF(holder == nullptr, KtErr::kNoMemory, "UI: no room for the marshal registry");
  return holder->registerBuiltins();
}

KtErrorCode KtUIMarshalRegistry::uninstall(KtUIMarshalRegistry*& holder) {
  if (holder == nullptr) return 0;
  for (const char* name : kKindNames) {
    KtUIMarshalFactory* factory = holder->findFactory(name);
    if (factory == nullptr) continue;  // never registered: install stopped before it
    // Unregistering comes before deletion, so no lookup can hand out a deleted factory. An error
    // here leaves the holder set.
    if (KtErrorCode code = holder->unregisterFactory(factory)) return code;
    ktPoolDelete(holder->m_owner->getUIPool(), factory);
  }
  ktPoolDelete(holder->m_owner->getUIPool(), holder);
  holder = nullptr;
  return 0;
}

// Success passes ownership to the registry, whose destructor deletes what is still listed; on
// failure the caller keeps the factory.
KtErrorCode KtUIMarshalRegistry::registerFactory(KtUIMarshalFactory* factory) {
  KT_FAIL_IF(factory == nullptr || factory->getName()[0] == 0, KtErr::kInvalid, "UI: a marshal kind without a name");
  KtWriteLockScope lock(m_lock);
  // The first registration of a name stays; the second is refused, not silently dropped.
  KT_FAIL_IF(findLocked(factory->getName()) != nullptr, KtErr::kAlreadyStarted,
             "UI: marshal kind %s is registered already", factory->getName());
  KT_FAIL_IF(m_factories.append(factory) != 0, KtErr::kNoMemory, "UI: no room for marshal kind %s",
             factory->getName());
  return 0;
}

// Hands the factory back to the caller without deleting it.
KtErrorCode KtUIMarshalRegistry::unregisterFactory(KtUIMarshalFactory* factory) {
  if (factory == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtWriteLockScope lock(m_lock);
  for (uint32_t i = 0; i < m_factories.count(); ++i)
    if (m_factories[i] == factory) {
      m_factories.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNoSuchEntry);
}

// The caller must already hold m_lock; registerFactory calls this under its write lock.
KtUIMarshalFactory* KtUIMarshalRegistry::findLocked(const char* name) const {
  for (KtUIMarshalFactory* factory : m_factories)
    if (std::strcmp(factory->getName(), name) == 0) return factory;
  return nullptr;
}

KtUIMarshalFactory* KtUIMarshalRegistry::findFactory(const char* name) {
  if (name == nullptr) return nullptr;
  KtReadLockScope lock(m_lock);
  KtUIMarshalFactory* found = findLocked(name);
  if (found == nullptr) (void)KtError::setLast(KtErr::kNoSuchEntry);
  // The lock ends with this return, so the factory must stay registered while the caller uses it.
  return found;
}

KtUIMarshal* KtUIMarshalRegistry::createMarshal(const char* name) {
  KtUIMarshalFactory* factory = findFactory(name);
  return factory != nullptr ? factory->create() : nullptr;
}

void KtUIMarshalRegistry::destroyMarshal(KtUIMarshal* marshal) {
  if (marshal == nullptr) return;
  // The marshal's name must match its factory's. Once the kind is unregistered nothing is freed
  // here, so marshals go before uninstall.
  if (KtUIMarshalFactory* factory = findFactory(marshal->getName())) factory->destroy(marshal);
}

uint32_t KtUIMarshalRegistry::getCount() const {
  KtReadLockScope lock(m_lock);
  return m_factories.count();
}
