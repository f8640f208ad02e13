// The one table through which the system finds a loaded asset by identifier. Section queues
// publish and withdraw; any thread looks up, then takes its own reference with addRef.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/sync/kt_rw_lock.h"
#include "storage/asset/kt_asset_guid.h"

class KtDSTAsset;
class KtDynamicString;
class KtIXmlReader;

class KtDSTAssetManager {
public:
  static constexpr uint32_t kMaxEntries = 0xFFFF;

  // What the table keeps per identifier; data is the payload, freed by the section queue
  // after the asset is destroyed.
  struct Entry {
    KtDSTAsset* asset = nullptr;
    KtAssetTypeCode type = 0;
    void* data = nullptr;
  };

  // Node storage for initialCapacity entries is reserved now, so publishing during a level
  // load does not allocate per asset (a refused reservation only loses that).
  KtDSTAssetManager(KtIAllocPool* pool, uint32_t initialCapacity);
  ~KtDSTAssetManager();  // the assets are not touched
  KtDSTAssetManager(const KtDSTAssetManager&) = delete;
  KtDSTAssetManager& operator=(const KtDSTAssetManager&) = delete;

  int containsAsset(const KtAssetGuid* guid);
  // Null with the last error at 2 when absent. No reference is taken for the caller.
  KtDSTAsset* findAsset(const KtAssetGuid* guid);
  // 14 when the identifier is present (the first asset stays), the table is full or memory
  // runs out. No reference is taken.
  [[nodiscard]] KtErrorCode addAsset(const KtAssetGuid* guid, KtAssetTypeCode type, KtDSTAsset* asset, void* data);
  // 1 and the entry copied out and removed when present with an asset; 0, nothing changed, else.
  int removeAsset(const KtAssetGuid* guid, Entry& out);
  uint32_t getCount();

  // Reads "assetnames"/"asset" {guid, name} into the debug-name table, after the built-in
  // names. 37 when already loaded, 12 no memory, 86 for another root or child element; the
  // names read before a fault stay.
  [[nodiscard]] KtErrorCode loadDebugNames(KtIXmlReader& reader);
  // The first readable name of the identifier, null when none.
  const char* findDebugName(const KtAssetGuid& guid);
  bool hasDebugNames() const { return m_names != nullptr; }

private:
  using NameTable = KtHashMap<KtAssetGuid, KtDynamicString*>;
  [[nodiscard]] KtErrorCode addName(const KtAssetGuid& guid, const char* name);
  [[nodiscard]] KtErrorCode readNames(KtIXmlReader& reader);
  void freeNames();

  KtHashMap<KtAssetGuid, Entry> m_assets;
  NameTable* m_names = nullptr;
  KtIAllocPool* m_pool;
  KtRWLock m_lock;
};
