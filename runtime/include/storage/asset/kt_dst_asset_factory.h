// The per-type asset factory that an engine or game module registers with the asset-type
// registry for each four-character type code it owns.
//
// Life of an asset, all calls on the thread that updates the asset's section queue:
//   createAsset  once per bundle load that first brings the identifier; `data` is the payload
//                in its final memory (owned by the section queue, {null, 0} without payload),
//                `info` lives only during the call. Null means failure: the bundle's load fails
//                with 14. A factory with background work sets the pending word to 1 and clears
//                it when done; the asset is published only after that.
//   unplugAsset  the asset was withdrawn from the asset manager: detach it from users.
//   destroyAsset its last reference is gone: destroy it (as a rule ktPoolDelete from the
//                object allocator). The payload is freed by the queue afterwards.
// A module registers in its initialise (KtDSTAssetTypeRegistry::registerAssetType) and
// unregisters each code at shutdown, after its bundles are unloaded.
#pragma once

#include "storage/asset/kt_asset_guid.h"
#include "storage/asset/kt_dst_asset.h"

class KtIAllocPool;

class KtDSTAssetFactory {
public:
  struct Allocators {
    KtIAllocPool* object = nullptr;
    KtIAllocPool* data = nullptr;
  };

  // objectAllocator holds the asset objects; dataAllocator is handed to assets for their own
  // working memory.
  KtDSTAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator)
      : m_objectAllocator(objectAllocator), m_dataAllocator(dataAllocator) {}
  explicit KtDSTAssetFactory(const Allocators& allocators)
      : KtDSTAssetFactory(allocators.object, allocators.data) {}
  virtual ~KtDSTAssetFactory() = default;
  KtDSTAssetFactory(const KtDSTAssetFactory&) = delete;
  KtDSTAssetFactory& operator=(const KtDSTAssetFactory&) = delete;

  // sectionSlot points at two words owned by the loader: the asset's index among the assets
  // of its section, then that section's asset count.
  virtual KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                                  uint32_t* sectionSlot) = 0;
  virtual void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) = 0;
  virtual void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) = 0;

  KtIAllocPool* getObjectAllocator() const { return m_objectAllocator; }
  KtIAllocPool* getDataAllocator() const { return m_dataAllocator; }

private:
  KtIAllocPool* m_objectAllocator;
  KtIAllocPool* m_dataAllocator;
};
