// The platform's list of other players, with names and identities. Nothing on this platform
// adds entries, so every read finds none; the list still follows the active user.
#pragma once

#include "base/containers/kt_vector.h"
#include "online/kt_platform_identity.h"
#include "online/kt_platform_user_listener.h"

#include <cstdint>

class KtPlatformPlayerList : public KtPlatformUserListener {
public:
  static constexpr uint32_t kMaxEntries = 100;
  struct Entry {
    char name[17];
    KtPlatformIdentity identity;
  };
  // What the platform was asked for: kind 6, three words of 0.
  struct Query {
    uint32_t kind = 6;
    uint32_t words[3] = {};
  };

  // Reserves room for kMaxEntries (without it the list only stays empty).
  KtPlatformPlayerList(KtIAllocPool* allocator, KtPlatformUserManager* manager);

  void onActiveUserChanged(KtPlatformUser* user) override;
  void onUserSignedIn(KtPlatformUser*) override { m_dirty = true; }
  void onUserSignedOut(KtPlatformUser*) override { m_dirty = true; }

  uint32_t isFriendList() const { return 0; }
  // min(entries, count), count cut to kMaxEntries (0 below 1); a dirty list tells its observers first.
  uint32_t getCountUpTo(uint32_t reserved, int32_t count);
  // One identity per entry into out (emptied first); 12 when out cannot grow.
  [[nodiscard]] KtErrorCode getIdentities(KtVector<KtPlatformIdentity>& out);
  uint32_t getCount();
  void refresh() {}
  // 1 with the entry's name copied bounded by capacity; 0 (nothing written) out of range.
  uint32_t getName(int32_t index, char* buffer, uint32_t capacity) const;
  // 1 with the name of the first entry whose identity equals identity; else 0.
  uint32_t findName(const KtPlatformIdentity& identity, char* buffer, uint32_t capacity) const;

  bool isDirty() const { return m_dirty; }
  const Query& query() const { return m_query; }

private:
  void clean();

  Query m_query;
  KtVector<Entry> m_entries;
  bool m_dirty = true;
};
