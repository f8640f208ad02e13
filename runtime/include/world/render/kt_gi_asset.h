// "GIAS" assets: precomputed global illumination. The factory builds the render side's GI
// resource from the asset's block and registers it under the asset's id as "GI_Data".
#pragma once

#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

class KtGfx;
class KtRnGIResource;
class KtRnResourceRegistry;

class KtGIAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtRnGIResource* getResource() const { return m_resource; }

private:
  friend class KtGIAssetFactory;
  KtRnGIResource* m_resource = nullptr;  // null when it could not be made
};

class KtGIAssetFactory : public KtDSTAssetFactory {
public:
  KtGIAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator, KtGfx* device,
                   KtRnResourceRegistry* registry)
      : KtDSTAssetFactory(objectAllocator, dataAllocator), m_device(device), m_registry(registry) {}

  // Null with 12 when the asset cannot be allocated. A resource that cannot be made or
  // registered (logged) leaves an asset without one, which unplugs cleanly.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  // Drops the asset's user of the resource and asks the registry to release the id (the
  // resource lives on while a material or model still uses it), then the asset's reference.
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

  uint32_t liveAssets() const { return m_live; }
  // The device the GI resources are made for.
  KtGfx* getDevice() const { return m_device; }

private:
  KtRnGIResource* makeResource(const KtDSTDataBuffer* data, uint64_t id);

  KtGfx* m_device;
  KtRnResourceRegistry* m_registry;
  uint32_t m_live = 0;
};
