// A placement file as the package's XML asset, read by a race load that places it twice (the
// race-mode file and the tier file) and then unloads: whatever the bytes, every object made is
// taken down again and every kept overrides map is freed.
#include "base/core/memory/kt_memory_system.h"
#include "kt_fuzz_counting_control.h"
#include "race/placement/placement_asset_files.h"
#include "race/placement/world_object_placement_system.h"
#include "storage/asset/kt_xml_asset_factory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
KtDSTAsset* g_asset = nullptr;
KtDSTAsset* findAsset(void*, uint64_t) { return g_asset; }
bool anyGroup(void*, const char*) { return true; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  std::vector<uint8_t> bytes(data, data + size);
  KtXmlAssetFactory factory(&pool, &pool, 4096);
  const KtDSTDataBuffer buffer{bytes.data(), static_cast<uint32_t>(bytes.size())};
  g_asset = factory.createAsset(&buffer, nullptr, nullptr, nullptr);
  if (g_asset == nullptr) return 0;
  (void)g_asset->addRef();
  {
    CountingControl control;
    WorldObjectPlacementSystem placement(&pool);
    placement.setObjectControl(&control);
    placement.getObjects().excludeTemplate("PurchaseGate");
    placement.getDataPoints().requestTrophySpawns();
    PlacementAssetFiles files(&findAsset, nullptr);
    WorldObjectPlacementSystem::LoadRequest request;
    request.baseName = "kart_test";
    request.raceModeFileName = "Race";
    request.perfFileName = "low";
    if (placement.prepareLoad(request, &anyGroup, nullptr)) (void)placement.loadPlacements(files);
    if (placement.getObjects().getCount() > WOPSGameObjectSystem::kMaxObjects) __builtin_trap();
    placement.unload();
    if (control.live != 0 || placement.getKeptOverridesCount() != 0) __builtin_trap();
  }
  factory.destroyAsset(g_asset, nullptr);
  g_asset = nullptr;
  return 0;
}
