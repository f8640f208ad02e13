// The device manager: libraries by unique name and the forwarding of every library operation.
#include "logic/input/kt_input_device_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

// Owns the input libraries and stands between them and the rest of the input code. addLibrary
// takes a library in, refuses a second one of the same name, and routes its notifications to
// onConnection and onDeviceEvent, which pass them to the two notifiers given here. Calls about one
// control set go to the library whose name equals set.library, found by a linear search, while
// update, collectKeys and enumerateControlSets walk the whole list in the order of adding.
// Libraries must come from m_pool, since destroy returns them there.
KtInputDeviceManager::KtInputDeviceManager(KtIAllocPool* pool, const KtInputConnectionNotifier& connections,
                                           const KtInputDeviceEventNotifier& events)
    : m_pool(pool), m_libraries(pool), m_connections(connections), m_events(events) {
  (void)m_libraries.setCapacity(0, KtVector<KtInputLibrary*>::kUnbounded);  // no buffer yet: cannot fail
}

KtInputDeviceManager::~KtInputDeviceManager() { destroyLibraries(); }

void KtInputDeviceManager::destroy(KtInputLibrary* library) { ktPoolDelete(m_pool, library); }

// Takes ownership whatever the result: a library that is refused is deleted here, so the caller
// must not touch it after a nonzero code. A null argument, such as a failed allocation passed
// straight in, becomes kNoMemory.
KtErrorCode KtInputDeviceManager::addLibrary(KtInputLibrary* library) {
  if (library == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (findLibrary(library->getName()) != nullptr) {
    destroy(library);
    return KtError::setLast(KtErr::kAlreadyStarted);
  }
  if (KtErrorCode rc = m_libraries.append(library); rc != 0) {
    destroy(library);
    return rc;
  }
  // The library is already listed at this point, so a connection it reports from inside
  // setNotifiers can be answered through findLibrary.
  const KtErrorCode rc = library->setNotifiers(KtInputDeviceEventNotifier::fromMember(this, &KtInputDeviceManager::onDeviceEvent),
                                               KtInputConnectionNotifier::fromMember(this, &KtInputDeviceManager::onConnection));
  if (rc != 0) {
    // The append above put it last, so count() - 1 is this library. It leaves the list before it
    // is deleted, or a dangling pointer would stay behind.
    m_libraries.remove(m_libraries.count() - 1);
    destroy(library);
    return rc;
  }
  return 0;
}

KtErrorCode KtInputDeviceManager::update(double frameTime) {
  // A library's sampling trouble is its own; the others still update.
  for (KtInputLibrary* library : m_libraries) (void)library->update(frameTime);
  return 0;
}

KtInputLibrary* KtInputDeviceManager::findLibrary(KtInternedName name) const {
  for (KtInputLibrary* library : m_libraries)
    if (library->getName() == name) return library;
  return nullptr;
}

float KtInputDeviceManager::getControlValue(const KtInputControlId& set, const KtInputBinding& binding) {
  KtInputLibrary* library = findLibrary(set.library);
  // An unknown library gives -1, as the pad library does for a control it cannot read; 0 is left
  // to mean a control at rest.
  return library != nullptr ? library->getControlValue(set, binding) : -1.0f;
}

int32_t KtInputDeviceManager::isKnownControl(const KtInputControlId& set, const KtInputBinding& binding) {
  KtInputLibrary* library = findLibrary(set.library);
  return library != nullptr ? library->isKnownControl(set, binding) : 0;
}

KtErrorCode KtInputDeviceManager::enumerateControlSets(KtVector<KtInputControlId>& out) {
  out.clear();
  KtErrorCode result = 0;
  // The pad and touch libraries clear the vector they are given, so passing out directly would
  // lose the sets of the libraries before them.
  KtVector<KtInputControlId> scratch(m_pool);
  (void)scratch.setCapacity(0, KtVector<KtInputControlId>::kUnbounded);  // no buffer yet: cannot fail
  for (KtInputLibrary* library : m_libraries) {
    if (library->enumerateControlSets(scratch) != 0) {
      // The remaining libraries are still asked, so out can hold a partial list beside a kFailed
      // result.
      result = KtError::setLast(KtErr::kFailed);
      continue;
    }
    for (const KtInputControlId& set : scratch)
      if (out.append(set) != 0) result = KtError::setLast(KtErr::kFailed);
  }
  return result;
}

void KtInputDeviceManager::collectKeys(KtVector<uint32_t>& keys) {
  for (KtInputLibrary* library : m_libraries) library->collectKeys(keys);
}

int32_t KtInputDeviceManager::hasForceFeedback(const KtInputControlId& set) {
  KtInputLibrary* library = findLibrary(set.library);
  return library != nullptr ? library->hasForceFeedback(set) : 0;
}

void KtInputDeviceManager::setForceFeedback(const KtInputControlId& set, float low, float high) {
  if (KtInputLibrary* library = findLibrary(set.library)) library->setForceFeedback(set, low, high);
}

void KtInputDeviceManager::destroyLibraries() {
  for (KtInputLibrary* library : m_libraries) destroy(library);
  // Emptying the list lets the destructor run this again after an explicit call without deleting
  // anything twice.
  m_libraries.clear();
}

void KtInputDeviceManager::onConnection(int32_t connected, const KtInputControlId& set) {
  if (!m_connections.isEmpty()) m_connections(connected, set);
}

void KtInputDeviceManager::onDeviceEvent(int32_t code) {
  if (!m_events.isEmpty()) m_events(code);
}
