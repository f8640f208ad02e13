// Models ("MD") as the render side reads them: LOD records, draw items with packed fields,
// mesh records and their technique entries, spheres, skeletons and the node-to-joint map, built
// from the asset's node hierarchy and its grid of mesh groups per node and level of detail.
#pragma once

#include "base/math/kt_bounding_sphere.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_rn_gi_resource.h"
#include "render/kt_rn_resource.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstdint>

class KtRnMeshGroupResource;
class KtRnResourceRegistry;

// One way a draw is drawn: in the layers of layerMask with the technique techniqueBit.
struct KtRnTechniqueEntry {
  uint32_t layerMask;
  uint32_t techniqueBit;  // 1 << (index − 1) in the technique table
  const void* program;
  uint32_t programSize;
};

struct KtRnModelDraw {
  const void* stream;
  uint32_t streamSize;
  const KtRnTechniqueEntry* techniques;
  uint32_t techniqueCount;
  uint16_t materialKey;
  uint32_t flagLayerMask;  // layers in which the draw sorts as inverted
  uint32_t techniqueBits;  // OR of its entries' technique bits
  uint8_t hasBlendLOD;
  uint8_t forwardLit;
};

// A mesh group placed in one LOD; the words pack the fields the loader gives.
struct KtRnModelEntry {
  static constexpr uint32_t kNoSlot = 0x3ff;
  const KtRnModelDraw* draws;
  uint32_t word1;
  uint32_t word2;
  uint32_t word3;

  struct Fields {
    uint32_t drawCount, lod, meshGroup, sphereIndex, parameterOffset, parameterSize;
    uint32_t instanceModelSlot = kNoSlot, skinningSlot = kNoSlot, probeSlot = kNoSlot;
  };
  // sphereIndex is 1-based; offset in bytes, size in 16-byte units; slots in 16-byte units from
  // the entry's own parameters.
  static KtRnModelEntry pack(const KtRnModelDraw* draws, const Fields& f);

  uint32_t drawCount() const { return word1 & 0xffu; }
  uint32_t lod() const { return word1 >> 8 & 0xffu; }
  uint32_t meshGroup() const { return word1 >> 16 & 0x3ffu; }
  uint32_t sphereIndex() const { return word1 >> 26 | (word2 & 0x3fu) << 6; }
  uint32_t parameterOffset() const { return word2 >> 6 & 0xffffu; }
  uint32_t parameterBytes() const { return (word2 >> 26 | (word3 & 3u) << 6) * 16u; }
  uint32_t instanceModelSlot() const { return word3 >> 2 & 0x3ffu; }
  uint32_t skinningSlot() const { return word3 >> 12 & 0x3ffu; }
  uint32_t probeSlot() const { return word3 >> 22 & 0x3ffu; }
};

struct KtRnModelLod {
  float nearest;
  float farthest;  // running maximum of the model's LOD distances
  uint32_t entryCount;
  const KtRnModelEntry* first;
};

struct KtRnModelHeader {
  uint32_t zero[2];
  uint32_t lodCount;
  uint32_t layerMask;  // every render layer any mesh of the model draws in
  const KtRnModelLod* lods;
};

// A mesh group's shader parameters: slots in 16-byte units within the entry's parameters.
struct KtRnMeshGroupParameter {
  char name[32];
  uint32_t slot;
  uint32_t size;  // 16-byte units
};

struct KtRnModelMeshGroup {
  const KtRnMeshGroupParameter* parameters = nullptr;
  uint32_t parameterCount = 0;
  // What a stand-alone render mesh group draws: its block size, its local sphere and one draw
  // per mesh (forward-lit meshes marked by bit i of forwardLitMask).
  uint32_t parameterBlockSize = 0;  // 16-byte units
  KtBoundingSphere boundingSphere{};
  const KtRnModelDraw* meshes = nullptr;
  uint32_t meshCount = 0;
  uint32_t forwardLitMask = 0;
  // Index of name (28 characters compared), -1 when absent.
  int32_t findParameter(const char* name) const;
  // The renderer's lightmap intensity into every "s_gi_" parameter, then the object's GI values
  // into the lightmap slots' parameters; slots past size bytes of block are not written.
  void writeGIParameters(uint8_t* block, uint32_t size, const float* lightmap, const KtRnGIResource* gi,
                         const KtRnGIEntry* entry) const;
};

struct KtRnSkinSkeleton {
  const KtMatrix4* bindMatrices = nullptr;
  uint32_t boneCount = 0;
};

class KtRnModelResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  // What the packed draw-item words can hold; an asset past them is refused.
  static constexpr uint32_t kMaxNodes = 1023, kMaxItems = 4094, kMaxMeshes = 255, kMaxLevels = 255;
  static constexpr uint32_t kMaxGroupRegisters = 255, kMaxInstanceBytes = 0xFFFF;

  // allocator: where a loaded model keeps its tables and skeletons (none for a filled-in one).
  explicit KtRnModelResource(KtIAllocPool* owner = nullptr, KtIAllocPool* allocator = nullptr);
  ~KtRnModelResource() override;
  // Gives back the users held on the mesh groups.
  void release(KtGfx*) override;

  // Reads an "MD" asset: 79 when a table runs past the data or a joint names no node, 88 when
  // the model exceeds what the draw-item words hold, 12 without memory. A grid id naming no
  // mesh group leaves its cell empty. A refused asset leaves nothing held.
  [[nodiscard]] KtErrorCode load(const uint8_t* data, uint32_t size, KtRnResourceRegistry& registry);

  const KtSkeletonInstance* getSkeleton() const { return &m_skeleton; }
  // Null when the model is not skinned.
  const KtSkeletonInstance* getJointSkeleton() const { return skin.boneCount != 0 ? &m_joints : nullptr; }
  // Per node its joint or -1; null when the model has no nodes.
  const int32_t* getNodeToJointMap() const { return boneMap; }
  // The grid cell of (level, node), null when empty.
  KtRnMeshGroupResource* getMeshGroup(uint32_t level, uint32_t node) const;
  const float* getLODDistances() const { return m_distances; }
  uint32_t getDrawItemCount() const { return entryCount; }
  uint32_t getInstanceBlockSize() const { return parameterBlockSize; }

  // The mesh group of lod, null when the grid has none.
  const KtRnModelMeshGroup* meshGroup(uint32_t lod, uint32_t group) const;
  // Slot (16-byte units in the instance parameters) of name in lod's entry of meshGroup; -1
  // when that LOD has no such entry or the mesh group no such parameter.
  int32_t findShaderParameter(uint32_t lod, uint32_t meshGroup, const char* name) const;
  // Whether any mesh group of the model has the parameter.
  bool anyMeshGroupHas(const char* name) const;
  // A mesh group goes by the number of the node carrying it: the node named name (case-sensitive)
  // when it carries one in any level, else -1.
  int32_t findNodeMeshGroup(const char* name) const;

  KtRnModelHeader header = {};
  const KtRnModelEntry* entries = nullptr;
  uint32_t entryCount = 0;
  const KtRnModelDraw* draws = nullptr;
  uint32_t drawCount = 0;
  const KtRnTechniqueEntry* techniques = nullptr;
  uint32_t techniqueCount = 0;
  const KtRnModelMeshGroup* const* meshGroups = nullptr;  // [lod + lodCount × group]
  uint32_t meshGroupCount = 0;
  uint32_t parameterBlockSize = 0;  // bytes
  const KtBoundingSphere* localSpheres = nullptr;  // one per entry
  uint32_t poseBoneCount = 1;
  KtRnSkinSkeleton skin;
  const int32_t* boneMap = nullptr;  // per pose bone, the skin bone or -1

private:
  [[nodiscard]] KtErrorCode buildSkeletons(const uint8_t* data, uint32_t nodes, uint32_t joints);
  // Flattens the grid into the tables; every limit was checked by load.
  void buildTables(uint32_t nodes, uint32_t levels, KtRnModelMeshGroup* views, KtRnMeshGroupParameter* parameters);

  KtIAllocPool* m_allocator;
  void* m_block = nullptr;  // every table of a loaded model
  KtSkeletonInstance m_skeleton;
  KtSkeletonInstance m_joints;
  KtRnMeshGroupResource** m_groups = nullptr;  // [node × levels + level], each holding a user
  uint32_t m_groupCount = 0;
  const float* m_distances = nullptr;
  const char* m_names = nullptr;  // 32 characters a node, the skeletons' names
};
