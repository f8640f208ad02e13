// The platform's user service: which signed-in user is the active one, which platform user is
// signed in at each slot, and the user events (user, kind, state) it hands to its one listener,
// called on the thread that raises them. "host" has a user signed in at every slot (slot n holds
// user n until set otherwise); "null" has none: it refuses every set and raises no event.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtUserService {
public:
  static constexpr int32_t kMaxUsers = 4;
  static constexpr int32_t kNoUser = -1;
  using Listener = KtDelegate<void(int32_t user, int32_t kind, int32_t state)>;

  // "host" or "null"; null for an unknown name (the caller owns the result).
  static KtUserService* create(const char* name);
  // The process's service, null when none is installed; the caller of setStandard owns it.
  static KtUserService* standard();
  static void setStandard(KtUserService* service);
  ~KtUserService();
  KtUserService(const KtUserService&) = delete;
  KtUserService& operator=(const KtUserService&) = delete;

  bool isNull() const { return m_null; }
  // 22 for a slot outside 0..kMaxUsers-1 (logged), and always on the null variant (silently).
  [[nodiscard]] KtErrorCode setActiveUser(int32_t slot);
  int32_t getActiveUser() const { return m_active; }
  [[nodiscard]] KtErrorCode setUser(int32_t slot, int32_t user);
  // The platform user at slot; kNoUser outside the slots and on the null variant.
  int32_t getUser(int32_t slot) const;
  void setListener(const Listener& listener) { m_listener = listener; }
  void clearListener() { m_listener = Listener(); }
  // Hands the event to the listener; false when none was called (no listener, null variant).
  bool raiseUserEvent(int32_t user, int32_t kind, int32_t state);

private:
  explicit KtUserService(bool null);
  bool m_null = false;
  int32_t m_active = kNoUser;
  int32_t m_users[kMaxUsers] = {};
  Listener m_listener;
};
