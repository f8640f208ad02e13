// XML document assets: made over their payload in place, destroyed into the object allocator.
#include "storage/asset/kt_xml_asset_factory.h"

#include "base/core/memory/kt_pool_new.h"
#include "storage/asset/kt_xml_asset.h"

KtDSTAsset* KtXmlAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*, const KtAssetGuid*,
                                           uint32_t*) {
  const KtDSTDataBuffer block = data != nullptr ? *data : KtDSTDataBuffer{};
  auto* asset = ktPoolNew<KtXmlAsset>(getObjectAllocator(), block, getDataAllocator(), getWorkSize());
  if (asset == nullptr) (void)KtError::setLast(KtErr::kNoMemory);  // recorded for the caller, who gets null
  return asset;
}

void KtXmlAssetFactory::unplugAsset(KtDSTAsset*, const KtAssetGuid*) {}

void KtXmlAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), static_cast<KtXmlAsset*>(asset));
}
