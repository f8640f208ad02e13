// The "GIAS" block over arbitrary bytes: the GI resource built from it on the device with the
// null GL backend, with a texture registered as id 5, then every slot, entry value, texture
// binding and every volume's cells read through their indices, so a block accepted with counts
// or indices past its end shows. The resource is released, giving its texture users back.
#include "kt_fuzz_resource_set.h"
#include "render/kt_rn_gi_resource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtFuzzResourceSet resources;
  static const bool textured = [] {
    KtGfxTexture2DDesc desc;
    desc.width = desc.height = 2;
    desc.format = kGfxFormatBGRA8;
    KtGfxTexture2D* texture = resources.device->createTexture2D(&desc, nullptr);
    return texture != nullptr &&
           resources.registry.add(5, ktPoolNew<KtRnTexture2DResource>(resources.heap, resources.heap, texture)) == 0;
  }();
  if (!textured || size > 0x100000) return 0;
  KtRnGIResource resource(resources.heap);
  if (resource.build(data, uint32_t(size), &resources.registry, resources.device) != 0) return 0;
  volatile float sum = 0;
  for (uint32_t s = 0; s < resource.slotCount; ++s) sum = sum + float(strnlen(resource.slots[s].second, 32));
  for (uint32_t e = 0; e < resource.objectEntryCount; ++e) {
    const KtRnGIEntry& entry = resource.objectEntries[e];
    if (resource.slotCount != 0) sum = sum + entry.values[2 * resource.slotCount - 1][3];
    for (uint32_t t = 0; t < resource.texturesPerEntry; ++t) sum = sum + float(entry.textures[t].binding.kind);
  }
  for (uint32_t v = 0; v < resource.volumeCount; ++v) {
    const KtRnProbeVolume& volume = resource.volumes[v];
    const uint64_t cells = uint64_t(volume.grid[0]) * volume.grid[1] * volume.grid[2];
    for (uint64_t c = 0; c < cells; ++c)
      if (volume.cellIndex[c] != 0xffff) sum = sum + volume.cells[volume.cellIndex[c]][35];
  }
  resource.release(resources.device);
  return 0;
}
