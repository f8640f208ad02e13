// Action maps brought by bundles ("ACTM"): the asset reads its payload as text XML into the
// input system's list of maps when it is made; the maps stay loaded after the asset goes.
#pragma once

#include "base/io/kt_memory_read_stream.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

class KtInputSystem;

class KtActionMapAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtActionMapAsset(KtInputSystem* input, const KtAssetGuid& guid, KtIAllocPool* dataAllocator,
                   const KtDSTDataBuffer& data);
  KtInputSystem* getInputSystem() const { return m_input; }
  // The position of the last map this asset added (0 when none).
  uint32_t getMapIndex() const { return m_mapIndex; }
  // Reads the payload into the input system: 14 without one (the asset keeps no maps).
  [[nodiscard]] KtErrorCode load();

private:
  KtInputSystem* m_input;
  KtAssetGuid m_guid;
  KtIAllocPool* m_dataAllocator;
  KtMemoryReadStream m_stream;
  uint32_t m_mapIndex = 0;
};

class KtActionMapAssetFactory : public KtDSTAssetFactory {
public:
  static constexpr KtAssetTypeCode kTypeCode = ktFourCC("ACTM");
  static constexpr uint32_t kReaderBufferSize = 768;

  // input may be null (no input system): assets are then made without maps.
  KtActionMapAssetFactory(KtIAllocPool* objectAllocator, KtIAllocPool* dataAllocator, KtInputSystem* input)
      : KtDSTAssetFactory(objectAllocator, dataAllocator), m_input(input) {}
  // Null (12 reported) when the object allocator refuses the asset.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  // Frees the asset only: no player's context is touched.
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtInputSystem* m_input;
};
