// Renderer assets of random kinds and sizes through the asset factory: the first two bytes are
// the kind's letters (a byte below 7 picks one of the factory set's seven instead), the third
// the part flags, the rest the asset's bytes; every made asset is unloaded again.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/render/kt_renderer_asset_factory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtIAllocPool* heap = &KtMemorySystem::getDefault();
  static KtRnResourceRegistry registry(heap, heap, nullptr, nullptr);
  static KtRnResourceFactorySet set(KtRendererResourceLimits{}, heap, nullptr);
  static const bool registered = set.registerAll(registry) == 0;
  static KtRendererAssetFactory factory(heap, heap, &registry, 4);
  static const char* const kKinds[] = {"MH", "TY", "MT", "MD", "ML", "PV", "DY"};
  if (!registered || size < 3 || size > 0x40000) return 0;
  uint16_t kind = uint16_t(data[0] | data[1] << 8);
  if (data[0] < 7) kind = uint16_t(uint8_t(kKinds[data[0]][0]) | uint8_t(kKinds[data[0]][1]) << 8);
  const uint32_t blob[2] = {ktRnResourceKindKey(kind), 0};
  std::vector<uint8_t> bytes(data + 3, data + size);
  KtDSTDataBuffer payload{bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size())};
  KtDSTDataBuffer info{const_cast<uint32_t*>(blob), sizeof(blob)};
  uint32_t slot[2] = {uint32_t(data[2] & 3u), uint32_t(data[2] >> 2 & 3u)};
  const KtAssetGuid guid = KtAssetGuid::fromU64(0x1234);
  KtDSTAsset* asset = factory.createAsset(&payload, &info, &guid, slot);
  if (asset == nullptr) return 0;
  factory.unplugAsset(asset, &guid);
  factory.destroyAsset(asset, &guid);
  return 0;
}
