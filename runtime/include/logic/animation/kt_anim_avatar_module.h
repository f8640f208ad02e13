// The avatar animation module: registers the "AVTA" asset type, whose payload it keeps as it
// arrives; readers of avatar data find the assets through the asset manager.
#pragma once

#include "base/module/kt_module.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

class KtApplicationModule;
class KtDSTAssetManager;
class KtDSTAssetTypeRegistry;

// The two words of the payload description as delivered: its address and its size.
class KtAnimAvatarAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtAnimAvatarAsset(const KtDSTDataBuffer& payload) : data(payload.data), size(payload.size) {}
  void* data;
  uint32_t size;
};

class KtAnimAvatarAssetFactory final : public KtDSTAssetFactory {
public:
  KtAnimAvatarAssetFactory(KtIAllocPool* pool, KtDSTAssetManager* assets) : KtDSTAssetFactory(pool, pool), m_assets(assets) {}
  // 12 reported and no asset when the object cannot be had.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  // Frees the object only: the payload stays the section queue's.
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  KtDSTAssetManager* getAssetManager() const { return m_assets; }

private:
  KtDSTAssetManager* m_assets;
};

class KtAnimAvatarModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtAnimAvatarModule() = default;
  ~KtAnimAvatarModule() override;

  // The module while one exists.
  static KtAnimAvatarModule* getInstance();
  // "Application", which must be a KtApplicationModule; 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without a storage system; 12 when the factory cannot be had; a registry code as is.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode initialiseWith(KtDSTAssetTypeRegistry* registry, KtDSTAssetManager* assets);
  [[nodiscard]] KtErrorCode shutdown() override;
  KtAnimAvatarAssetFactory* getFactory() const { return m_factory; }

private:
  KtApplicationModule* m_application = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtAnimAvatarAssetFactory* m_factory = nullptr;
};
