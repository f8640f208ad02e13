// The particle materials as a resource pack of "TY" types and "MT" materials: one for the simple
// vertex Fill writes (view-space position, texture coordinates) and one for the advanced vertex
// (the same with age, u and colour), both projected by the scene's projection.
#pragma once

#include "gfx/kt_gfx_types.h"
#include "kt_material_type_builder.h"

#include <string>
#include <vector>

namespace kt_particle_materials {

constexpr uint32_t kCount = 2;
// The sample shaders' names under data/shaders (.vsh, .fsh), in the pack's order.
inline const char* const kShaderNames[kCount] = {"particle_simple", "particle_advanced"};

struct Sources {
  std::string vertex[kCount], pixel[kCount];
};

// Type then material for each, taking ids firstId, firstId + 1, ...
inline std::vector<uint8_t> pack(const Sources& sources, uint64_t firstId) {
  KtMaterialTypeSource types[kCount];
  types[0].elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                       {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 16, 1}};
  types[1].elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                       {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 16, 1},
                       {0, kGfxSemanticColour, 0, kGfxVertexFloat4, 32, 1}};
  // a warm flame for the simple particles; the advanced ones keep their curves' colour
  const float colours[kCount][4] = {{1.0f, 0.55f, 0.1f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  std::vector<uint8_t> out;
  KtBlobBytes::put32(out, 2 * kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    KtMaterialTechniqueSource t;
    t.vertex = sources.vertex[i];
    t.pixel = sources.pixel[i];
    t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};  // billboards may face either way
    // depth tested against the scene, never written: particles do not hide each other
    t.depthStencil = {1, 0, uint32_t(kGfxCompareLessEqual), 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
    // colour only: the scene's alpha holds the glowing materials' bloom
    t.blend = {0, 0, 1, kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd,
               kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd, 7, 0};
    types[i].techniques = {t};
    types[i].groups = {{"pixel_c", {{"m_colour"}}}};
    KtMaterialParameterValue colour;
    colour.name = "m_colour";
    std::copy(colours[i], colours[i] + 4, colour.value);
    KtMaterialSource material;
    material.type = firstId + 2 * i;
    material.parameters = {colour};
    KtBlobBytes::packRecord(out, 'T', 'Y', types[i].bytes());
    KtBlobBytes::packRecord(out, 'M', 'T', material.bytes());
  }
  return out;
}

} // namespace kt_particle_materials
