// The asset groups of "system/asset_groups.xml": named sets of bundles loaded and unloaded as
// one unit, either global (a plain list) or per scene-settings GUID. Loads go to the owner's
// bundle sets, which count the references.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtAsyncRequestList;
class KtBundleSet;
class KtIAllocPool;
class KtIXmlReader;

class KtAssetGroupDirectory {
public:
  static constexpr uint32_t kBundleNameCapacity = 96;  // at most 95 characters kept
  static constexpr uint32_t kMaxEntries = 65535;

  // Scene groups load into sceneSet, global groups into globalSet.
  KtAssetGroupDirectory(KtIAllocPool* pool, KtBundleSet* sceneSet, KtBundleSet* globalSet);
  ~KtAssetGroupDirectory();
  KtAssetGroupDirectory(const KtAssetGroupDirectory&) = delete;
  KtAssetGroupDirectory& operator=(const KtAssetGroupDirectory&) = delete;

  // Adds one asset-groups document; a failure keeps what was read before it (83 for a missing
  // attribute, the parser's code for a bad GUID, 28 or 12 when an entry finds no room).
  [[nodiscard]] KtErrorCode readXml(KtIXmlReader& reader);
  // Every bundle of the group is handed over; 2 for an unknown group; else the last failure.
  // Global entries take precedence over scene entries of the same name.
  [[nodiscard]] KtErrorCode loadGroup(const char* name, uint64_t sceneGuid, KtAsyncRequestList* requests);
  [[nodiscard]] KtErrorCode unloadGroup(const char* name, uint64_t sceneGuid, KtAsyncRequestList* requests);
  bool hasGroup(const char* name, uint64_t sceneGuid) const;
  // One group name per entry (a group of three bundles is listed three times); the pointers
  // stay valid while the directory lives.
  [[nodiscard]] KtErrorCode listGlobalGroups(KtVector<const char*>& out) const;
  [[nodiscard]] KtErrorCode listSceneGroups(KtVector<const char*>& out) const;
  uint32_t getEntryCount() const { return m_entries; }

private:
  struct Bundle {
    uint64_t guid;
    char name[kBundleNameCapacity];
  };
  struct Group {
    explicit Group(KtIAllocPool* pool) : global(pool), scene(pool) {
      (void)global.setCapacity(0, KtVector<Bundle>::kUnbounded);  // takes no memory
      (void)scene.setCapacity(0, KtVector<Bundle>::kUnbounded);
    }
    char* name = nullptr;
    KtVector<Bundle> global;  // guid unused
    KtVector<Bundle> scene;
  };

  [[nodiscard]] KtErrorCode readGroup(KtIXmlReader& reader);
  [[nodiscard]] KtErrorCode readSceneSettings(KtIXmlReader& reader, Group& group);
  [[nodiscard]] KtErrorCode findGroup(const char* name, Group*& out);
  [[nodiscard]] KtErrorCode addEntry(KtVector<Bundle>& list, uint64_t guid, const char* bundle);
  [[nodiscard]] KtErrorCode collect(const char* name, uint64_t sceneGuid, KtVector<const char*>& names,
                                    KtBundleSet*& target, KtErrorCode& skipped) const;
  [[nodiscard]] KtErrorCode list(KtVector<const char*>& out, bool scene) const;

  KtIAllocPool* m_pool;
  KtBundleSet* m_sceneSet;
  KtBundleSet* m_globalSet;
  mutable KtHashMap<const char*, Group*> m_groups;
  uint32_t m_entries = 0;
};
