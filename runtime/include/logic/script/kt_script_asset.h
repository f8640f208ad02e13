// "LUA~": a Lua chunk a bundle brings; script components run its text in their context.
#pragma once

#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "storage/asset/kt_dst_asset_type_registry.h"

class KtScriptContext;

// The text stays in the bundle's section buffer; the asset only points at it.
class KtScriptAsset : public KtDSTDataBufferAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtScriptAsset(const KtDSTDataBuffer& text) : KtDSTDataBufferAsset(text) {}
};

class KtScriptAssetFactory : public KtDSTAssetFactory {
public:
  // The four bytes L, U, A, ~ in memory.
  static constexpr KtAssetTypeCode kTypeCode = ktFourCC("LUA~");

  KtScriptAssetFactory(KtIAllocPool* pool, KtScriptContext* context) : KtDSTAssetFactory(pool, pool), m_context(context) {}
  // Null (12 reported) when the object allocator refuses.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  KtScriptContext* getContext() const { return m_context; }

private:
  KtScriptContext* m_context;
};
