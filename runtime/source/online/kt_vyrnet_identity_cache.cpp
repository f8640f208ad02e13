// The identity cache: a sorted table of records and the order in which keys were used.
#include "online/kt_vyrnet_identity_cache.h"

#include "base/core/kt_log.h"
#include "online/kt_platform_user.h"

KtVyrnetIdentityCache::KtVyrnetIdentityCache(KtIAllocPool* allocator, KtLog* log, uint32_t capacity)
    : m_allocator(allocator), m_log(log), m_entries(allocator), m_use(allocator), m_capacity(capacity) {
  // no buffer yet: cannot fail; both grow as records come
  (void)m_entries.setCapacity(0, KtVector<Entry>::kUnbounded);
  (void)m_use.setCapacity(0, KtVector<KtPlatformIdentity>::kUnbounded);
}

int32_t KtVyrnetIdentityCache::indexOf(const KtPlatformIdentity& key) const {
  for (uint32_t i = 0; i < m_entries.count(); ++i)
    if (sameKey(m_entries[i].key, key)) return static_cast<int32_t>(i);
  return -1;
}

void KtVyrnetIdentityCache::touch(const KtPlatformIdentity& key) {
  for (uint32_t i = 0; i < m_use.count(); ++i) {
    if (!sameKey(m_use[i], key)) continue;
    const KtPlatformIdentity kept = m_use[i];
    m_use.remove(i);
    (void)m_use.append(kept);  // one was just removed: the room is there
    return;
  }
}

KtErrorCode KtVyrnetIdentityCache::add(const KtPlatformIdentity& key, const KtVyrnetIdentityRecord& record) {
  if (!record.isValid()) return KtError::setLast(KtErr::kInvalid);
  // only a platform with identities can key a record
  if (!key.isValid()) return KtError::setLast(KtErr::kAccessDenied);
  return insert(key, record);
}

KtErrorCode KtVyrnetIdentityCache::insert(const KtPlatformIdentity& key, const KtVyrnetIdentityRecord& record) {
  if (const int32_t at = indexOf(key); at >= 0) {
    Entry& entry = m_entries[static_cast<uint32_t>(at)];
    if (entry.record.id == record.id) return KtError::setLast(KtErr::kAlreadyStarted);
    entry.record = record;
    return 0;
  }
  if (m_entries.count() >= m_capacity) {
    KT_FAIL_IF(m_use.count() == 0, KtErr::kOverflow, "IdentityCache: full and nothing to let go");
    const int32_t oldest = indexOf(m_use[0]);
    KT_FAIL_IF(oldest < 0, KtErr::kOverflow, "IdentityCache: the oldest key has no record");
    m_entries.remove(static_cast<uint32_t>(oldest));
    m_use.remove(0);
  }
  uint32_t place = 0;
  while (place < m_entries.count() && m_entries[place].key.isLess(key)) ++place;
  // both lists grow together or not at all
  if (KtErrorCode code = m_use.append(key)) return code;
  if (KtErrorCode code = m_entries.insert(place, Entry{key, record})) {
    m_use.remove(m_use.count() - 1);
    return code;
  }
  return 0;
}

KtVyrnetIdentityRecord KtVyrnetIdentityCache::find(const KtPlatformIdentity& key) {
  const int32_t at = indexOf(key);
  if (at < 0) return KtVyrnetIdentityRecord();
  touch(key);
  return m_entries[static_cast<uint32_t>(at)].record;
}

KtVyrnetIdentityRecord KtVyrnetIdentityCache::findForUser(const KtPlatformUser& user) {
  KtPlatformIdentity identity;
  user.getIdentity(identity);
  return find(identity);
}

KtVyrnetIdentityRecord KtVyrnetIdentityCache::findById(uint64_t id) {
  for (uint32_t i = 0; i < m_entries.count(); ++i) {
    if (!m_entries[i].record.isValid() || m_entries[i].record.id != id) continue;
    touch(m_entries[i].key);
    return m_entries[i].record;
  }
  return KtVyrnetIdentityRecord();
}

KtErrorCode KtVyrnetIdentityCache::lookup(const KtPlatformIdentity& key, KtVyrnetIdentityRecord& out) {
  out = find(key);
  return (out.id >> 63) != 0 ? 1 : KtError::setLast(KtErr::kInvalid);
}
