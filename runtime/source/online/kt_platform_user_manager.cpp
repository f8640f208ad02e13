// The platform user manager, its listeners' base and the local user.
#include "online/kt_platform_user_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "online/kt_platform_user.h"
#include "online/kt_platform_user_listener.h"

// Tracks one local platform user and tells registered listeners when its state or the active slot
// changes. Listeners register themselves with the manager on construction and leave on
// destruction, so the manager has to outlive them. update polls the user and compares its state
// with m_lastState, while setActiveUser reports changes of slot. A listener in turn passes news on
// to its own observers through notifyObservers. Listeners and observers are held as plain pointers
// and not owned.
uint32_t KtPlatformLocalUser::getName(char* buffer, uint32_t capacity) const {
  if (buffer != nullptr && capacity > 0) (void)KtString::copyBounded(buffer, kName, capacity);
  return 0;
}

KtPlatformUserListener::KtPlatformUserListener(KtIAllocPool* allocator, KtPlatformUserManager* manager)
    : m_allocator(allocator), m_observers(allocator), m_manager(manager) {
  (void)m_observers.setCapacity(0, KtVector<KtPlatformPlayerListObserver*>::kUnbounded);  // no buffer yet: cannot fail
  // a failed reservation only makes the first addObserver ask again
  (void)m_observers.setCapacity(kObserverCapacity, KtVector<KtPlatformPlayerListObserver*>::kUnbounded);
  if (m_manager == nullptr) return;
  const KtErrorCode code = m_manager->addListener(this);
  // 1 means the listener was already in the list, which is as good as a fresh registration.
  if (code != 0 && code != 1)
    KtLog::outputArgs("ENGINE", "PlatformUsers: a listener could not register (code %d); it hears nothing\n", code);
}

KtPlatformUserListener::~KtPlatformUserListener() {
  if (m_manager != nullptr) (void)m_manager->removeListener(this);  // 2 when it never got in
}

KtErrorCode KtPlatformUserListener::addObserver(KtPlatformPlayerListObserver* observer) {
  for (uint32_t i = 0; i < m_observers.count(); ++i)
    if (m_observers[i] == observer) return 1;
  return m_observers.append(observer);
}

// Stopping at the first match is enough, because addObserver refuses duplicates.
void KtPlatformUserListener::removeObserver(KtPlatformPlayerListObserver* observer) {
  for (uint32_t i = 0; i < m_observers.count(); ++i) {
    if (m_observers[i] != observer) continue;
    m_observers.remove(i);
    return;
  }
}

void KtPlatformUserListener::notifyObservers() {
  for (uint32_t i = 0; i < m_observers.count(); ++i) m_observers[i]->onPlayerListChanged();
}

KtPlatformUserManager::KtPlatformUserManager(KtIAllocPool* allocator) : m_allocator(allocator), m_listeners(allocator) {
  (void)m_listeners.setCapacity(0, kMaxListeners);  // no buffer yet: cannot fail
  // without the room the first registrations grow the list themselves
  (void)m_listeners.setCapacity(kMaxListeners, kMaxListeners);
  // Without a user the manager still works: update returns at once and setActiveUser reports null.
  m_user = ktPoolNew<KtPlatformLocalUser>(allocator);
  if (m_user == nullptr) KtLog::outputArgs("ENGINE", "PlatformUsers: no room for the local user; no user is signed in\n");
}

KtPlatformUserManager::~KtPlatformUserManager() {
  if (m_user != nullptr) ktPoolDelete(m_allocator, m_user);
}

// The duplicate test comes before the limit, so adding a known listener to a full list answers 1
// and not an error.
KtErrorCode KtPlatformUserManager::addListener(KtPlatformUserListener* listener) {
  for (uint32_t i = 0; i < m_listeners.count(); ++i)
    if (m_listeners[i] == listener) return 1;
  KT_FAIL_IF(m_listeners.count() >= kMaxListeners, KtErr::kNoMemory, "PlatformUsers: %u listeners already", kMaxListeners);
  return m_listeners.append(listener);
}

KtErrorCode KtPlatformUserManager::removeListener(KtPlatformUserListener* listener) {
  for (uint32_t i = 0; i < m_listeners.count(); ++i) {
    if (m_listeners[i] != listener) continue;
    m_listeners.remove(i);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

void KtPlatformUserManager::tellActive(KtPlatformUser* user) {
  for (uint32_t i = 0; i < m_listeners.count(); ++i) m_listeners[i]->onActiveUserChanged(user);
}

// Indexes collapse to 0 or -1, as there is one user: 3 becomes 0 and -7 becomes -1. If the user's
// state is kNoAnswer, the slot changes without a call to the listeners.
void KtPlatformUserManager::setActiveUser(int32_t index) {
  if (index > 0) index = 0;
  if (index < 0) index = -1;
  if (index != m_activeIndex) {
    if (index < 0 || m_user == nullptr) {
      tellActive(nullptr);
    } else if (const uint32_t state = m_user->getState(); state != KtPlatformUser::kNoAnswer) {
      // Remembered so that the next update does not report the same state as a change.
      m_lastState = state;
      tellActive(state == KtPlatformUser::kNoUser ? nullptr : m_user);
    }
  }
  // Assigned after the calls, so a listener that asks getActiveUser() from its callback still gets
  // the previous answer.
  m_activeIndex = index;
}

KtPlatformUser* KtPlatformUserManager::getActiveUser() const { return m_activeIndex < 0 ? nullptr : m_user; }

uint32_t KtPlatformUserManager::getUsers(KtPlatformUser** out, uint32_t capacity) const {
  if (out != nullptr && capacity > 0) out[0] = m_user;
  return 1;
}

// Listeners first hear the raw state change, then what it means. Going from kNoUser to kSignedIn
// counts as a new active user, not as a sign-in; onUserSignedIn and onUserSignedOut are kept for
// changes where neither state is kNoUser.
void KtPlatformUserManager::update() {
  if (m_user == nullptr) return;
  m_user->update();
  const uint32_t state = m_user->getState();
  if (state == KtPlatformUser::kNoAnswer || state == m_lastState) return;
  // A local copy gives all listeners the same old state, even if a callback calls setActiveUser,
  // which can rewrite m_lastState.
  const uint32_t last = m_lastState;
  for (uint32_t i = 0; i < m_listeners.count(); ++i) m_listeners[i]->onUserStateChanged(m_user, last, state);
  const bool noUser = state == KtPlatformUser::kNoUser || last == KtPlatformUser::kNoUser;
  KtPlatformUser* shown = state == KtPlatformUser::kNoUser ? nullptr : m_user;
  if (m_activeIndex == 0) {
    for (uint32_t i = 0; i < m_listeners.count(); ++i) {
      if (noUser)
        m_listeners[i]->onActiveUserChanged(shown);
      else if (state == KtPlatformUser::kSignedOut)
        m_listeners[i]->onUserSignedOut(m_user);
      else if (state == KtPlatformUser::kSignedIn)
        m_listeners[i]->onUserSignedIn(m_user);
    }
  } else if (noUser) {
    // For an inactive slot only a user appearing or vanishing is told here, with null for
    // vanishing; its other changes end with onUserStateChanged.
    for (uint32_t i = 0; i < m_listeners.count(); ++i) m_listeners[i]->onUserSlotChanged(0, shown);
  }
  m_lastState = state;
}
