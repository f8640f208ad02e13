// Mesh groups ("MH"): meshes sharing one index and one vertex buffer, each a range of indices
// drawn with one material; the layout of the per-instance parameter block (the union of the
// meshes' material-type parameters) and one recorded command list per mesh.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_resource.h"
#include "render/resources/kt_rn_material_resources.h"

#include <cstdint>

class KtGfxIndexBuffer;
class KtGfxVertexBuffer;
class KtRnResourceRegistry;

struct KtRnMeshDrawRecord {
  const KtRnMaterialParameterBlock* parameterBlock = nullptr;
  uint32_t drawWord1 = 0;
  uint32_t drawWord2 = 0;
  uint32_t streamWordA = 0;
  uint32_t streamWordB = 0;
  uint32_t zero = 0;
  uint32_t streamIndex = 0;
  KtRnCommandBlock commands;
};

// One parameter of the instance block: its register count and register offset.
struct KtRnInstanceParameter {
  char name[28];
  uint16_t registerCount;
  uint16_t registerOffset;
};

// What the vertex-buffer resource gives: the layout as its words.
struct KtRnMeshDrawBuffers {
  KtGfxIndexBuffer* indexBuffer = nullptr;
  KtGfxVertexBuffer* vertexBuffer = nullptr;
  const uint32_t* vertexLayout = nullptr;
};

class KtRnMeshGroupResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  static constexpr float kDefaultRadius = 100.0f;

  KtRnMeshGroupResource(KtIAllocPool* owner, KtIAllocPool* allocator, KtIAllocPool* commandAllocator);
  ~KtRnMeshGroupResource() override;
  // Lets the buffers and the materials go.
  void release(KtGfx* device) override;

  // Reads the asset: 79 when shorter than its meshes, 88 for a missing or wrongly typed buffer
  // or material or a stream key the vertex buffer lacks (nothing is then held), 12 without
  // memory. A sphere out of range reports 88 and the default one is used.
  [[nodiscard]] KtErrorCode load(const uint8_t* data, uint32_t size, KtRnResourceRegistry& registry, KtGfx* device);

  uint32_t getMeshCount() const { return m_meshCount; }
  KtRnMaterialResource* getMaterial(uint32_t i) const { return m_materials[i]; }
  const KtRnMeshDrawRecord& getDrawRecord(uint32_t i) const { return m_records[i]; }
  const KtRnMeshDrawBuffers* getDrawBuffers() const { return &m_buffers; }
  const float* getBoundingSphere() const { return m_sphere; }
  uint32_t getParameterCount() const { return m_parameters.count(); }
  const KtRnInstanceParameter* getParameterEntry(uint32_t i) const { return &m_parameters[i]; }
  // First entry whose name matches on 28 characters, or -1.
  int32_t findParameter(const char* name) const;
  uint32_t getParameterOffset(uint32_t i) const { return m_parameters[i].registerOffset; }
  uint32_t getParameterRegisterCount(uint32_t i) const { return m_parameters[i].registerCount; }
  uint32_t getParameterBlockSize() const { return m_blockSize; }

  // Writes at base (or only measures, base null) the commands binding mesh i's material
  // parameters from the instance block, as its own list begins; their size.
  uint32_t recordBindings(uint32_t i, uint8_t* base) const;

  void setBuffers(KtRnIndexBufferResource* indices, KtRnVertexBufferResource* vertices);
  void setMesh(uint32_t i, uint32_t streamIndex, KtRnMaterialResource* material, uint32_t drawWord1,
               uint32_t drawWord2, uint32_t streamWordA, uint32_t streamWordB, uint32_t zero);

private:
  [[nodiscard]] KtErrorCode buildParameters();
  [[nodiscard]] KtErrorCode buildCommandLists();
  // Writes mesh i's list at base (or only measures it when base is null); its size.
  uint32_t recordMesh(uint32_t i, uint8_t* base) const;

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_commandAllocator;
  float m_sphere[4] = {0, 0, 0, kDefaultRadius};
  KtRnMeshDrawBuffers m_buffers;
  uint32_t m_meshCount = 0;
  KtRnMeshDrawRecord* m_records = nullptr;
  KtVector<KtRnInstanceParameter> m_parameters;
  uint32_t m_blockSize = 0;
  KtRnIndexBufferResource* m_indices = nullptr;
  KtRnVertexBufferResource* m_vertices = nullptr;
  KtRnMaterialResource** m_materials = nullptr;
};
