// The "TPLT" asset: the templates a bundle brings, read into the template library when the
// bundle loads and removed again when the asset is destroyed.
#pragma once

#include "base/containers/kt_vector.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "world/kt_game_object_definitions.h"

class KtGameObjectBuilderModule;

class KtGameObjectTemplatesAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtGameObjectTemplatesAsset(KtIAllocPool* pool) : templates(pool) {
    (void)templates.setCapacity(0, KtVector<KtTemplateName>::kUnbounded);  // takes no memory
  }
  // The templates this asset added to the library.
  KtVector<KtTemplateName> templates;
};

class KtGameObjectTemplatesAssetFactory : public KtDSTAssetFactory {
public:
  static constexpr uint32_t kXmlWorkSize = 2048;

  KtGameObjectTemplatesAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator,
                                    KtGameObjectBuilderModule* builder)
      : KtDSTAssetFactory(objectAllocator, dataAllocator), m_builder(builder) {}

  // A value package is read as one, anything else as text or binary XML. A malformed file is
  // reported and keeps what was read: those templates go with the asset.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtGameObjectBuilderModule* m_builder;
};
