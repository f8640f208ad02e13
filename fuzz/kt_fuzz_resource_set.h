// The renderer's resource factories over one registry, on the device with the null GL backend,
// for the targets that read renderer resources made from one another.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "kt_material_type_builder.h"

#include <cstdint>
#include <vector>

struct KtFuzzResourceSet {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = KtGfxIOS::create(heap, shell, KtGlCalls::null());
  KtRenderNameTables names;
  // made before the registry, so destroyed after it: what the registry keeps goes back to its
  // pool while the pool still exists
  KtRnResourceFactorySet set{KtRendererResourceLimits{}, heap, &names};
  KtRnResourceRegistry registry{heap, heap, nullptr, device};
  bool registered = set.registerAll(registry) == 0;

  KtErrorCode create(const char (&kind)[3], const std::vector<uint8_t>& bytes, uint64_t id) {
    const uint32_t blob[2] = {ktRnResourceKindKey(ktRnResourceCode(kind)), 0};
    const KtRnResourceBlob b{reinterpret_cast<const uint8_t*>(blob), sizeof(blob)};
    return registry.createResource(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), b, id, nullptr,
                                   true);
  }

  // What a mesh group draws with: an index buffer (2), a vertex buffer of two streams (3) and a
  // material (8) of a type with parameters of both stages (7).
  bool makeMeshInputs() {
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
           create("TY", type.bytes(), 7) == 0 && create("MT", material.bytes(), 8) == 0;
  }
};
