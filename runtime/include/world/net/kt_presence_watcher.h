// The watcher of the player's online presence: polled once a frame, it tells its listeners when
// the state changes. This platform has no presence service: the state and the local user are
// set by whoever stands in for it (the host shell, a test).
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

// Told (on the polling thread) of every change of the presence state.
class KtIPresenceListener {
public:
  virtual ~KtIPresenceListener() = default;
  virtual void onPresenceChanged(uint32_t oldState, uint32_t newState) = 0;
};

// A signed-in user of this device: states 2 and 4 are usable; checkReady answers 0 when ready.
struct KtPresenceUser {
  uint32_t state = 0;
  KtErrorCode readiness = 0;
  KtErrorCode checkReady() const { return readiness; }
};

class KtPresenceWatcher {
public:
  explicit KtPresenceWatcher(KtIAllocPool* pool);

  // Takes the state the service reports; a change is told to every listener, in order.
  void update();
  // The state of the last update (0 before any).
  uint32_t getState() const { return m_state; }
  // Up to max local users into out; the count written.
  uint32_t getLocalUsers(const KtPresenceUser** out, uint32_t max) const;
  // 0 added, 1 already listening, 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode addListener(KtIPresenceListener* listener);
  void removeListener(KtIPresenceListener* listener);

  // The service's side: what the next update reads.
  void setServiceState(uint32_t state) { m_serviceState = state; }
  // A local user with that state and readiness; state 0 removes it.
  void setLocalUser(uint32_t state, KtErrorCode readiness);

private:
  KtVector<KtIPresenceListener*> m_listeners;
  uint32_t m_state = 0;
  uint32_t m_serviceState = 0;
  KtPresenceUser m_user;
  bool m_hasUser = false;
};
