// The morpheme network asset ("MRNW": a network definition and the table from the network's
// animation ids to animation assets) and the morpheme animation asset ("MRAN": a payload the
// animation kit prepares when a network first asks for it), with their factories.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

#include <cstdint>

class KtAnimMorphemeModule;
class KtDSTAssetManager;
namespace KtAnimKit {
struct BundleEntry;
}

class KtAnimMorphemeAnimationAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtAnimMorphemeAnimationAsset(void* data) : payload(data) {}
  // Prepares the payload with the kit's format of that name once; 2 when the kit has no such
  // format, the format's code when it refuses the payload.
  [[nodiscard]] KtErrorCode locate(const char* formatName);
  // The kit's format once located, to unprepare the payload with.
  void unlocate();

  void* payload;
  bool located = false;

private:
  const char* m_format = nullptr;
};

class KtAnimMorphemeNetworkAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kNameCapacity = 128;

  explicit KtAnimMorphemeNetworkAsset(KtIAllocPool* pool);
  ~KtAnimMorphemeNetworkAsset() override;

  // Reads the payload, prepares the kit objects its bundle holds (sharing those the kit's
  // registry already has) and resolves the network's animations through assets. 22 + log for a
  // malformed payload or an entry the kit cannot prepare; 12 when memory runs out.
  [[nodiscard]] KtErrorCode load(const uint8_t* data, uint32_t size, KtDSTAssetManager* assets);
  // Drops this asset's registry references, freeing the objects none holds any more.
  void unload();
  // 2 when the id has no animation asset.
  [[nodiscard]] KtErrorCode findAnimationGuid(uint32_t animationId, KtAssetGuid* guid);

  // The animation request the kit makes while resolving: the prepared payload, or null.
  static void* requestAnimation(uint32_t animationId, void* user);

  void* networkDefinition = nullptr;
  KtHashMap<uint32_t, uint64_t> animationTable;
  void* animationLookup = nullptr;
  KtVector<uint32_t> registeredIds;
  KtVector<void*> copiedEntries;
  char networkName[kNameCapacity] = {};

private:
  static KtErrorCode takeEntry(const KtAnimKit::BundleEntry& entry, void* self);
  [[nodiscard]] KtErrorCode copyEntry(const KtAnimKit::BundleEntry& entry, void** out);
  KtDSTAssetManager* m_assets = nullptr;
};

class KtAnimMorphemeAnimationFactory final : public KtDSTAssetFactory {
public:
  explicit KtAnimMorphemeAnimationFactory(KtIAllocPool* pool) : KtDSTAssetFactory(pool, pool) {}
  // 12 reported and no asset when the object cannot be had.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
};

class KtAnimMorphemeNetworkFactory final : public KtDSTAssetFactory {
public:
  // A module lists the assets it loads while they live.
  KtAnimMorphemeNetworkFactory(KtIAllocPool* pool, KtDSTAssetManager* assets, KtAnimMorphemeModule* module = nullptr)
      : KtDSTAssetFactory(pool, pool), m_assets(assets), m_module(module) {}
  // A load's code is reported and the half-built asset destroyed; no asset then.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtDSTAssetManager* m_assets;
  KtAnimMorphemeModule* m_module;
};
