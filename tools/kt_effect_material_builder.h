// The effects' plain materials (ribbon, skid-mark strip, shadow blob, "_sc" shadow blob) as a
// resource pack of "TY" types and "MT" materials carrying the sample shaders: the pack the effect
// drawers load.
#pragma once

#include "gfx/kt_gfx_types.h"
#include "kt_material_type_builder.h"

#include <string>
#include <vector>

namespace kt_effect_materials {

constexpr uint32_t kEffects = 4;

// The sample shaders' names under data/shaders (.vsh, .fsh); the "_sc" blob draws with the blob's
// vertex shader.
constexpr const char* kVertexNames[kEffects] = {"ribbon_plain", "skid_mark", "ao_blob", "ao_blob"};
constexpr const char* kPixelNames[kEffects] = {"ribbon_plain", "skid_mark", "ao_blob", "ao_blob_sc"};

// The GLSL ES sources, in the pack's order: ribbon, skid mark, blob, "_sc" blob.
struct Sources {
  std::string vertex[kEffects], pixel[kEffects];
};

// The pack's records take ids firstId, firstId + 1, ...: type then material for each effect, so
// each material names its type by the id the loader gives it.
inline std::vector<uint8_t> pack(const Sources& sources, uint64_t firstId) {
  KtMaterialTypeSource types[kEffects];
  types[0].elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                       {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat4, 16, 1},
                       {0, kGfxSemanticColour, 0, kGfxVertexFloat1, 32, 1}};
  types[0].groups = {{"vertex_c", {{"m_ribbonPoints", "float4", 64}, {"m_uvScroll"}, {"m_ribbonOrientation"},
                                   {"g_viewProjection", "float4", 4}}}};
  types[1].elements = {{0, kGfxSemanticTexCoord, 0, kGfxVertexFloat1, 0, 1}};
  types[1].groups = {{"vertex_c", {{"m_points", "float4", 60}, {"m_alphaFade"}, {"m_viewProj", "float4", 4}}}};
  types[2].elements = {{0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 0, 1}};
  types[2].groups = {{"vertex_c", {{"center"}, {"tangent"}, {"binormal"}, {"m_viewProj", "float4", 4}}},
                     {"pixel_c", {{"mapping"}, {"tintColour"}}}};
  types[3] = types[2];  // the "_sc" blob takes the blob's parameters
  std::vector<uint8_t> out;
  KtBlobBytes::put32(out, 2 * kEffects);
  auto record = [&out](char a, char b, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> key = KtBlobBytes::kindBlob(a, b);
    out.insert(out.end(), key.begin(), key.begin() + 4);
    KtBlobBytes::put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4 != 0) out.push_back(0);
  };
  for (uint32_t i = 0; i < kEffects; ++i) {
    KtMaterialTechniqueSource t;
    t.vertex = sources.vertex[i];
    t.pixel = sources.pixel[i];
    t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};  // both faces: a strip turns as its emitter turns
    t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
    t.blend = {0, 0, 1, kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd,
               kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd, 15, 0};
    types[i].techniques = {t};
    KtMaterialSource material;
    material.type = firstId + 2 * i;
    record('T', 'Y', types[i].bytes());
    record('M', 'T', material.bytes());
  }
  return out;
}

} // namespace kt_effect_materials
