// Who the platform's local user is and whether they are signed in, told to the registered
// listeners. This platform has one user slot, holding the always signed-in local user.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtPlatformUser;
class KtPlatformUserListener;

class KtPlatformUserManager {
public:
  static constexpr uint32_t kMaxListeners = 12;

  // Makes the local user on allocator (without room the slot stays empty, logged).
  explicit KtPlatformUserManager(KtIAllocPool* allocator);
  ~KtPlatformUserManager();
  KtPlatformUserManager(const KtPlatformUserManager&) = delete;
  KtPlatformUserManager& operator=(const KtPlatformUserManager&) = delete;

  // 1 when already registered, 12 when kMaxListeners are (or the list cannot grow).
  [[nodiscard]] KtErrorCode addListener(KtPlatformUserListener* listener);
  // 2 when not registered; the others keep their order.
  [[nodiscard]] KtErrorCode removeListener(KtPlatformUserListener* listener);

  // A negative index means none, any other is slot 0. A new index tells every listener the
  // active user (null for none or a slot without a user); a user answering 0 tells nobody.
  void setActiveUser(int32_t index);
  int32_t getActiveIndex() const { return m_activeIndex; }
  KtPlatformUser* getActiveUser() const;
  // The slot's user for index 0, else null.
  KtPlatformUser* getUser(int32_t index) const { return index == 0 ? m_user : nullptr; }
  // The slot's user into out[0] when there is room; always 1.
  uint32_t getUsers(KtPlatformUser** out, uint32_t capacity) const;
  // Steps the user and tells the listeners of a changed state.
  void update();

  uint32_t getListenerCount() const { return m_listeners.count(); }

private:
  void tellActive(KtPlatformUser* user);

  KtIAllocPool* m_allocator;
  KtVector<KtPlatformUserListener*> m_listeners;
  int32_t m_activeIndex = -1;
  KtPlatformUser* m_user = nullptr;
  uint32_t m_lastState = 1;
};
