// Visibility sets ("PV") over arbitrary bytes: made through the registry and the factory set,
// then looked up at positions taken from the input's last twelve bytes, and destroyed.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_pvs_resource.h"
#include "render/resources/kt_rn_resource_factory_set.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtIAllocPool* heap = &KtMemorySystem::getDefault();
  static KtRnResourceRegistry registry(heap, heap, nullptr, nullptr);
  static KtRnResourceFactorySet set(KtRendererResourceLimits{}, heap, nullptr);
  static const bool registered = set.registerAll(registry) == 0;
  if (!registered || size > 0x40000) return 0;
  const uint32_t blob[2] = {ktRnResourceKindKey(ktRnResourceCode("PV")), 0};
  // a copy of exactly size bytes, so a read past the asset is caught
  std::vector<uint8_t> bytes(data, data + size);
  const KtRnResourceBlob b{reinterpret_cast<const uint8_t*>(blob), sizeof(blob)};
  if (registry.createResource(bytes.empty() ? nullptr : bytes.data(), uint32_t(size), b, 1, nullptr, true) != 0) return 0;
  if (KtRnPVSResource* pvs = KtRnPVSResource::findCurrent(registry)) {
    float p[3] = {0.5f, 0.5f, 0.5f};
    if (size >= 12) std::memcpy(p, data + size - 12, 12);
    const float probes[][3] = {{p[0], p[1], p[2]}, {0, 0, 0}, {-1e30f, 1e30f, 0}, {1, 1, 1}};
    for (const auto& q : probes)
      if (const KtRnPVSCell* cell = pvs->findCell(q[0], q[1], q[2]))
        if (cell->bits->byteSize != 0) (void)cell->bits->bits[cell->bits->byteSize - 1];
    (void)pvs->findObject("kart");
  }
  (void)registry.destroyResource(1);
  return 0;
}
