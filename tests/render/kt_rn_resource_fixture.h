// The renderer's resource factories over one registry on the real device, and the resources
// the material-type, material, mesh-group and model tests build on, written by the tools' writers.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/gfx_fixture.h"
#include "gfx/kt_gfx_object.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_resources.h"
#include "render/resources/kt_rn_mesh_group_resource.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "support/kt_failing_pool.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds three fixtures on top of one another: material types, then materials, then mesh groups,
// each adding resources under fixed ids to one registry. A source description is turned into bytes
// and passed with its kind's blob to createResource, where the registered factories make the
// resource that tests look up by id. SetUp runs from the base upwards and TearDown the other way,
// each level destroying its own ids before calling its base. The base finally expects an empty
// registry and a pool without live blocks, so a test has to destroy what it made itself.
const char* const kVertex =
    "attribute vec2 a_position;\nuniform vec4 g_tint;\nuniform vec4 g_offset;\nuniform sampler2D s_height;\n"
    "void main() { gl_Position = vec4(a_position, texture2DLod(s_height, a_position, 0.0).x, 1.0) + g_tint + g_offset; }\n";
// Shares "g_tint" with the vertex code, so one parameter name is used by both stages, while
// "s_diffuse" is read here only.
const char* const kPixel =
    "precision mediump float;\nuniform vec4 g_tint;\nuniform sampler2D s_diffuse;\n"
    "void main() { gl_FragColor = g_tint * texture2D(s_diffuse, vec2(0.5)); }\n";

KtMaterialTechniqueSource technique(const char* layer, const char* name) {
  KtMaterialTechniqueSource t;
  t.layer = layer;
  t.technique = name;
  t.vertex = kVertex;
  t.pixel = kPixel;
  t.rasteriser = {2, kGfxCullBack, 0, 0, 0, 0};
  t.depthStencil = {1, 1, kGfxCompareLess, 0, 0xFF, 0xFF, 1, 1, 1, 8, 1, 1, 1, 8, 7};
  t.blend = {0, 0, 1, kGfxBlendSrcAlpha, kGfxBlendInvSrcAlpha, kGfxOpAdd, 1, 0, kGfxOpAdd, 15, 0x11223344};
  t.opaque = {1, 2, 3};
  // Neither shader declares "s_unknown". Listing it first means that "s_diffuse" has index 1 in
  // this list although it is the first sampler the program really has.
  t.samplers = {{"s_unknown", {2, 1, 1, 1, 0, 1, 0, 1}}, {"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
  return t;
}

// The groups cover several lookups: "g_tint" is found in both stages, "g_missing" in neither
// shader, and "other_c" is a group named after neither stage.
KtMaterialTypeSource typeOf(std::vector<KtMaterialTechniqueSource> techniques) {
  KtMaterialTypeSource s;
  s.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
  s.techniques = std::move(techniques);
  s.groups = {{"vertex_c", {{"g_tint"}, {"g_offset"}, {"g_missing"}}},
              {"pixel_c", {{"g_tint"}}},
              {"vertex_s", {{"s_height"}}},
              {"pixel_s", {{"s_diffuse"}}},
              {"other_c", {{"g_tint"}}}};
  return s;
}

// Holds the registry and the factory set, both made in SetUp rather than as plain members because
// the device they need exists only once GfxDevice::SetUp has run.
class RnMaterialTypes : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    registry = std::make_unique<KtRnResourceRegistry>(&pool, &pool, nullptr, device);
    set = std::make_unique<KtRnResourceFactorySet>(limits, &pool, &names);
    // Factories have to be registered before the first createResource call, which the derived
    // fixtures make in their own SetUp.
    ASSERT_EQ(set->registerAll(*registry), 0);
  }
  // The order carries the leak check: the registry must already be empty, then set and registry
  // are freed, and only then can the pool be expected to hold no blocks. The device goes last
  // because the registry was built on it.
  void TearDown() override {
    set->unregisterAll(*registry);
    EXPECT_EQ(registry->resourceCount(), 0u);
    set.reset();
    registry.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u);
    GfxDevice::TearDown();
  }
  // Returns the error code instead of checking it, so a test can expect a failure as well as
  // success (0).
  KtErrorCode load(const KtMaterialTypeSource& source, uint64_t id) {
    const std::vector<uint8_t> bytes = source.bytes();
    const std::vector<uint8_t> blob = KtMaterialTypeSource::blob();
    return registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                    nullptr, true);
  }
  // Gives null both for an unknown id and for a resource of another type; the types are compared
  // by the address of their type info before the cast.
  KtRnMaterialTypeResource* type(uint64_t id) {
    KtRnResource* r = registry->findById(id);
    return r != nullptr && r->getType() == &KtRnMaterialTypeResource::s_typeInfo
               ? static_cast<KtRnMaterialTypeResource*>(r)
               : nullptr;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRenderNameTables names;
  KtRendererResourceLimits limits;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceFactorySet> set;
};

// A type of one technique (id 1) and a 2D texture (id 2) to bind.
class RnMaterials : public RnMaterialTypes {
protected:
  void SetUp() override {
    RnMaterialTypes::SetUp();
    ASSERT_EQ(load(typeOf({technique("main", "default")}), 1), 0);
    KtGfxTexture2DDesc desc;
    desc.width = desc.height = 2;
    desc.levelCount = 1;
    desc.format = kGfxFormatBGRA8;
    // Four words of 4 bytes are exactly the 2 x 2 texels of the single level described above.
    const uint32_t texels[4] = {0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    KtGfxInitialData data;
    data.data = texels;
    KtGfxTexture2D* object = device->createTexture2D(&desc, &data);
    ASSERT_NE(object, nullptr);
    // The resource is allocated from the fixture's pool and belongs to the registry from here on;
    // destroyResource(2) has to release it for the final block count to reach 0.
    ASSERT_EQ(registry->add(2, ktPoolNew<KtRnTexture2DResource>(&pool, &pool, object)), 0);
  }
  // Runs before the base's teardown, which expects no resources to be left.
  void TearDown() override {
    EXPECT_EQ(registry->destroyResource(2), 0);
    EXPECT_EQ(registry->destroyResource(1), 0);
    RnMaterialTypes::TearDown();
  }
  // cut drops that many bytes from the end to produce truncated input: with cut 4, a source of 100
  // bytes is passed as 96, and the size argument agrees. It must not exceed the source's length,
  // or the subtraction wraps.
  KtErrorCode make(const KtMaterialSource& source, uint64_t id, int cut = 0) {
    std::vector<uint8_t> bytes = source.bytes();
    bytes.resize(bytes.size() - size_t(cut));
    const std::vector<uint8_t> blob = KtMaterialSource::blob();
    return registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                    nullptr, true);
  }
  // Unlike type(), this cast is unchecked, so the id has to be that of a material.
  KtRnMaterialResource* material(uint64_t id) { return static_cast<KtRnMaterialResource*>(registry->findById(id)); }
  // Only the first component is set; the others and the kind keep their defaults.
  static KtMaterialParameterValue constant(const char* name, float x) {
    KtMaterialParameterValue p;
    p.name = name;
    p.value[0] = x;
    return p;
  }
  // Kind 2 marks a value that names a texture by resource id. The id is not looked up here, so a
  // test may also name one that does not exist.
  static KtMaterialParameterValue texture(const char* name, uint64_t id, uint8_t samplerMode = 0) {
    KtMaterialParameterValue p;
    p.kind = 2;
    p.name = name;
    p.texture = id;
    p.samplerMode = samplerMode;
    return p;
  }
};

// Besides the type (1) and the texture (2): an index buffer (3), a vertex buffer of two streams
// (4), a type sharing "g_tint" (5), a parameterless type (6) and a material of each type (10,
// 11, 12).
class RnMeshGroups : public RnMaterials {
protected:
  void SetUp() override {
    RnMaterials::SetUp();
    // No device buffer is behind this resource; the mesh-group tests need its identity, while
    // addQuad makes buffers that can be drawn.
    ASSERT_EQ(registry->add(3, ktPoolNew<KtRnIndexBufferResource>(&pool, &pool, nullptr, nullptr, 0u)), 0);
    auto* vertices = ktPoolNew<KtRnVertexBufferResource>(&pool, &pool, &pool);
    ASSERT_NE(vertices, nullptr);
    const KtRnVertexBufferResource::StreamPair streams[2] = {{24, 16}, {8, 32}};
    const uint32_t layout[2] = {1, 2};
    ASSERT_EQ(vertices->setStreams(streams, 2, layout, 2), 0);
    ASSERT_EQ(registry->add(4, vertices), 0);
    KtMaterialTechniqueSource extra = technique("main", "default");
    extra.pixel = "precision mediump float;\nuniform vec4 g_tint;\nuniform vec4 g_extra;\n"
                  "void main() { gl_FragColor = g_tint + g_extra; }\n";
    // The replaced pixel code reads no sampler, so the sampler list inherited from technique() is
    // emptied to match.
    extra.samplers.clear();
    KtMaterialTypeSource shared = typeOf({extra});
    // "g_tint" comes second here but first in type 1, so the two types share the name at different
    // positions.
    shared.groups = {{"pixel_c", {{"g_extra"}, {"g_tint"}}}};
    ASSERT_EQ(load(shared, 5), 0);
    // Same shaders as type 1, but with the groups removed the type offers no parameters, whatever
    // uniforms its code declares.
    KtMaterialTypeSource bare = typeOf({technique("main", "default")});
    bare.groups.clear();
    ASSERT_EQ(load(bare, 6), 0);
    // The first number is the id of the material's type, so types 1, 5 and 6 have to be loaded by
    // now. Only material 10 is given a value.
    ASSERT_EQ(make({1, {constant("g_tint", 1)}}, 10), 0);
    ASSERT_EQ(make({5, {}}, 11), 0);
    ASSERT_EQ(make({6, {}}, 12), 0);
  }
  void TearDown() override {
    // Id 20 is the one a test's own mesh group may still occupy when a fatal check ended the test
    // early. It goes before the materials and buffers it was made from.
    if (registry->findById(20) != nullptr) {
      EXPECT_EQ(registry->destroyResource(20), 0) << "left by a failed check";
    }
    // Users go before what they use: materials 12 to 10, then types 6 and 5, then the two buffers.
    // Type 1 and texture 2 are left to the base.
    for (uint64_t id : {12, 11, 10, 6, 5, 4, 3}) EXPECT_EQ(registry->destroyResource(id), 0) << id;
    RnMaterials::TearDown();
  }
  KtErrorCode makeGroup(const KtMeshGroupSource& source, uint64_t id, int cut = 0) {
    std::vector<uint8_t> bytes = source.bytes();
    bytes.resize(bytes.size() - size_t(cut));
    const std::vector<uint8_t> blob = KtMeshGroupSource::blob();
    return registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                    nullptr, true);
  }
  KtRnMeshGroupResource* group(uint64_t id) {
    KtRnResource* r = registry->findById(id);
    return r != nullptr && r->getType() == &KtRnMeshGroupResource::s_typeInfo ? static_cast<KtRnMeshGroupResource*>(r)
                                                                              : nullptr;
  }
  // The sphere's components all differ, centre (1, -2, 3) and radius 50, so a swapped or dropped
  // one shows up in a comparison.
  static KtMeshGroupSource source(std::vector<KtMeshSource> meshes) {
    KtMeshGroupSource s;
    s.indexBuffer = 3;
    s.vertexBuffer = 4;
    s.sphere[0] = 1;
    s.sphere[1] = -2;
    s.sphere[2] = 3;
    s.sphere[3] = 50;
    s.meshes = std::move(meshes);
    return s;
  }

  // A quad of two triangles on the device: its vertex buffer (one stream of float2 positions)
  // under vertexId, its index buffer under indexId.
  void addQuad(const float (&corners)[4][2], uint64_t vertexId, uint64_t indexId) {
    // The triangles share the edge between corners 1 and 2, so corners are given in strip order,
    // for example bottom left, bottom right, top left, top right. Given around the rim instead,
    // they would not cover the quad.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    KtGfxInitialData vertexData, indexData;
    vertexData.data = corners;
    indexData.data = indices;
    KtGfxVertexBufferDesc vertexDesc;
    // corners is a reference to the whole array, so sizeof gives 4 x 2 x 4 = 32 bytes; with a
    // pointer parameter it would give the size of a pointer.
    vertexDesc.byteSize = sizeof(corners);
    KtGfxIndexBufferDesc indexDesc;
    indexDesc.byteSize = sizeof(indices);
    indexDesc.indexFormat = kGfxIndex16;
    auto* quad = ktPoolNew<KtRnVertexBufferResource>(&pool, &pool, &pool);
    // A float2 position takes 8 bytes, so the vertices are packed from the start of the buffer.
    const KtRnVertexBufferResource::StreamPair stream[1] = {{8, 0}};
    const uint32_t layout[1] = {1};
    ASSERT_EQ(quad->setStreams(stream, 1, layout, 1), 0);
    quad->setBuffers(device->createVertexBuffer(&vertexDesc, &vertexData), nullptr, nullptr, nullptr, 0);
    // Both ids now belong to the registry, and the caller has to destroy them before TearDown,
    // since no fixture knows them.
    ASSERT_EQ(registry->add(vertexId, quad), 0);
    KtGfxIndexBuffer* indexBuffer = device->createIndexBuffer(&indexDesc, &indexData);
    ASSERT_EQ(registry->add(indexId, ktPoolNew<KtRnIndexBufferResource>(&pool, &pool, indexBuffer, nullptr, 0u)), 0);
  }
  // A mesh list as {opcode, operand words}: pointers as two words.
  using Command = std::vector<uint32_t>;
  static std::vector<Command> commands(const KtRnCommandBlock& block) {
    std::vector<Command> out;
    for (uint32_t at = 0; at + 4 <= block.buffer.size;) {
      uint16_t op;
      std::memcpy(&op, block.buffer.data + at, 2);
      // Sizes in bytes, including the 4-byte header: 9 carries three words and a pointer (4 + 12 +
      // 8 = 24), 10 a pointer (12), and 39 nothing more. Any other opcode is read as 16, so one of
      // a different length needs an entry here or the rest of the list is split at the wrong
      // places.
      const uint32_t size = op == 9 ? 24 : op == 10 ? 12 : op == 39 ? 4 : 16;
      Command c(size / 4);
      std::memcpy(c.data() + 1, block.buffer.data + at + 4, size - 4);
      // Word 0 is set to the bare opcode, so the header's other two bytes take no part in
      // comparisons.
      c[0] = op;
      out.push_back(c);
      at += size;
    }
    return out;
  }
  static Command pointerCommand(uint32_t op, std::vector<uint32_t> words, const void* p) {
    // Widened to 64 bits first, so the shift by 32 below is defined even where pointers have 32
    // bits. The low word goes first: 0x100002000 becomes 0x2000, 1, as commands() reads it from
    // little-endian memory.
    const uint64_t v = reinterpret_cast<uintptr_t>(p);
    Command c{op};
    c.insert(c.end(), words.begin(), words.end());
    c.push_back(uint32_t(v));
    c.push_back(uint32_t(v >> 32));
    return c;
  }
  // The buffers and the draw that end every mesh's list.
  static std::vector<Command> tail(const KtRnMeshGroupResource& g, uint32_t i) {
    const KtRnMeshDrawRecord& r = g.getDrawRecord(i);
    const KtRnMeshDrawBuffers* b = g.getDrawBuffers();
    // The order is part of the expectation: vertex buffer, index buffer, draw, end. The record
    // keeps the first stream word without its low 8 bits, so 0x18 is expected in the list as
    // 0x1800.
    return {pointerCommand(9, {r.streamWordA << 8, r.streamWordB, 0}, b->vertexBuffer),
            pointerCommand(10, {}, b->indexBuffer), Command{6, r.drawWord1, r.drawWord2, 0}, Command{39}};
  }
};

} // namespace
