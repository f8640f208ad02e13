// The online service's cache of identity records, keyed by platform identity, the least
// recently used record going first when it is full. This platform's identities are empty, so
// nothing is ever added and every look-up finds a cleared record.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "online/kt_platform_identity.h"

#include <cstdint>

class KtIAllocPool;
class KtLog;
class KtPlatformUser;
class KtVyrnetFieldArchive;

struct KtVyrnetIdentityRecord {
  uint64_t id = 0;  // the record is valid when not 0
  uint8_t reserved[8] = {};
  uint64_t value = 0;

  bool isValid() const { return id != 0; }
  // This platform describes no field: a record travels as an empty "valdict".
  void describeFields(KtVyrnetFieldArchive& archive) { (void)archive; }
};
static_assert(sizeof(KtVyrnetIdentityRecord) == 24, "a record is three words");

class KtVyrnetIdentityCache {
public:
  static constexpr uint32_t kDefaultCapacity = 24;

  KtVyrnetIdentityCache(KtIAllocPool* allocator, KtLog* log, uint32_t capacity = kDefaultCapacity);

  // Under key: 22 for an invalid record; a key of this platform (empty) 13, nothing changed.
  // A platform key: 37 for the same id already there, another id replaced, else added as the
  // newest, the oldest going first when full (84 when nothing could go, 12 without room).
  [[nodiscard]] KtErrorCode add(const KtPlatformIdentity& key, const KtVyrnetIdentityRecord& record);
  // The record under key, made the newest; a cleared record when there is none.
  KtVyrnetIdentityRecord find(const KtPlatformIdentity& key);
  KtVyrnetIdentityRecord findForUser(const KtPlatformUser& user);
  // The first valid record with id, made the newest; else a cleared record.
  KtVyrnetIdentityRecord findById(uint64_t id);
  // find into out: 1 when the top bit of its id is set, else 22.
  [[nodiscard]] KtErrorCode lookup(const KtPlatformIdentity& key, KtVyrnetIdentityRecord& out);

  uint32_t getCount() const { return m_entries.count(); }
  uint32_t getCapacity() const { return m_capacity; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  KtLog* getLog() const { return m_log; }

private:
  struct Entry {
    KtPlatformIdentity key;
    KtVyrnetIdentityRecord record;
  };
  // The place of key in the entries, or -1.
  int32_t indexOf(const KtPlatformIdentity& key) const;
  void touch(const KtPlatformIdentity& key);
  [[nodiscard]] KtErrorCode insert(const KtPlatformIdentity& key, const KtVyrnetIdentityRecord& record);
  static bool sameKey(const KtPlatformIdentity& a, const KtPlatformIdentity& b) { return !a.isLess(b) && !b.isLess(a); }

  KtIAllocPool* m_allocator;
  KtLog* m_log;
  KtVector<Entry> m_entries;           // ordered by KtPlatformIdentity::isLess
  KtVector<KtPlatformIdentity> m_use;  // keys, oldest use first
  uint32_t m_capacity;
};
