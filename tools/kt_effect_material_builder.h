// The plain materials (ribbon, skid-mark strip, shadow blob, "_sc" shadow blob; sky, sun, rain) as
// a resource pack of "TY" types and "MT" materials carrying the sample shaders: the pack the effect
// drawers and the environment renderer load.
#pragma once

#include "gfx/kt_gfx_types.h"
#include "kt_material_type_builder.h"

#include <string>
#include <vector>

namespace kt_effect_materials {

constexpr uint32_t kCount = 7;
// The materials' names, in the pack's order.
inline const char* const kNames[kCount] = {"ribbon_plain", "skid_mark", "ao_blob", "env_sky", "env_sun", "env_rain", "ao_blob_sc"};
// The sample shaders' names under data/shaders (.vsh, .fsh); the "_sc" blob draws with the blob's
// vertex shader.
inline const char* const kVertexNames[kCount] = {"ribbon_plain", "skid_mark", "ao_blob", "env_sky", "env_sun", "env_rain", "ao_blob"};
inline const char* const kPixelNames[kCount] = {"ribbon_plain", "skid_mark", "ao_blob", "env_sky", "env_sun", "env_rain", "ao_blob_sc"};

// The GLSL ES sources, in the pack's order.
struct Sources {
  std::string vertex[kCount], pixel[kCount];
};

// The pack's records take ids firstId, firstId + 1, ...: type then material for each effect, so
// each material names its type by the id the loader gives it.
inline std::vector<uint8_t> pack(const Sources& sources, uint64_t firstId) {
  KtMaterialTypeSource types[kCount];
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
  // sky and sun carry a position, the rain's drops their phase and corner too
  for (uint32_t i = 3; i < 6; ++i) types[i].elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}};
  types[5].elements.push_back({0, kGfxSemanticTexCoord, 0, kGfxVertexFloat3, 12, 1});
  types[3].groups = {{"vertex_c", {{"rectangles"}, {"backgrColour"}, {"darkspotColour"}, {"hazeSunColour"}, {"hazeOppColour"},
                                   {"angles"}, {"fogHazeRanges"}, {"sunDir"}, {"sunspotColourC"}, {"sunspotColourM"},
                                   {"sunspotColourO"}, {"g_cameraWorld", "float4", 4}}}};
  types[4].groups = {{"vertex_c", {{"p1"}, {"p2"}, {"p3"}, {"p4"}, {"g_viewProjection", "float4", 4}, {"g_cameraPosition"}}},
                     {"pixel_c", {{"sunColour"}}}};
  types[5].groups = {{"vertex_c", {{"g_instanceModel", "float4", 4}, {"m_direction"}, {"m_rainParameters"}, {"m_kartPosition"},
                                   {"m_rainAngle"}, {"g_viewProjection", "float4", 4}, {"g_cameraRight"}}}};
  types[6] = types[2];  // the "_sc" blob takes the blob's parameters
  std::vector<uint8_t> out;
  KtBlobBytes::put32(out, 2 * kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    KtMaterialTechniqueSource t;
    t.vertex = sources.vertex[i];
    t.pixel = sources.pixel[i];
    t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};  // both faces: a strip turns as its emitter turns
    // ribbons draw over everything; sky, sun and rain only where the scene left the far plane or
    // stands behind them, and the marks on the ground (skid strips, shadow blobs) under whatever
    // stands on it: a kart hides its own skid marks. None writes depth.
    const uint32_t tested = i != 0 ? 1 : 0;
    t.depthStencil = {tested, 0, tested != 0 ? uint32_t(kGfxCompareLessEqual) : uint32_t(kGfxCompareAlways),
                      0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
    // the sky replaces what is there; everything else mixes by its alpha. None writes the scene's
    // alpha, which holds the glowing materials' bloom.
    t.blend = {0, 0, i == 3 ? 0u : 1u, kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd,
               kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd, 7, 0};
    types[i].techniques = {t};
    KtMaterialSource material;
    material.type = firstId + 2 * i;
    KtBlobBytes::packRecord(out, 'T', 'Y', types[i].bytes());
    KtBlobBytes::packRecord(out, 'M', 'T', material.bytes());
  }
  return out;
}

} // namespace kt_effect_materials
