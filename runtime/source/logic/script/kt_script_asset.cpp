// The script asset and its factory.
#include "logic/script/kt_script_asset.h"

#include "base/core/memory/kt_pool_new.h"

// Makes script assets from data buffers and deletes them again, both through the factory's own
// object allocator; a null buffer gives an asset over a default-constructed one, and a failed
// allocation is logged and returned as null.
KT_DEFINE_TYPE(KtScriptAsset, "ScriptAsset", &KtDSTDataBufferAsset::s_typeInfo);

KtDSTAsset* KtScriptAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*, const KtAssetGuid*,
                                              uint32_t*) {
  auto* asset = ktPoolNew<KtScriptAsset>(getObjectAllocator(), data != nullptr ? *data : KtDSTDataBuffer{});
  if (asset == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "script: no room for a script asset");
  return asset;
}

void KtScriptAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) { ktPoolDelete(getObjectAllocator(), asset); }
