// The UI's pictures: a unit square whose material colour, the element's tint and a texture
// (the material's own, or the game texture a control's override names over
// "s_dynamic_texture_0") make what it shows. Shared by the sample UI writer and the UI's
// frame tests, which read the same shading back.
#pragma once

#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_render_buffer_builder.h"
#include "kt_texture_builder.h"
#include "support/kt_ui_package_writer.h"

#include "gfx/kt_gfx_types.h"

#include <string>
#include <utility>
#include <vector>

// The square's corners, (-0.5, -0.5) to (0.5, 0.5): an element's geometry transform scales it
// to the picture's size in package units.
inline constexpr float kKtUiPictureCorners[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};

// placement: the vertex shader's last statement, setting gl_Position from p, the corner placed
// by "g_instanceModel" (in the UI's camera by default; tests without one map the canvas).
inline KtMaterialTypeSource ktUiPictureType(const std::string& placement = "gl_Position = p * g_sceneViewProjection;") {
  KtMaterialTechniqueSource t;
  t.layer = "ui_osd";
  t.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
             "uniform vec4 g_FontTintColor;\nvarying vec2 v_uv;\nvarying vec4 v_tint;\n"
             "void main() {\n  vec4 p = vec4(a_position, 1.0) * g_instanceModel;\n"
             "  v_uv = vec2(a_position.x + 0.5, 0.5 - a_position.y);\n  v_tint = g_FontTintColor;\n  " +
             placement + "\n}\n";
  t.pixel = "precision mediump float;\nvarying vec2 v_uv;\nvarying vec4 v_tint;\nuniform vec4 m_colour;\n"
            "uniform sampler2D s_dynamic_texture_0;\n"
            "void main() { gl_FragColor = m_colour * v_tint * texture2D(s_dynamic_texture_0, v_uv); }\n";
  // as the glyphs: blended over what is drawn, never depth-tested
  t.rasteriser = {2, kGfxCullNone, 1, 0, 0, 0};
  t.depthStencil = {0, 0, kGfxCompareAlways, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
  t.blend = {0, 0, 1, kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd,
             kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd, 15, 0};
  t.samplers = {{"s_dynamic_texture_0", {2, 1, 1, 1, 0, 1, 0, 1}}};
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}};
  type.techniques = {t};
  // The placement and tint come with each draw, and the game texture's register with them.
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}, {"g_FontTintColor", "float4"}}},
                 {"pixel_s", {{"s_dynamic_texture_0"}}}};
  return type;
}

// A picture material of the type: its colour and its texture over the dynamic sampler.
inline KtMaterialSource ktUiPictureMaterial(uint64_t type, uint64_t texture, const float (&colour)[4]) {
  KtMaterialParameterValue tint;
  tint.name = "m_colour";
  for (int i = 0; i < 4; ++i) tint.value[i] = colour[i];
  KtMaterialParameterValue picture;
  picture.kind = 2;
  picture.name = "s_dynamic_texture_0";
  picture.texture = texture;
  return {type, {tint, picture}};
}

// The square's vertices and its two triangles.
inline KtVertexBufferSource ktUiPictureVertices() {
  KtVertexBufferSource vertices;
  vertices.streams = {{12, 0}};
  vertices.append(&kKtUiPictureCorners[0][0], 12);
  return vertices;
}
inline KtIndexBufferSource ktUiPictureIndices() {
  KtIndexBufferSource indices;
  indices.wide = false;
  for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.append(i);
  return indices;
}

// The square drawn with one material.
inline KtMeshGroupSource ktUiPictureGroup(uint64_t material, uint64_t vertices, uint64_t indices) {
  KtMeshGroupSource group;
  group.indexBuffer = indices;
  group.vertexBuffer = vertices;
  group.sphere[0] = group.sphere[1] = group.sphere[2] = 0;
  group.sphere[3] = 0.71f;
  group.meshes = {{material, 0, 2, 0}};
  return group;
}

// A white texture of 2 x 2 texels: the flat-colour pictures' own.
inline KtTextureSource ktUiPictureWhite() { return KtTextureSource::plain2D(kGfxFormatBGRA8, 2, 2, {~0u, ~0u, ~0u, ~0u}); }

// A generic element drawing the square of model, width x height package units, centred (x, y)
// from its parent. The UI shares one geometry item per model, so the size is the element's own
// scale, not the item's: children of a picture are scaled with it unless they undo it.
inline uint32_t ktUiPictureElement(KtUIPackageWriter& w, const std::string& name, uint32_t elementId, float x, float y,
                                   float width, float height, uint64_t model, const KtUIPackageWriter::Params& params = {},
                                   std::vector<uint32_t> children = {}) {
  const float at[16] = {width, 0, 0, 0, 0, height, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float lo[4] = {-0.5f, -0.5f, 0, 0}, hi[4] = {0.5f, 0.5f, 0, 0};
  const uint32_t geometry = w.w.dict({{"asset", w.u64(model)},
                                      {"transform", w.w.value("matrix4", identity)},
                                      {"extentsmin", w.w.value("vector3", lo)},
                                      {"extentsmax", w.w.value("vector3", hi)}});
  return w.element(0x0F4F70A5u, name, params, std::move(children),
                   {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(elementId)}, {"geoms", w.w.list({geometry})}});
}
