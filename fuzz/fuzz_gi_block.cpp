// The "GIAS" block over arbitrary bytes: the GI resource built from it, then every slot name,
// a lookup and every volume's cells read, so a block accepted with counts past its end shows.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_gi_resource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  KtRnGIResource resource(&KtMemorySystem::getDefault());
  if (resource.build(data, uint32_t(size)) != 0) return 0;
  volatile uint32_t sum = 0;
  for (uint32_t s = 0; s < resource.slotCount(); ++s) sum = sum + uint32_t(strnlen(resource.slotName(s, 1), 32));
  const uint8_t* values = resource.findEntry("kart");
  if (values != nullptr && resource.slotCount() != 0) sum = sum + values[resource.slotCount() * 32 - 1];
  for (uint32_t v = 0; v < resource.volumeCount(); ++v) {
    const KtRnGIResource::Volume* volume = resource.volume(v);
    const uint64_t cells = uint64_t(volume->extent[0]) * volume->extent[1] * volume->extent[2];
    if (cells != 0) sum = sum + volume->cells[cells * KtRnGIResource::kCellBytes - 1];
  }
  return 0;
}
