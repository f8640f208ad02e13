// The factory of XML document assets: each asset gets a stream over its payload and a reader on
// it; nothing is parsed when the asset is made.
#pragma once

#include "storage/asset/kt_dst_asset_factory.h"

class KtXmlAssetFactory : public KtDSTAssetFactory {
public:
  static constexpr KtAssetTypeCode kTypeCode = ktFourCC("KXML");
  // The reader's work size when the factory is given none.
  static constexpr uint32_t kDefaultWorkSize = 768;

  // Without a work size, readers get kDefaultWorkSize bytes.
  KtXmlAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator)
      : KtDSTAssetFactory(objectAllocator, dataAllocator) {}
  KtXmlAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator, uint32_t workSize)
      : KtDSTAssetFactory(objectAllocator, dataAllocator), m_hasWorkSize(true), m_workSize(workSize) {}

  // Null (12 reported) when the object allocator refuses the asset. A missing payload gives an
  // asset over no bytes, whose reader's begin fails.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  // Users hold the asset by reference; there is nothing to detach.
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  // Nothing for null.
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

  uint32_t getWorkSize() const { return m_hasWorkSize ? m_workSize : kDefaultWorkSize; }

private:
  bool m_hasWorkSize = false;
  uint32_t m_workSize = kDefaultWorkSize;
};
