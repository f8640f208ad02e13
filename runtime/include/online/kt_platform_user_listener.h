// The base of objects told about the platform's users: registered with the user manager from
// construction to destruction. The base remembers the active user and keeps a list of observers
// for the classes that pass changes on.
#pragma once

#include "base/containers/kt_vector.h"

#include <cstdint>

class KtIAllocPool;
class KtPlatformUser;
class KtPlatformUserManager;

// Told by a player list that its entries may have changed.
class KtPlatformPlayerListObserver {
public:
  virtual ~KtPlatformPlayerListObserver() = default;
  virtual void onPlayerListChanged() = 0;
};

class KtPlatformUserListener {
public:
  static constexpr uint32_t kObserverCapacity = 10;

  // Registers with manager (a full manager leaves it unregistered, logged).
  KtPlatformUserListener(KtIAllocPool* allocator, KtPlatformUserManager* manager);
  virtual ~KtPlatformUserListener();
  KtPlatformUserListener(const KtPlatformUserListener&) = delete;
  KtPlatformUserListener& operator=(const KtPlatformUserListener&) = delete;

  // The user, or null when there is none now.
  virtual void onActiveUserChanged(KtPlatformUser* user) { m_activeUser = user; }
  virtual void onUserSignedIn(KtPlatformUser* user) { (void)user; }
  virtual void onUserSignedOut(KtPlatformUser* user) { (void)user; }
  virtual void onUserSlotChanged(uint32_t slot, KtPlatformUser* user) { (void)slot, (void)user; }
  virtual void onUserStateChanged(KtPlatformUser* user, uint32_t oldState, uint32_t newState) {
    (void)user, (void)oldState, (void)newState;
  }

  KtPlatformUser* getActiveUser() const { return m_activeUser; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  // 1 when already observing, 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode addObserver(KtPlatformPlayerListObserver* observer);
  void removeObserver(KtPlatformPlayerListObserver* observer);

protected:
  void notifyObservers();

private:
  KtIAllocPool* m_allocator;
  KtPlatformUser* m_activeUser = nullptr;
  KtVector<KtPlatformPlayerListObserver*> m_observers;
  KtPlatformUserManager* m_manager;
};
