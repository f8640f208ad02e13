// Test support: real models for the render-side tests, written by the tools' writers and made by
// the resource factories on a real device. Each entry is a mesh group of one mesh whose material
// type declares the entry's parameters (vec4 arrays of their register counts) in its vertex
// shader and has one technique per named layer.
#pragma once

#include "gfx/gfx_fixture.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_model_builder.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class KtTestModelResources {
public:
  struct Parameter {
    std::string name;
    uint32_t registers;
  };

  // names: the table the material types take their layer and technique bits from.
  explicit KtTestModelResources(KtRenderNameTables& names) : m_names(names) {}
  ~KtTestModelResources() {
    if (m_registry == nullptr) return;
    for (auto id = m_made.rbegin(); id != m_made.rend(); ++id) EXPECT_EQ(m_registry->destroyResource(*id), 0) << *id;
    for (uint64_t id : {2, 1}) EXPECT_EQ(m_registry->destroyResource(id), 0);
    m_set->unregisterAll(*m_registry);
    m_registry.reset();
    m_set.reset();
    m_screen.closeScreen();
  }

  // The parameters of node's mesh groups, the same in every level.
  KtTestModelResources& parameters(uint32_t node, std::vector<Parameter> list) {
    grow(node);
    m_parameters[node] = std::move(list);
    return *this;
  }
  // A level ending at farthest.
  KtTestModelResources& lod(float farthest) {
    m_distances.push_back(farthest);
    return *this;
  }
  // node's mesh group in the last level: one mesh drawn in each of layers.
  KtTestModelResources& entry(uint32_t node, float radius, std::vector<std::string> layers = {"main"}) {
    grow(node);
    m_entries.push_back({node, uint32_t(m_distances.size() - 1), radius, std::move(layers)});
    return *this;
  }
  // nodes named "n0", "n1", ... (each the child of the one before), the first joints of them joints.
  KtTestModelResources& skeleton(uint32_t nodes, uint32_t joints) {
    grow(nodes - 1);
    m_joints = joints;
    return *this;
  }

  // Writes and makes the model; the description starts again empty.
  KtRnModelResource& build() {
    if (m_registry == nullptr) open();
    KtModelSource model;
    for (uint32_t n = 0; n < m_nodes; ++n) model.nodes.push_back({"n" + std::to_string(n), int32_t(n) - 1});
    for (uint32_t j = 0; j < m_joints; ++j) model.joints.push_back({j});
    model.distances = m_distances;
    model.grid.assign(size_t(m_nodes) * m_distances.size(), 0);
    for (const Entry& e : m_entries) model.grid[size_t(e.node) * m_distances.size() + e.level] = makeGroup(e);
    const uint64_t id = make("MD", model.bytes());
    m_parameters.assign(1, {});
    m_distances.clear();
    m_entries.clear();
    m_nodes = 1;
    m_joints = 0;
    return *static_cast<KtRnModelResource*>(m_registry->findById(id));
  }

  // The registry the resources live in (opened on first use).
  KtRnResourceRegistry* registry() {
    if (m_registry == nullptr) open();
    return m_registry.get();
  }
  // A material holding parameters over a type of one plain technique; its id.
  uint64_t material(std::vector<KtMaterialParameterValue> parameters) {
    if (m_registry == nullptr) open();
    KtMaterialSource material;
    material.type = make("TY", plainType().bytes());
    material.parameters = std::move(parameters);
    return make("MT", material.bytes());
  }
  // A texture resource without a device texture; its id.
  uint64_t texture() {
    if (m_registry == nullptr) open();
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    const uint64_t id = m_nextId++;
    EXPECT_EQ(m_registry->add(id, ktPoolNew<KtRnTextureResource>(heap, heap, nullptr, 1u)), 0);
    m_made.push_back(id);
    return id;
  }

private:
  struct Entry {
    uint32_t node, level;
    float radius;
    std::vector<std::string> layers;
  };

  void grow(uint32_t node) {
    if (node + 1 > m_nodes) m_nodes = node + 1;
    if (m_parameters.size() < m_nodes) m_parameters.resize(m_nodes);
  }

  void open() {
    m_screen.openScreen(KtGfxTestScreen::kWidth, KtGfxTestScreen::kHeight, 3);
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    m_set = std::make_unique<KtRnResourceFactorySet>(KtRendererResourceLimits{}, heap, &m_names);
    m_registry = std::make_unique<KtRnResourceRegistry>(heap, heap, nullptr, m_screen.device);
    ASSERT_EQ(m_set->registerAll(*m_registry), 0);
    auto* vertices = ktPoolNew<KtRnVertexBufferResource>(heap, heap, heap);
    const KtRnVertexBufferResource::StreamPair streams[1] = {{8, 0}};
    const uint32_t layout[1] = {1};
    ASSERT_EQ(vertices->setStreams(streams, 1, layout, 1), 0);
    ASSERT_EQ(m_registry->add(1, ktPoolNew<KtRnIndexBufferResource>(heap, heap, nullptr, nullptr, 0u)), 0);
    ASSERT_EQ(m_registry->add(2, vertices), 0);
  }

  uint64_t make(const char (&kind)[3], const std::vector<uint8_t>& bytes) {
    const uint64_t id = m_nextId++;
    const std::vector<uint8_t> blob = KtBlobBytes::kindBlob(kind[0], kind[1]);
    EXPECT_EQ(m_registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                         nullptr, true),
              0)
        << kind;
    m_made.push_back(id);
    return id;
  }

  static KtMaterialTypeSource plainType() {
    KtMaterialTypeSource type;
    type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
    type.groups = {{"vertex_c", {}}};
    KtMaterialTechniqueSource t;
    t.layer = "main";
    t.vertex = "attribute vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
    t.pixel = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    type.techniques.push_back(t);
    return type;
  }

  uint64_t makeGroup(const Entry& e) {
    std::string vertex = "attribute vec2 a_position;\n", sum = "vec4(a_position, 0.0, 1.0)";
    KtMaterialTypeSource type;
    type.elements = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1}};
    type.groups = {{"vertex_c", {}}};
    for (const Parameter& p : m_parameters[e.node]) {
      // the last element read keeps the whole array active
      vertex += "uniform vec4 " + p.name + (p.registers > 1 ? "[" + std::to_string(p.registers) + "]" : "") + ";\n";
      sum += " + " + p.name + (p.registers > 1 ? "[" + std::to_string(p.registers - 1) + "]" : "");
      type.groups[0].entries.push_back({p.name, "float4", p.registers});
    }
    for (const std::string& layer : e.layers) {
      KtMaterialTechniqueSource t;
      t.layer = layer;
      t.vertex = vertex + "void main() { gl_Position = " + sum + "; }\n";
      t.pixel = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
      type.techniques.push_back(t);
    }
    KtMaterialSource material;
    material.type = make("TY", type.bytes());
    KtMeshGroupSource group;
    group.indexBuffer = 1;
    group.vertexBuffer = 2;
    group.sphere[3] = e.radius;
    group.meshes = {{make("MT", material.bytes()), 0, 3, 0}};
    return make("MH", group.bytes());
  }

  KtRenderNameTables& m_names;
  KtGfxTestScreen m_screen;
  std::unique_ptr<KtRnResourceFactorySet> m_set;
  std::unique_ptr<KtRnResourceRegistry> m_registry;
  std::vector<uint64_t> m_made;
  uint64_t m_nextId = 10;
  std::vector<std::vector<Parameter>> m_parameters = std::vector<std::vector<Parameter>>(1);
  std::vector<float> m_distances;
  std::vector<Entry> m_entries;
  uint32_t m_nodes = 1;
  uint32_t m_joints = 0;
};
