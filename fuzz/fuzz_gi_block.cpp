// The "GIAS" block over arbitrary bytes: the GI resource built from it, then every slot, entry
// value and every volume's cells read through their indices, so a block accepted with counts
// or indices past its end shows.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_gi_resource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  KtRnGIResource resource(&KtMemorySystem::getDefault());
  if (resource.build(data, uint32_t(size)) != 0) return 0;
  volatile float sum = 0;
  for (uint32_t s = 0; s < resource.slotCount; ++s) sum = sum + float(strnlen(resource.slots[s].second, 32));
  for (uint32_t e = 0; e < resource.objectEntryCount; ++e)
    if (resource.slotCount != 0) sum = sum + resource.objectEntries[e].values[2 * resource.slotCount - 1][3];
  for (uint32_t v = 0; v < resource.volumeCount; ++v) {
    const KtRnProbeVolume& volume = resource.volumes[v];
    const uint64_t cells = uint64_t(volume.grid[0]) * volume.grid[1] * volume.grid[2];
    for (uint64_t c = 0; c < cells; ++c)
      if (volume.cellIndex[c] != 0xffff) sum = sum + volume.cells[volume.cellIndex[c]][35];
  }
  return 0;
}
