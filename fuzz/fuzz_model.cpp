// Models ("MD") over arbitrary bytes on the device with the null GL backend. A mesh group (4) of
// two meshes of a material with parameters is made once over the shared inputs; the first byte's
// bit 0 points every grid cell at it, so the flattening is reached. Every table of a made model
// is walked (item words, mesh records, technique entries, the node-to-joint map, the joints'
// bind matrices), then the model is destroyed and the mesh group must hold no user.
#include "kt_fuzz_resource_set.h"
#include "kt_mesh_group_builder.h"
#include "render/kt_rn_model_resource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {
void walk(const KtRnModelResource& m) {
  volatile uint32_t sum = 0;
  for (uint32_t t = 0; t < m.header.lodCount; ++t) {
    const KtRnModelLod& lod = m.header.lods[t];
    for (uint32_t i = 0; i < lod.entryCount; ++i) {
      const KtRnModelEntry& e = lod.first[i];
      sum = sum + e.word3 + uint32_t(m.localSpheres[e.sphereIndex() - 1].sphere.w > 0.0f);
      for (uint32_t k = 0; k < e.drawCount(); ++k) {
        const KtRnModelDraw& d = e.draws[k];
        sum = sum + static_cast<const uint8_t*>(d.stream)[d.streamSize - 1];
        for (uint32_t j = 0; j < d.techniqueCount; ++j) sum = sum + d.techniques[j].programSize;
      }
      (void)m.findShaderParameter(t, e.meshGroup(), "g_tint");
    }
  }
  for (uint32_t n = 0; n < m.getSkeleton()->getBoneCount(); ++n) sum = sum + uint32_t(m.getNodeToJointMap()[n]);
  for (uint32_t j = 0; j < m.skin.boneCount; ++j) sum = sum + uint32_t(m.skin.bindMatrices[j].col[3].x > 0.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtFuzzResourceSet resources;
  static const bool ready = resources.registered && resources.makeMeshInputs() && [] {
    KtMeshGroupSource group;
    group.indexBuffer = 2;
    group.vertexBuffer = 3;
    group.meshes = {{8, 0, 3, 0}, {8, 3, 3, 1}};
    return resources.create("MH", group.bytes(), 4) == 0;
  }();
  if (!ready || size < 1 || size > 0x40000) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) != 0 && bytes.size() >= 44) {
    uint32_t at;
    std::memcpy(&at, bytes.data() + 40, 4);
    const uint64_t group = 4;
    for (uint64_t p = at; p + 8 <= bytes.size(); p += 8) std::memcpy(bytes.data() + p, &group, 8);
  }
  if (resources.create("MD", bytes, 1) == 0) {
    walk(*static_cast<KtRnModelResource*>(resources.registry.findById(1)));
    (void)resources.registry.destroyResource(1);
  }
  if (resources.registry.findById(4)->getUserCount() != 0) std::abort();  // a model kept its user
  return 0;
}
