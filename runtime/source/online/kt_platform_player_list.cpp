// The platform's player list: reads over the entries, the dirty flag raised by user changes.
#include "online/kt_platform_player_list.h"

#include "base/core/kt_string.h"

// Holds up to kMaxEntries player entries and tells observers about changes lazily. A change of the
// active user only raises m_dirty; the next count or identity read calls clean, which notifies the
// observers. The name lookups are const and read the entries without that step.
KtPlatformPlayerList::KtPlatformPlayerList(KtIAllocPool* allocator, KtPlatformUserManager* manager)
    : KtPlatformUserListener(allocator, manager), m_entries(allocator) {
  (void)m_entries.setCapacity(0, kMaxEntries);  // no buffer yet: cannot fail
  (void)m_entries.setCapacity(kMaxEntries, kMaxEntries);  // no room: no entry is ever held
}

void KtPlatformPlayerList::onActiveUserChanged(KtPlatformUser* user) {
  KtPlatformUserListener::onActiveUserChanged(user);
  m_dirty = true;
}

void KtPlatformPlayerList::clean() {
  if (!m_dirty) return;
  // Cleared before the observers run: one that asks for the count from its callback comes back
  // into clean, which then returns at once instead of notifying again.
  m_dirty = false;
  notifyObservers();
}

// The pending notification goes out even when count is below 1. With 2 entries, a count of 5 gives
// 2 and a count of -1 gives 0.
uint32_t KtPlatformPlayerList::getCountUpTo(uint32_t, int32_t count) {
  clean();
  if (count < 1) return 0;
  const uint32_t wanted = static_cast<uint32_t>(count) < kMaxEntries ? static_cast<uint32_t>(count) : kMaxEntries;
  return m_entries.count() < wanted ? m_entries.count() : wanted;
}

KtErrorCode KtPlatformPlayerList::getIdentities(KtVector<KtPlatformIdentity>& out) {
  out.truncate(0);
  clean();
  for (uint32_t i = 0; i < m_entries.count(); ++i)
    if (KtErrorCode code = out.append(KtPlatformIdentity())) return code;
  return 0;
}

uint32_t KtPlatformPlayerList::getCount() {
  clean();
  return m_entries.count();
}

uint32_t KtPlatformPlayerList::getName(int32_t index, char* buffer, uint32_t capacity) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_entries.count()) return 0;
  (void)KtString::copyBounded(buffer, m_entries[static_cast<uint32_t>(index)].name, capacity);
  return 1;
}

uint32_t KtPlatformPlayerList::findName(const KtPlatformIdentity& identity, char* buffer, uint32_t capacity) const {
  for (uint32_t i = 0; i < m_entries.count(); ++i) {
    if (!m_entries[i].identity.isEqual(identity)) continue;
    (void)KtString::copyBounded(buffer, m_entries[i].name, capacity);
    return 1;
  }
  return 0;
}
