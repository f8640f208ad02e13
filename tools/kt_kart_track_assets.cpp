// The renderer assets of the karts' test track, written by kt_kart_track_writer.
#include "kt_kart_track_assets.h"

#include "kt_kart_circuit.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_model_builder.h"
#include "kt_render_buffer_builder.h"

#include "gfx/kt_gfx_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {
// The drawn assets' ids, as the bundle manifest lists them; the kart template names kKartModel
// and the scenery object kCircuitModel.
enum : uint64_t {
  kCircuitVertices = 0x4B5401, kCircuitIndices, kKartVertices, kKartIndices,
  kPlainType = 0x4B5410, kRoadMaterial, kGrassMaterial, kKartMaterial, kTyreMaterial, kMarkerMaterial, kSuitMaterial,
  kHelmetMaterial, kWreckMaterial, kNeckMaterial, kPlumeMaterial, kLeftCapMaterial, kRightCapMaterial, kRearCapMaterial,
  kKartType,
  kCircuitGroup = 0x4B5420, kKartGroup, kWheelGroup, kDriverGroup, kWreckGroup, kNeckGroup, kHelmetGroup, kPlumeGroup,
  kFrontLeftWheelGroup, kFrontRightWheelGroup, kRearRightWheelGroup,
  kCircuitModel = 0x4B5430, kKartModel, kDriverModel, kHelmetModel, kPlumeModel,
};
static_assert(kKartModel == 4936753 && kCircuitModel == 4936752 && kDriverModel == 4936754 && kHelmetModel == 4936755 &&
                  kPlumeModel == 4936756,
              "the templates and the scenery name them by number");


// The light a point gets from the sun: 0.65 in shadow, 1 where lit, as the shadow mask holds it
// at the point's pixel (the mask is drawn from a depth pass before the main scene, with soft
// edges). A cascade 0 whose depth range is 0 (no shadows, or switched off) leaves everything lit.
const char* const kShadowLight =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n"
    "uniform sampler2D s_shadowMask;\nuniform vec4 g_shadowDepth0;\nuniform vec4 g_sceneViewportDim;\n"
    "float shadowLight() {\n  if (g_shadowDepth0.w <= 0.0) return 1.0;\n"
    "  return mix(0.65, 1.0, texture2D(s_shadowMask, gl_FragCoord.xy * g_sceneViewportDim.zw).r);\n}\n";

// Positions only, coloured by the material's one constant (m_colour) in the sun's light (above);
// depth-tested, both faces drawn. The "shadow" layer draws the same placement into the depth
// maps, the "shadowLin" layer into the linear ones and the "depth" layer into the main scene's
// depth pass.
KtMaterialTypeSource plainType() {
  KtMaterialTechniqueSource t;
  t.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
             "void main() { gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection; }\n";
  t.pixel = std::string(kShadowLight) + "uniform vec4 m_colour;\n"
            "void main() { gl_FragColor = vec4(m_colour.rgb * shadowLight(), m_colour.a); }\n";
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {1, 1, kGfxCompareLessEqual, 0, 0, 0xFF, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep,
                    kGfxCompareAlways, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep, kGfxCompareAlways, 0};
  KtMaterialTechniqueSource caster;
  caster.layer = "shadow";
  caster.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
                  "void main() { gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection; }\n";
  caster.pixel = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
  caster.rasteriser = t.rasteriser;
  caster.depthStencil = t.depthStencil;
  // the linear maps' casters ("shadowLin"): the depth also in colour, where it can be blurred
  KtMaterialTechniqueSource linear = caster;
  linear.layer = "shadowLin";
  linear.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
                  "varying float v_depth;\n"
                  "void main() {\n  gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection;\n"
                  "  v_depth = gl_Position.z / gl_Position.w * 0.5 + 0.5;\n}\n";
  linear.pixel = "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n"
                 "varying float v_depth;\nvoid main() { gl_FragColor = vec4(v_depth, v_depth, v_depth, 1.0); }\n";
  // the depth pass before the main scene ("depth"), which the shadow mask is drawn from
  KtMaterialTechniqueSource depth = caster;
  depth.layer = "depth";
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}};
  type.techniques = {t, caster, linear, depth};
  // the instance block carries the placement; the colour is the material's own constant
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}};
  return type;
}

// The kart body's type: the plain type whose colour a livery replaces. The instance's two rim
// colours (copied from the livery's material) paint it, the lower one below the body's waist
// blending into the upper one; without them (alpha 0) the material's own colour shows.
KtMaterialTypeSource kartType() {
  KtMaterialTypeSource type = plainType();
  KtMaterialTechniqueSource& t = type.techniques[0];
  t.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
             "varying float v_height;\n"
             "void main() {\n  gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection;\n"
             "  v_height = a_position.y;\n}\n";
  t.pixel = std::string(kShadowLight) +
            "uniform vec4 m_colour;\nuniform vec4 m_rimUpColourInstance;\nuniform vec4 m_rimDownColourInstance;\n"
            "varying float v_height;\n"
            "void main() {\n  float up = clamp((v_height + 0.1) / 0.4, 0.0, 1.0);\n"
            "  vec3 paint = m_rimUpColourInstance.a > 0.0\n"
            "      ? mix(m_rimDownColourInstance.rgb, m_rimUpColourInstance.rgb, up) : m_colour.rgb;\n"
            "  gl_FragColor = vec4(paint * shadowLight(), m_colour.a);\n}\n";
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}},
                 {"pixel_c", {{"m_rimUpColourInstance"}, {"m_rimDownColourInstance"}}}};
  return type;
}

// A kart livery's paint: its colour, and the rim colours the kart type paints with (the lower a
// shade darker).
KtMaterialSource paintMaterial(float r, float g, float b) {
  KtMaterialSource material{kKartType, {}};
  const struct {
    const char* name;
    float shade;
  } kConstants[] = {{"m_colour", 1.0f}, {"m_rimUpColour", 1.0f}, {"m_rimDownColour", 0.7f}};
  for (const auto& c : kConstants) {
    KtMaterialParameterValue value;
    value.name = c.name;
    const float rgba[4] = {r * c.shade, g * c.shade, b * c.shade, 1.0f};
    std::copy(rgba, rgba + 4, value.value);
    material.parameters.push_back(value);
  }
  return material;
}

KtMaterialSource plainMaterial(float r, float g, float b) {
  KtMaterialParameterValue colour;
  colour.name = "m_colour";
  const float value[4] = {r, g, b, 1.0f};
  std::copy(value, value + 4, colour.value);
  return {kPlainType, {colour}};
}

// The sphere around the positions' box.
void boundingSphere(const std::vector<float>& xyz, float sphere[4]) {
  float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
  for (size_t v = 0; v + 2 < xyz.size(); v += 3)
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], xyz[v + k]), high[k] = std::max(high[k], xyz[v + k]);
  float r2 = 0.0f;
  for (int k = 0; k < 3; ++k) {
    sphere[k] = 0.5f * (low[k] + high[k]);
    r2 += 0.25f * (high[k] - low[k]) * (high[k] - low[k]);
  }
  sphere[3] = std::sqrt(r2);
}

// A model of one node whose one level draws group out to farthest.
std::vector<uint8_t> oneGroupModel(const char* node, uint64_t group, float farthest) {
  KtModelSource model;
  model.nodes = {{node}};
  model.distances = {farthest};
  model.grid = {group};
  return model.bytes();
}

// The circuit's vertices; its road triangles (road, kerbs, pads, walls) first, then its grass;
// a mesh of each over them.
void circuitAssets(std::vector<RenderFile>& files) {
  const KtCookSoup soup = KtKartCircuit::soup();
  KtVertexBufferSource vertices;
  vertices.streams = {{12, 0}};
  vertices.append(soup.vertices.data(), soup.vertices.size());
  KtIndexBufferSource indices;
  uint32_t triangles[2] = {};
  for (uint32_t pass = 0; pass < 2; ++pass)
    for (uint32_t t = 0; t < soup.triangleCount(); ++t) {
      const uint32_t slot = t < soup.materials.size() ? soup.materials[t] : 0;
      const bool grass = slot == KtKartCircuit::kGrass || slot == KtKartCircuit::kRoughGrass;
      if (grass != (pass == 1)) continue;
      for (uint32_t k = 0; k < 3; ++k) indices.append(soup.indices[3 * t + k]);
      ++triangles[pass];
    }
  KtMeshGroupSource group;
  group.indexBuffer = kCircuitIndices;
  group.vertexBuffer = kCircuitVertices;
  boundingSphere(soup.vertices, group.sphere);
  group.meshes = {{kRoadMaterial, 0, triangles[0], 0}, {kGrassMaterial, 3 * triangles[0], triangles[1], 0}};
  files.push_back({"circuit_vertices", vertices.data, vertices.blob()});
  files.push_back({"circuit_indices", indices.data, indices.blob()});
  files.push_back({"circuit_meshes", group.bytes(), KtMeshGroupSource::blob()});
  files.push_back({"circuit_model", oneGroupModel("circuit", kCircuitGroup, 10000.0f), KtModelSource::blob()});
}

// Positions and 16-bit indices the kart's mesh groups share.
struct KartGeometry {
  std::vector<float> xyz;
  KtIndexBufferSource indices;
  uint32_t vertexCount() const { return uint32_t(xyz.size() / 3); }
  uint32_t triangleCount() const { return uint32_t(indices.data.size() / 6); }

  // A box from low to high; its 12 triangles.
  void box(const float low[3], const float high[3]) {
    const uint32_t base = vertexCount();
    for (int i = 0; i < 8; ++i)
      for (int k = 0; k < 3; ++k) xyz.push_back(i & (1 << k) ? high[k] : low[k]);
    // two triangles a face: -x, +x, -y, +y, -z, +z
    static const uint32_t kFaces[6][4] = {{0, 2, 4, 6}, {1, 5, 3, 7}, {0, 4, 1, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 6, 5, 7}};
    for (const auto& f : kFaces)
      for (uint32_t corner : {f[0], f[1], f[2], f[2], f[1], f[3]}) indices.append(base + corner);
  }
};

// The wheel: an eight-sided drum about its axle (x), radius r and width w. Sector 0 (its tread
// and both side triangles) is the marked one, written last so its own mesh takes it.
void wheel(KartGeometry& g, float r, float w, uint32_t& plainTriangles, uint32_t& markedTriangles) {
  constexpr uint32_t kSides = 8;
  const uint32_t base = g.vertexCount();
  for (float x : {-0.5f * w, 0.5f * w}) {
    for (uint32_t k = 0; k < kSides; ++k) {
      const float a = 6.2831853f * float(k) / float(kSides);
      for (float v : {x, r * std::cos(a), r * std::sin(a)}) g.xyz.push_back(v);
    }
    for (float v : {x, 0.0f, 0.0f}) g.xyz.push_back(v);  // the side's centre
  }
  const uint32_t before = g.triangleCount();
  auto sector = [&](uint32_t k) {
    const uint32_t a = base + k, b = base + (k + 1) % kSides, c = a + kSides + 1, d = b + kSides + 1;
    for (uint32_t i : {a, b, c, c, b, d, base + kSides, a, b, base + 2 * kSides + 1, c, d}) g.indices.append(i);
  };
  for (uint32_t k = 1; k < kSides; ++k) sector(k);
  plainTriangles = g.triangleCount() - before;
  sector(0);
  markedTriangles = g.triangleCount() - before - plainTriangles;
}

// A wheel's cap: an eight-sided disc of radius r across the axle at x, its 8 triangles.
void cap(KartGeometry& g, float r, float x) {
  const uint32_t base = g.vertexCount();
  for (float v : {x, 0.0f, 0.0f}) g.xyz.push_back(v);
  for (uint32_t k = 0; k < 8; ++k) {
    const float a = 6.2831853f * float(k) / 8.0f;
    for (float v : {x, r * std::cos(a), r * std::sin(a)}) g.xyz.push_back(v);
  }
  for (uint32_t k = 0; k < 8; ++k)
    for (uint32_t i : {base, base + 1 + k, base + 1 + (k + 1) % 8}) g.indices.append(i);
}

// A model whose nodes are named bones of a network's rig (so the network's pose places them) or
// plain nodes under them; a node's mesh group is drawn in the node's own frame. The rest pose is
// the network's.
struct ModelNode {
  const char* name;
  int32_t parent;
  float x, y, z;
  uint64_t group;
};

std::vector<uint8_t> posedModel(const std::vector<ModelNode>& nodes) {
  KtModelSource model;
  model.distances = {1000.0f};
  for (const ModelNode& n : nodes) {
    KtModelNodeSource node{n.name, n.parent};
    node.local[12] = n.x, node.local[13] = n.y, node.local[14] = n.z;
    model.nodes.push_back(node);
    model.grid.push_back(n.group);
  }
  return model.bytes();
}

// The kart: the intact and the damaged body under "chassis" (the skin shows one of them by the
// damage state, finding each by its node's name), a wheel on each "bone_wheel_*" (which spin and
// steer) and the body bone the driver sits on, which draws nothing itself.
std::vector<uint8_t> kartModel() {
  return posedModel({{"chassis", -1, 0, 0, 0, 0},
                     {"bone_hub_fl", 0, -0.6f, 0, 0.9f, 0},
                     {"bone_hub_fr", 0, 0.6f, 0, 0.9f, 0},
                     {"bone_hub_br", 0, 0.6f, 0, -0.9f, 0},
                     {"bone_hub_bl", 0, -0.6f, 0, -0.9f, 0},
                     {"bone_body_01", 0, 0, 0.4f, 0, 0},
                     {"bone_wheel_fl", 1, -0.05f, 0, 0, kFrontLeftWheelGroup},
                     {"bone_wheel_fr", 2, 0.05f, 0, 0, kFrontRightWheelGroup},
                     {"bone_wheel_br", 3, 0.05f, 0, 0, kRearRightWheelGroup},
                     {"bone_wheel_bl", 4, -0.05f, 0, 0, kWheelGroup},
                     {"main_body", 0, 0, 0, 0, kKartGroup},
                     {"main_body_dmg", 0, 0, 0, 0, kWreckGroup}});
}

// The driver's own object, posed by the drivers' network (tools/anim/driver_network.txt): the
// suit on the attach bone and the "neck" group on the neck bone. The attach bone is seated
// through a half turn about (1, -1, 0), which maps (x, y, z) to (-y, -x, -z): the boxes below are
// written in that turned frame.
std::vector<uint8_t> driverModel() {
  return posedModel({{"root", -1, 0, 0, 0, 0},
                     {"bone_driver_attach_bone", 0, 0, 0, 0, kDriverGroup},
                     {"bone_helmet", 1, -0.48f, 0, 0.27f, 0},
                     {"neck", 1, -0.35f, 0, 0.3f, kNeckGroup}});
}

// The helmet, fed the driver network's "bone_helmet" (the driver's network takes it as an
// output model), and the helmet attachment, whose "cha_helmet_attach" the driver places on the
// helmet bone turned back upright.
std::vector<uint8_t> helmetModel() { return posedModel({{"bone_helmet", -1, 0, 0.88f, -0.27f, kHelmetGroup}}); }
std::vector<uint8_t> plumeModel() { return posedModel({{"cha_helmet_attach", -1, 0, 0.88f, -0.27f, kPlumeGroup}}); }

// The box from low to high with its axes mapped by the attach bones' half turn, (x, y, z) to
// (-y, -x, -z): what an upright box becomes in a driver bone's frame.
void turnedBox(KartGeometry& g, const float low[3], const float high[3]) {
  const float turnedLow[3] = {-high[1], -high[0], -high[2]}, turnedHigh[3] = {-low[1], -low[0], -low[2]};
  g.box(turnedLow, turnedHigh);
}

// The kart: a body 0.9 m wide, 0.4 m high and 2 m long and its wreck (wider, lower, its nose pushed in),
// four wheels of 0.25 m radius at the hubs (each with a marked sector, so a turn shows, and a cap on
// its outer side: the front ones one colour a side, so their steering shows from behind); and the
// driver's parts, each in its bone's frame: the suit and neck of the driver body, the helmet, and
// a plume on top of the helmet as its attachment.
void kartAssets(std::vector<RenderFile>& files) {
  KartGeometry g;
  g.indices.wide = false;
  const float bodyLow[3] = {-0.45f, -0.1f, -1.0f}, bodyHigh[3] = {0.45f, 0.3f, 1.0f};
  g.box(bodyLow, bodyHigh);
  const uint32_t bodyTriangles = g.triangleCount();
  uint32_t tyre = 0, marker = 0;
  wheel(g, 0.25f, 0.2f, tyre, marker);
  const uint32_t leftCap = g.triangleCount();
  cap(g, 0.2f, -0.105f);  // just outside the drum's sides
  const uint32_t rightCap = g.triangleCount();
  cap(g, 0.2f, 0.105f);
  const uint32_t driverFirst = g.triangleCount();
  // the suit below the attach bone (the seat), the neck and helmet about their own bones
  const float suitLow[3] = {-0.22f, -0.15f, -0.45f}, suitHigh[3] = {0.22f, 0.35f, -0.15f};
  const float neckLow[3] = {-0.06f, 0.0f, -0.05f}, neckHigh[3] = {0.06f, 0.06f, 0.05f};
  const float helmetLow[3] = {-0.13f, -0.12f, -0.13f}, helmetHigh[3] = {0.13f, 0.13f, 0.13f};
  turnedBox(g, suitLow, suitHigh);
  turnedBox(g, neckLow, neckHigh);
  turnedBox(g, helmetLow, helmetHigh);
  // upright: the attachment bone carries the helmet bone's turn undone
  const float plumeLow[3] = {-0.025f, 0.12f, -0.12f}, plumeHigh[3] = {0.025f, 0.3f, 0.08f};
  g.box(plumeLow, plumeHigh);
  const uint32_t wreckFirst = g.triangleCount();
  const float wreckLow[3] = {-0.5f, -0.1f, -1.05f}, wreckHigh[3] = {0.5f, 0.2f, 0.7f};  // shows past the body if drawn with it
  g.box(wreckLow, wreckHigh);
  KtVertexBufferSource vertices;
  vertices.streams = {{12, 0}};
  vertices.append(g.xyz.data(), g.xyz.size());
  auto group = [&](uint32_t firstTriangle, uint32_t lastTriangle, std::vector<KtMeshSource> meshes) {
    KtMeshGroupSource out;
    out.indexBuffer = kKartIndices;
    out.vertexBuffer = kKartVertices;
    std::vector<float> used;
    for (uint32_t i = 3 * firstTriangle; i < 3 * lastTriangle; ++i) {
      const uint32_t v = uint32_t(g.indices.data[2 * i]) | uint32_t(g.indices.data[2 * i + 1]) << 8;
      used.insert(used.end(), g.xyz.begin() + 3 * v, g.xyz.begin() + 3 * v + 3);
    }
    boundingSphere(used, out.sphere);
    out.meshes = std::move(meshes);
    return out.bytes();
  };
  // one box's meshes: its 12 triangles from first on
  auto boxGroup = [&](uint32_t first, uint64_t material) { return group(first, first + 12, {{material, 3 * first, 12, 0}}); };
  files.push_back({"kart_vertices", vertices.data, vertices.blob()});
  files.push_back({"kart_indices", g.indices.data, g.indices.blob()});
  files.push_back({"kart_meshes", group(0, bodyTriangles, {{kKartMaterial, 0, bodyTriangles, 0}}),
                   KtMeshGroupSource::blob()});
  const struct {
    const char* name;
    uint32_t capFirst;
    uint64_t capMaterial;
  } kWheels[] = {{"wheel_meshes", leftCap, kRearCapMaterial},
                 {"front_left_wheel_meshes", leftCap, kLeftCapMaterial},
                 {"front_right_wheel_meshes", rightCap, kRightCapMaterial},
                 {"rear_right_wheel_meshes", rightCap, kRearCapMaterial}};
  for (const auto& w : kWheels)
    files.push_back({w.name,
                     group(bodyTriangles, driverFirst,
                           {{kTyreMaterial, 3 * bodyTriangles, tyre, 0},
                            {kMarkerMaterial, 3 * (bodyTriangles + tyre), marker, 0},
                            {w.capMaterial, 3 * w.capFirst, 8, 0}}),
                     KtMeshGroupSource::blob()});
  files.push_back({"driver_meshes", boxGroup(driverFirst, kSuitMaterial), KtMeshGroupSource::blob()});
  files.push_back({"neck_meshes", boxGroup(driverFirst + 12, kNeckMaterial), KtMeshGroupSource::blob()});
  files.push_back({"helmet_meshes", boxGroup(driverFirst + 24, kHelmetMaterial), KtMeshGroupSource::blob()});
  files.push_back({"plume_meshes", boxGroup(driverFirst + 36, kPlumeMaterial), KtMeshGroupSource::blob()});
  files.push_back({"wreck_meshes", boxGroup(wreckFirst, kWreckMaterial), KtMeshGroupSource::blob()});
  files.push_back({"kart_model", kartModel(), KtModelSource::blob()});
  files.push_back({"driver_model", driverModel(), KtModelSource::blob()});
  files.push_back({"helmet_model", helmetModel(), KtModelSource::blob()});
  files.push_back({"plume_model", plumeModel(), KtModelSource::blob()});
  files.push_back({"slab_model", posedModel({{"slab", -1, 0, 0, 0, 0}}), KtModelSource::blob()});
}

// The karts' bubble shield: a plain octahedron 1 m about its origin (the kart shows it half as
// large again); its model serves the three bubble kinds, which the manifest names by their paths.
enum : uint64_t { kBubbleVertices = 0x4B5480, kBubbleIndices, kBubbleMaterial, kBubbleGroup };

void bubbleAssets(std::vector<RenderFile>& files) {
  const std::vector<float> corners = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};
  KtVertexBufferSource vertices;
  vertices.streams = {{12, 0}};
  vertices.append(corners.data(), corners.size());
  KtIndexBufferSource indices;
  indices.wide = false;
  for (uint32_t x : {0u, 1u})
    for (uint32_t y : {2u, 3u})
      for (uint32_t z : {4u, 5u})
        for (uint32_t corner : {x, y, z}) indices.append(corner);
  KtMeshGroupSource group;
  group.indexBuffer = kBubbleIndices;
  group.vertexBuffer = kBubbleVertices;
  boundingSphere(corners, group.sphere);
  group.meshes = {{kBubbleMaterial, 0, 8, 0}};
  files.push_back({"bubble_material", plainMaterial(0.35f, 0.65f, 1.0f).bytes(), KtMaterialSource::blob()});
  files.push_back({"bubble_vertices", vertices.data, vertices.blob()});
  files.push_back({"bubble_indices", indices.data, indices.blob()});
  files.push_back({"bubble_meshes", group.bytes(), KtMeshGroupSource::blob()});
  files.push_back({"bubble_model", oneGroupModel("bubble", kBubbleGroup, 1000.0f), KtModelSource::blob()});
}

// The trap bubble weapon: an octahedron of the bubble's contact radius (0.6 m, times the size the
// weapon gives it), with the shield's indices, in a glowing material. Its node carries the
// name the weapon sets the bloom of; the bloom is the instance's own value (0 until set), and the
// pixel keeps it in the scene's alpha as 1 / (1 + bloom), which the screen's bloom step reads.
enum : uint64_t { kGlowType = 0x4B5484, kTrapMaterial, kTrapGroup, kTrapModel, kTrapVertices };
static_assert(kTrapModel == 4936839, "the trap bubble's template names its model by number");

KtMaterialTypeSource glowType() {
  KtMaterialTechniqueSource t;
  t.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
             "void main() { gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection; }\n";
  t.pixel = "precision mediump float;\nuniform vec4 m_colour;\nuniform vec4 m_bloomModifier;\n"
            "void main() { gl_FragColor = vec4(m_colour.rgb, 1.0 / (1.0 + max(m_bloomModifier.x, 0.0))); }\n";
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {1, 1, kGfxCompareLessEqual, 0, 0, 0xFF, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep,
                    kGfxCompareAlways, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep, kGfxCompareAlways, 0};
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}};
  type.techniques = {t};
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}, {"pixel_c", {{"m_bloomModifier"}}}};
  return type;
}

void trapBubbleAssets(std::vector<RenderFile>& files) {
  const float r = 0.6f;
  const std::vector<float> corners = {r, 0, 0, -r, 0, 0, 0, r, 0, 0, -r, 0, 0, 0, r, 0, 0, -r};
  KtVertexBufferSource vertices;
  vertices.streams = {{12, 0}};
  vertices.append(corners.data(), corners.size());
  KtMeshGroupSource group;
  group.indexBuffer = kBubbleIndices;
  group.vertexBuffer = kTrapVertices;
  boundingSphere(corners, group.sphere);
  group.meshes = {{kTrapMaterial, 0, 8, 0}};
  KtMaterialSource material = plainMaterial(0.75f, 0.2f, 0.9f);
  material.type = kGlowType;
  files.push_back({"glow_type", glowType().bytes(), KtMaterialTypeSource::blob()});
  files.push_back({"trap_material", material.bytes(), KtMaterialSource::blob()});
  files.push_back({"trap_vertices", vertices.data, vertices.blob()});
  files.push_back({"trap_meshes", group.bytes(), KtMeshGroupSource::blob()});
  files.push_back({"trap_model", oneGroupModel("powerup_bubble_trap", kTrapGroup, 1000.0f), KtModelSource::blob()});
}

// The power-up pick-up's star: a small diamond over the pick-up, the second part of its model,
// whose node "pickup_star" the pick-up colours (m_effectColour) and lights (m_effectAmountStar)
// by its owner's colours, each value the instance's own.
enum : uint64_t { kStarType = 0x4B5489, kStarModel, kStarMaterial, kStarGroup, kStarVertices };
static_assert(kStarModel == 4936842, "the power-up pick-up's template names its star by number");

KtMaterialTypeSource starType() {
  KtMaterialTechniqueSource t;
  t.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
             "void main() { gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection; }\n";
  t.pixel = "precision mediump float;\nuniform vec4 m_effectColour;\nuniform vec4 m_effectAmountStar;\n"
            "void main() { gl_FragColor = vec4(m_effectColour.rgb * (0.6 + 0.4 * clamp(m_effectAmountStar.x, 0.0, 1.0)), 1.0); }\n";
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {1, 1, kGfxCompareLessEqual, 0, 0, 0xFF, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep,
                    kGfxCompareAlways, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep, kGfxCompareAlways, 0};
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}};
  type.techniques = {t};
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}, {"pixel_c", {{"m_effectColour"}, {"m_effectAmountStar"}}}};
  return type;
}

void starAssets(std::vector<RenderFile>& files) {
  const std::vector<float> corners = {0.35f, 0, 0, -0.35f, 0, 0, 0, 0.5f, 0, 0, -0.5f, 0, 0, 0, 0.12f, 0, 0, -0.12f};
  KtVertexBufferSource vertices;
  vertices.streams = {{12, 0}};
  vertices.append(corners.data(), corners.size());
  KtMeshGroupSource group;
  group.indexBuffer = kBubbleIndices;
  group.vertexBuffer = kStarVertices;
  boundingSphere(corners, group.sphere);
  group.meshes = {{kStarMaterial, 0, 8, 0}};
  KtMaterialSource material;
  material.type = kStarType;
  files.push_back({"star_type", starType().bytes(), KtMaterialTypeSource::blob()});
  files.push_back({"star_material", material.bytes(), KtMaterialSource::blob()});
  files.push_back({"star_vertices", vertices.data, vertices.blob()});
  files.push_back({"star_meshes", group.bytes(), KtMeshGroupSource::blob()});
  files.push_back({"star_model", oneGroupModel("pickup_star", kStarGroup, 1000.0f), KtModelSource::blob()});
}

// The looks of the weapons that are not glowing bubbles. The shaded type lights a body by its
// normals, mostly from the sky above and a little from the sun (both faces, depth written), so
// whichever side the camera sees has its light and shade, and a balloon or the safety car reads as a
// solid thing rather than a flat cut-out. The wave type draws the shockwave as light added to the
// scene (depth tested, never written, the scene's alpha, which holds the bloom, kept): a bright
// ring at the wave's front, m_effectAmountBounce across the unit disc, in m_effectColour, faint
// inside it, so the karts under it stay in sight.
enum : uint64_t { kShadedType = 0x4B548E, kWaveType = 0x4B548F, kRoundIndices = 0x4B5493 };

KtMaterialTypeSource shadedType() {
  KtMaterialTechniqueSource t;
  t.vertex = "attribute vec3 a_position;\nattribute vec3 a_normal;\nuniform mat4 g_instanceModel;\n"
             "uniform mat4 g_sceneViewProjection;\nvarying vec3 v_normal;\n"
             "void main() {\n  gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection;\n"
             "  v_normal = (vec4(a_normal, 0.0) * g_instanceModel).xyz;\n}\n";
  t.pixel = std::string(kShadowLight) + "uniform vec4 m_colour;\nvarying vec3 v_normal;\n"
            "void main() {\n  vec3 n = normalize(v_normal);\n"
            "  float sun = max(dot(n, normalize(vec3(0.35, 0.85, 0.4))), 0.0) * shadowLight();\n"
            "  gl_FragColor = vec4(m_colour.rgb * min(0.62 + 0.3 * n.y + 0.25 * sun, 1.0), 1.0);\n}\n";
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {1, 1, kGfxCompareLessEqual, 0, 0, 0xFF, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep,
                    kGfxCompareAlways, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep, kGfxCompareAlways, 0};
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}, {0, kGfxSemanticNormal, 0, kGfxVertexFloat3, 12, 1}};
  type.techniques = {t};
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}};
  return type;
}

KtMaterialTypeSource waveType() {
  KtMaterialTechniqueSource t;
  t.vertex = "attribute vec3 a_position;\nuniform mat4 g_instanceModel;\nuniform mat4 g_sceneViewProjection;\n"
             "varying vec2 v_disc;\n"
             "void main() {\n  gl_Position = vec4(a_position, 1.0) * g_instanceModel * g_sceneViewProjection;\n"
             "  v_disc = a_position.xz;\n}\n";
  t.pixel = "precision mediump float;\nuniform vec4 m_effectAmountBounce;\nuniform vec4 m_effectColour;\n"
            "varying vec2 v_disc;\n"
            "void main() {\n  float front = clamp(m_effectAmountBounce.x, 0.0, 1.0), d = length(v_disc);\n"
            "  float ring = 1.0 - smoothstep(0.0, 0.12, abs(d - front));\n"
            "  float inside = d < front ? 0.12 * d / max(front, 0.01) : 0.0;\n"
            "  gl_FragColor = vec4(m_effectColour.rgb * (0.7 * ring + inside), 0.0);\n}\n";
  t.rasteriser = {2, kGfxCullNone, 0, 0, 0, 0};
  t.depthStencil = {1, 0, uint32_t(kGfxCompareLessEqual), 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 0};
  t.blend = {0, 0, 1, kGfxBlendOne, kGfxBlendOne, kGfxOpAdd, kGfxBlendZero, kGfxBlendOne, kGfxOpAdd, 7, 0};
  KtMaterialTypeSource type;
  type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat3, 0, 1}};
  type.techniques = {t};
  type.groups = {{"vertex_c", {{"g_instanceModel", "float4x4"}}}, {"pixel_c", {{"m_effectAmountBounce"}, {"m_effectColour"}}}};
  return type;
}

// A rounded body on a latitude-longitude grid: kRoundRings bands of kRoundSegments quads, the
// poles' rows repeated so every row has its seam vertex twice.
constexpr uint32_t kRoundRings = 8, kRoundSegments = 12;

KtIndexBufferSource roundIndices() {
  KtIndexBufferSource indices;
  indices.wide = false;
  const uint32_t row = kRoundSegments + 1;
  for (uint32_t r = 0; r < kRoundRings; ++r)
    for (uint32_t s = 0; s < kRoundSegments; ++s) {
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      for (uint32_t corner : {a, c, b, b, c, d}) indices.append(corner);
    }
  return indices;
}

// A superellipsoid about (0, lift, back) with half sizes (x, y, z): squareness 1 is an ellipsoid, a
// smaller one flattens its sides towards a box. Positions and their normals, interleaved.
std::vector<float> roundBody(float x, float y, float z, float lift, float back, float squareness) {
  const auto power = [](float c, float e) { return std::copysign(std::pow(std::fabs(c), e), c); };
  const float half[3] = {x, y, z};
  std::vector<float> out;
  for (uint32_t r = 0; r <= kRoundRings; ++r) {
    const float lat = float(M_PI) * (float(r) / kRoundRings - 0.5f);
    for (uint32_t s = 0; s <= kRoundSegments; ++s) {
      const float lon = 2.0f * float(M_PI) * float(s % kRoundSegments) / kRoundSegments;
      const float dir[3] = {std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
      float n[3], length = 0.0f;
      for (int k = 0; k < 3; ++k) n[k] = power(dir[k], 2.0f - squareness) / half[k], length += n[k] * n[k];
      length = length > 0.0f ? std::sqrt(length) : 1.0f;
      out.insert(out.end(), {half[0] * power(dir[0], squareness), lift + half[1] * power(dir[1], squareness),
                             back + half[2] * power(dir[2], squareness)});
      out.insert(out.end(), {n[0] / length, n[1] / length, n[2] / length});
    }
  }
  return out;
}

// The other weapons the chase camera sees, each under the node the game looks up: the three
// bubble projectiles, octahedra of the trap's size glowing in their group's colours; the balloon,
// a round green balloon about 1.1 m across floating over the point it is placed at; the shockwave,
// the wave type's flat disc (a diamond round the unit circle), which the wave scales by its visual radius; the rain cloud, a
// wide lavender slate over the kart it rains on; the safety car, a boxy yellow body round its
// body box (1 m wide, 2 m long, its middle 0.3 m back; a little larger, as a body is round its
// box); after them catch the trophy's trophy. Each in a
// colour nothing else on the track shows; its template (the trophy's race system) names its model
// by number.
enum : uint64_t { kWeaponModelsBase = 0x4B54C0 };  // four ids a weapon: material, vertices, mesh group, model
static_assert(kWeaponModelsBase + 3 == 4936899, "the ricochet bubble's template names its model by number");

enum class WeaponLook { kGlow, kShaded, kWave };

struct WeaponShape {
  const char* prefix;
  const char* node;
  WeaponLook look;
  float radius, top, bottom;  // the octahedron's; for a shaded body its half width, half height and lift
  float length, back, squareness;  // a shaded body's half length, the shift of its middle along z, its squareness
  float r, g, b;
};

constexpr WeaponShape kWeapons[] = {
    {"ricochet", "powerup_bubble_ricochet", WeaponLook::kGlow, 0.6f, 0.6f, -0.6f, 0, 0, 0, 0.0f, 0.55f, 1.0f},
    {"homing", "powerup_bubble_homing", WeaponLook::kGlow, 0.6f, 0.6f, -0.6f, 0, 0, 0, 1.0f, 0.0f, 0.35f},
    {"energy", "powerup_bubble_energy", WeaponLook::kGlow, 0.6f, 0.6f, -0.6f, 0, 0, 0, 0.6f, 0.0f, 1.0f},
    {"balloon", "balloon", WeaponLook::kShaded, 0.55f, 0.68f, 1.9f, 0.55f, 0.0f, 1.0f, 0.0f, 0.85f, 0.5f},
    {"shockwave", "powerup_bounce", WeaponLook::kWave, 1.6f, 0.0f, 0.0f, 0, 0, 0, 1.0f, 1.0f, 1.0f},
    {"rain_cloud", "rain_cloud", WeaponLook::kGlow, 1.6f, 0.5f, -0.4f, 0, 0, 0, 0.7f, 0.55f, 1.0f},
    {"safety_car", "main_body", WeaponLook::kShaded, 0.6f, 0.38f, 0.58f, 1.2f, -0.3f, 0.3f, 1.0f, 0.85f, 0.0f},
    // not a weapon: catch the trophy's trophy, a gold spindle standing on its spot
    {"trophy", "trophy", WeaponLook::kGlow, 0.45f, 1.5f, 0.1f, 0, 0, 0, 1.0f, 0.72f, 0.05f}};

KtMaterialSource weaponMaterial(const WeaponShape& w) {
  KtMaterialSource material = plainMaterial(w.r, w.g, w.b);
  material.type = w.look == WeaponLook::kShaded ? uint64_t(kShadedType) : uint64_t(kGlowType);
  if (w.look != WeaponLook::kWave) return material;
  material.type = kWaveType;
  // until the wave sets its own (the instance's values win)
  KtMaterialParameterValue amount, colour;
  amount.name = "m_effectAmountBounce";
  colour.name = "m_effectColour";
  const float rgba[4] = {w.r, w.g, w.b, 1.0f};
  std::copy(rgba, rgba + 4, colour.value);
  material.parameters = {amount, colour};
  return material;
}

void weaponAssets(std::vector<RenderFile>& files) {
  files.push_back({"shaded_type", shadedType().bytes(), KtMaterialTypeSource::blob()});
  files.push_back({"wave_type", waveType().bytes(), KtMaterialTypeSource::blob()});
  const KtIndexBufferSource round = roundIndices();
  files.push_back({"round_indices", round.data, round.blob()});
  uint64_t id = kWeaponModelsBase;
  for (const WeaponShape& w : kWeapons) {
    const uint64_t material = id++, vertexBuffer = id++, meshGroup = id++;
    ++id;  // the model
    KtVertexBufferSource vertices;
    KtMeshGroupSource group;
    group.vertexBuffer = vertexBuffer;
    if (w.look == WeaponLook::kShaded) {
      const std::vector<float> body = roundBody(w.radius, w.top, w.length, w.bottom, w.back, w.squareness);
      std::vector<float> positions;
      for (size_t v = 0; v + 5 < body.size(); v += 6) positions.insert(positions.end(), body.begin() + long(v), body.begin() + long(v) + 3);
      vertices.streams = {{24, 0}};
      vertices.append(body.data(), body.size());
      group.indexBuffer = kRoundIndices;
      boundingSphere(positions, group.sphere);
      group.meshes = {{material, 0, 2 * kRoundRings * kRoundSegments, 0}};
    } else {
      const float r = w.radius, middle = 0.5f * (w.top + w.bottom);
      const std::vector<float> corners = {r, middle, 0, -r, middle, 0, 0, w.top, 0, 0, w.bottom, 0, 0, middle, r, 0, middle, -r};
      vertices.streams = {{12, 0}};
      vertices.append(corners.data(), corners.size());
      group.indexBuffer = kBubbleIndices;
      boundingSphere(corners, group.sphere);
      // a flat disc's two faces lie on each other, or the wave would add its light twice: its
      // triangles 2 to 5 (the +x half's lower face, the -x half's upper one) cover it once
      if (w.look == WeaponLook::kWave)
        group.meshes = {{material, 6, 4, 0}};
      else
        group.meshes = {{material, 0, 8, 0}};
    }
    const std::string prefix = std::string(w.prefix) + "_weapon";
    files.push_back({prefix + "_material", weaponMaterial(w).bytes(), KtMaterialSource::blob()});
    files.push_back({prefix + "_vertices", vertices.data, vertices.blob()});
    files.push_back({prefix + "_meshes", group.bytes(), KtMeshGroupSource::blob()});
    files.push_back({prefix + "_model", oneGroupModel(w.node, meshGroup, 1000.0f), KtModelSource::blob()});
  }
}

// The power-up pick-up's own part, the first of its model: a flat pad under the "cylinder" node
// and, on the "pickup_button" bone, the button a kart presses down as it collects the power-up.
// The pick-up poses that bone by its depression alone, so the bone rests at the pad's origin and
// the button's vertices stand on the pad; each part is a flattened octahedron on the shield's
// indices in its own plain colour.
enum : uint64_t { kPickupModel = 0x4B54B0, kPadMaterial, kButtonMaterial, kPadGroup, kButtonGroup, kPadVertices, kButtonVertices };
static_assert(kPickupModel == 4936880, "the power-up pick-up's template names its own part by number");

void pickupAssets(std::vector<RenderFile>& files) {
  const struct Part {
    const char* prefix;
    float radius, top, bottom;  // above the part's centre, which stands lift above the bone
    float lift;
    uint64_t material, group, vertices;
    float r, g, b;
  } kParts[] = {{"pickup_pad", 1.1f, 0.25f, -0.05f, 0.0f, kPadMaterial, kPadGroup, kPadVertices, 0.25f, 0.3f, 0.4f},
                {"pickup_button", 0.5f, 0.2f, -0.02f, 0.25f, kButtonMaterial, kButtonGroup, kButtonVertices, 0.7f, 1.0f, 0.2f}};
  for (const Part& part : kParts) {
    const float r = part.radius, y = part.lift;
    const std::vector<float> corners = {r, y, 0, -r, y, 0, 0, y + part.top, 0, 0, y + part.bottom, 0, 0, y, r, 0, y, -r};
    KtVertexBufferSource vertices;
    vertices.streams = {{12, 0}};
    vertices.append(corners.data(), corners.size());
    KtMeshGroupSource group;
    group.indexBuffer = kBubbleIndices;
    group.vertexBuffer = part.vertices;
    boundingSphere(corners, group.sphere);
    group.meshes = {{part.material, 0, 8, 0}};
    const std::string prefix = part.prefix;
    files.push_back({prefix + "_material", plainMaterial(part.r, part.g, part.b).bytes(), KtMaterialSource::blob()});
    files.push_back({prefix + "_vertices", vertices.data, vertices.blob()});
    files.push_back({prefix + "_meshes", group.bytes(), KtMeshGroupSource::blob()});
  }
  files.push_back({"pickup_model", posedModel({{"cylinder", -1, 0, 0, 0, kPadGroup}, {"pickup_button", 0, 0, 0, 0, kButtonGroup}}),
                   KtModelSource::blob()});
}
} // namespace

std::vector<RenderFile> renderAssets() {
  std::vector<RenderFile> files;
  files.push_back({"plain_type", plainType().bytes(), KtMaterialTypeSource::blob()});
  const struct {
    const char* name;
    float r, g, b;
  } kColours[] = {{"road_material", 0.32f, 0.32f, 0.35f},     {"grass_material", 0.2f, 0.55f, 0.15f},
                  {"tyre_material", 0.08f, 0.08f, 0.08f},
                  {"marker_material", 0.95f, 0.85f, 0.1f},    {"suit_material", 0.1f, 0.25f, 0.85f},
                  {"helmet_material", 0.95f, 0.95f, 0.95f},   {"wreck_material", 0.3f, 0.18f, 0.12f},
                  {"neck_material", 0.9f, 0.7f, 0.55f},       {"plume_material", 1.0f, 0.45f, 0.0f},
                  {"left_cap_material", 0.45f, 0.1f, 0.55f},  {"right_cap_material", 0.05f, 0.35f, 0.35f},
                  {"rear_cap_material", 0.95f, 0.6f, 0.75f}};
  for (const auto& c : kColours) files.push_back({c.name, plainMaterial(c.r, c.g, c.b).bytes(), KtMaterialSource::blob()});
  // The kart body's default is its own red; the liveries' paints replace it kart by kart.
  files.push_back({"kart_type", kartType().bytes(), KtMaterialTypeSource::blob()});
  KtMaterialSource kart = plainMaterial(0.85f, 0.1f, 0.1f);
  kart.type = kKartType;
  files.push_back({"kart_material", kart.bytes(), KtMaterialSource::blob()});
  const struct {
    const char* name;
    float r, g, b;
  } kPaints[] = {{"paint_red_material", 0.85f, 0.1f, 0.1f},     {"paint_cyan_material", 0.1f, 0.85f, 0.85f},
                 {"paint_orange_material", 1.0f, 0.5f, 0.05f},  {"paint_gold_material", 0.95f, 0.8f, 0.15f},
                 {"paint_white_material", 0.9f, 0.9f, 0.92f},   {"paint_blue_material", 0.15f, 0.45f, 1.0f},
                 {"paint_violet_material", 0.6f, 0.2f, 0.9f},   {"paint_pink_material", 1.0f, 0.3f, 0.65f}};
  for (const auto& c : kPaints) files.push_back({c.name, paintMaterial(c.r, c.g, c.b).bytes(), KtMaterialSource::blob()});
  circuitAssets(files);
  kartAssets(files);
  bubbleAssets(files);
  trapBubbleAssets(files);
  starAssets(files);
  pickupAssets(files);
  weaponAssets(files);
  return files;
}
