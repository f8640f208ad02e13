// "PYRB" rigid-body models: any block either reads or is refused with nothing kept; what reads
// holds only strings, blobs, vertices and indices inside the block.
#include "base/core/memory/kt_memory_system.h"
#include "physics/components/kt_physics_rigid_body_models.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// An empty range passes wherever it points, so absent arrays need no special case, and a range may
// end exactly at the block's end. The count is 64-bit because callers widen before multiplying:
// 0x10000000 vertices of 16 bytes would wrap to 0 in 32 bits and pass as empty.
bool inside(const void* p, uint64_t n, const uint8_t* block, size_t size) {
  const auto* b = static_cast<const uint8_t*>(p);
  return n == 0 || (b >= block && b + n <= block + size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Room for the input plus the bytes skipped in rounding the start up to 16: size 1 gives 4
  // words, 32 bytes.
  std::vector<uint64_t> aligned((size + 15) / 8 + 2);
  uint8_t* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(aligned.data()) + 15) & ~uintptr_t{15});
  if (size > 0) std::memcpy(block, data, size);
  KtPhysicsRigidBodyModels models(&KtMemorySystem::getDefault());
  if (models.parse(block, static_cast<uint32_t>(size), nullptr) != 0) {
    if (models.getModelCount() != 0) std::abort();
    return 0;
  }
  for (uint32_t m = 0; m < models.getModelCount(); ++m) {
    const KtPhysicsModelDesc& model = models.getModel(m);
    for (uint32_t b = 0; b < model.bodyCount; ++b)
      for (uint32_t g = 0; g < model.bodies[b].geometryCount; ++g) {
        const KtPhysicsShapeDesc& s = *model.bodies[b].geometries[g];
        if (!inside(s.name.text, s.name.length, block, size) || !inside(s.blob, s.blobSize, block, size) ||
            !inside(s.vertices, uint64_t{s.vertexCount} * 16, block, size) ||
            !inside(s.indices, uint64_t{s.indexCount} * 4, block, size))
          std::abort();
        // Runs only after the index array is known to lie inside the block, so these reads stay
        // within it.
        for (uint32_t i = 0; i < s.indexCount; ++i)
          if (s.indices[i] >= s.vertexCount) std::abort();
      }
    // The casts keep the comparison signed, so a negative body number passes instead of turning
    // into a huge unsigned one.
    for (uint32_t k = 0; k < model.constraintCount; ++k)
      if (model.constraints[k].bodyA >= static_cast<int32_t>(model.bodyCount) ||
          model.constraints[k].bodyB >= static_cast<int32_t>(model.bodyCount))
        std::abort();
  }
  return 0;
}
