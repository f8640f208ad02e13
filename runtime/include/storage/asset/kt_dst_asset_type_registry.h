// The map from asset type codes to the factories that modules registered; the section queues
// create, unplug and destroy assets through it. Any thread may look up; registration comes
// from module initialise and shutdown.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/sync/kt_rw_lock.h"
#include "storage/asset/kt_dst_asset_factory.h"

class KtDSTAssetTypeRegistry {
public:
  static constexpr uint32_t kMaxEntries = 0xFFFF;

  explicit KtDSTAssetTypeRegistry(KtIAllocPool* pool);
  ~KtDSTAssetTypeRegistry() = default;  // the factories are the modules'
  KtDSTAssetTypeRegistry(const KtDSTAssetTypeRegistry&) = delete;
  KtDSTAssetTypeRegistry& operator=(const KtDSTAssetTypeRegistry&) = delete;

  // 22 for a null factory, 37 when the code is taken (the first factory stays), 12 when the
  // map cannot take the entry. All reported.
  [[nodiscard]] KtErrorCode registerAssetType(KtDSTAssetFactory* factory, KtAssetTypeCode code);
  // Removes the first entry with this factory: 14 for null, 3 (reported) when none has it.
  // A factory under several codes needs one call per code.
  [[nodiscard]] KtErrorCode unregisterAssetType(KtDSTAssetFactory* factory);
  // 2 with the last error at 3 when the code has no entry.
  [[nodiscard]] KtErrorCode unregisterTypeCode(KtAssetTypeCode code);

  KtDSTAssetFactory* findFactory(KtAssetTypeCode code);
  uint32_t getCount();

  // The factory calls run outside the lock. createAsset answers null (nothing reported) when
  // no factory has the code; unplug and destroy then do nothing.
  KtDSTAsset* createAsset(KtAssetTypeCode code, const KtAssetGuid* guid, const KtDSTDataBuffer* data,
                          const KtDSTDataBuffer* info, uint32_t* sectionSlot);
  void unplugAsset(KtAssetTypeCode code, const KtAssetGuid* guid, KtDSTAsset* asset);
  void destroyAsset(KtAssetTypeCode code, const KtAssetGuid* guid, KtDSTAsset* asset);

private:
  KtHashMap<KtAssetTypeCode, KtDSTAssetFactory*> m_factories;
  KtRWLock m_lock;
};
