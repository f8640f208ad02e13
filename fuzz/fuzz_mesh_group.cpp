// Mesh groups ("MH") over arbitrary bytes on the device with the null GL backend. An index buffer
// (2), a vertex buffer of two streams (3) and a material (8) of a type with parameters (7) are
// made once; the first byte's bit 0 points the group at the buffers and bit 1 every mesh at the
// material, so the parameter table and the lists are reached. Every made group is destroyed.
#include "base/core/memory/kt_pool_new.h"
#include "kt_fuzz_resource_set.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
bool makeInputs(KtFuzzResourceSet& resources) {
  KtIAllocPool* heap = resources.heap;
  KtRnResourceRegistry& registry = resources.registry;
  KtMaterialTypeSource type;
  type.elements = {{0, 1, 0, 8, 0, 1}};
  KtMaterialTechniqueSource t;
  t.vertex = "uniform vec4 g_tint;\nuniform sampler2D s_height;\n"
             "void main() { gl_Position = g_tint + texture2DLod(s_height, vec2(0.5), 0.0); }\n";
  t.pixel = "uniform vec4 g_tint;\nuniform sampler2D s_diffuse;\n"
            "void main() { gl_FragColor = g_tint * texture2D(s_diffuse, vec2(0.5)); }\n";
  type.techniques = {t};
  type.groups = {{"vertex_c", {{"g_tint"}}}, {"pixel_c", {{"g_tint"}}}, {"vertex_s", {{"s_height"}}},
                 {"pixel_s", {{"s_diffuse"}}}};
  KtMaterialSource material;
  material.type = 7;
  auto* vertices = ktPoolNew<KtRnVertexBufferResource>(heap, heap, heap);
  const KtRnVertexBufferResource::StreamPair streams[2] = {{0, 16}, {8, 32}};
  const uint32_t layout[1] = {1};
  return vertices != nullptr && vertices->setStreams(streams, 2, layout, 1) == 0 && registry.add(3, vertices) == 0 &&
         registry.add(2, ktPoolNew<KtRnIndexBufferResource>(heap, heap, nullptr, nullptr, 0u)) == 0 &&
         resources.create("TY", type.bytes(), 7) == 0 && resources.create("MT", material.bytes(), 8) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtFuzzResourceSet resources;
  static const bool ready = resources.registered && makeInputs(resources);
  if (!ready || size < 1 || size > 0x40000) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) != 0 && bytes.size() >= 24) {
    const uint64_t ids[2] = {2, 3};
    std::memcpy(bytes.data() + 8, ids, 16);
  }
  if ((data[0] & 2) != 0) {
    const uint64_t material = 8;
    for (size_t at = 48; at + 8 <= bytes.size(); at += 24) std::memcpy(bytes.data() + at, &material, 8);
  }
  if (resources.create("MH", bytes, 1) == 0) (void)resources.registry.destroyResource(1);
  return 0;
}
