// The host's user service: a fixed set of signed-in slots and synchronous user events.
#include "platform/host/kt_user_service.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <atomic>

namespace {
// Maps user slots to user ids and passes user events to a listener within the raising call. A
// service made as "null" refuses sign-ins, reports kNoUser for every slot and raises nothing,
// while one made as "host" starts with slot n holding user n. One process-wide pointer names the
// service in use; replacing it deletes nothing, so lifetime stays with the holder of what create()
// returned.
std::atomic<KtUserService*> g_standardUsers{nullptr};
} // namespace

KtUserService* KtUserService::standard() { return g_standardUsers; }

void KtUserService::setStandard(KtUserService* service) { g_standardUsers = service; }

// An unknown name gives nullptr, so the result needs a check before use.
KtUserService* KtUserService::create(const char* name) {
  if (KtString::compare(name, "null") == 0) return new KtUserService(true);
  if (KtString::compare(name, "host") == 0) return new KtUserService(false);
  return nullptr;
}

KtUserService::KtUserService(bool null) : m_null(null) {
  for (int32_t slot = 0; slot < kMaxUsers; ++slot) m_users[slot] = null ? kNoUser : slot;
}

KtUserService::~KtUserService() {
  // Only the registered service clears the pointer; deleting another one leaves the standard in
  // place.
  if (standard() == this) setStandard(nullptr);
}

KtErrorCode KtUserService::setActiveUser(int32_t slot) {
  if (m_null) return KtErr::kInvalid;  // no platform users: nothing to tell
  if (slot < 0 || slot >= kMaxUsers) {
    KtLog::outputArgs("PLATFORM", "No user slot %d to make active\n", slot);
    return KtError::setLast(KtErr::kInvalid);
  }
  m_active = slot;
  return 0;
}

KtErrorCode KtUserService::setUser(int32_t slot, int32_t user) {
  if (m_null) return KtErr::kInvalid;
  if (slot < 0 || slot >= kMaxUsers) {
    KtLog::outputArgs("PLATFORM", "No user slot %d to sign user %d into\n", slot, user);
    return KtError::setLast(KtErr::kInvalid);
  }
  m_users[slot] = user;
  return 0;
}

int32_t KtUserService::getUser(int32_t slot) const {
  if (m_null || slot < 0 || slot >= kMaxUsers) return kNoUser;
  return m_users[slot];
}

bool KtUserService::raiseUserEvent(int32_t user, int32_t kind, int32_t state) {
  if (m_null || !m_listener.isCallable()) return false;
  m_listener(user, kind, state);
  return true;
}
