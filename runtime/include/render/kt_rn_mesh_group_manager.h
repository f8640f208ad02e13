// The render side of mesh groups: each keeps its parameter block, one draw record per mesh and a
// 96-byte visibility item (world sphere, mesh count, sort byte, records) that its model's jobs
// read. Items live in chunks, one chain for owned mesh groups and one for the others; the
// manager draws the others itself, one pass per chunk.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_bounding_sphere.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_services.h"

#include <cstdint>

class KtIAllocPool;
class KtJob;
class KtRnDisplayListBuffer;
class KtRenderNameTables;
class KtRnGIResource;
class KtRnLightSlotAllocator;
struct KtRnDrawItemList;
struct KtRnMeshGroupDrawRecord;
struct KtRnMeshGroupCreate;
struct KtRnModelMeshGroup;
struct KtRnModelDraw;
struct KtRnPaletteBinding;
struct KtRnSceneRecord;
struct KtRnTechniqueEntry;
struct KtRnViewBlock;

struct alignas(16) KtRnMeshGroupItem {
  KtBoundingSphere sphere;
  uint32_t meshCount;
  uint32_t sortByte;
  const KtRnMeshGroupDrawRecord* records;  // null without meshes
  uint8_t taken;
  uint8_t zero[63];
};
static_assert(sizeof(KtRnMeshGroupItem) == 96, "mesh-group items are 96 bytes");

// One mesh's draw as the jobs read it.
struct KtRnMeshGroupDrawRecord {
  static constexpr uint32_t kBlendLod = 1u << 31;
  static constexpr uint32_t kFlagLayer = 1u << 30;
  uint32_t kind;  // 2
  const KtRnMeshGroupItem* item;
  int32_t lightSlot;  // -1 when not forward lit
  const KtRnModelDraw* draw;
  uint32_t meshIndex;
  const uint8_t* parameters;
  uint32_t parameterSize;  // bytes
  int32_t lodBlendSlot;  // "g_lodBlendFactor", -1 when absent
  const KtRnPaletteBinding* palette;  // skinned mesh groups only
  uint32_t skinningMode;  // 1: the palette record as one value, 2: the whole palette; 0 unskinned
  int32_t paletteSlot;  // "s_skinPalette", -1 when absent
  const KtRnTechniqueEntry* techniques;
  uint32_t techniqueCount;
  uint32_t layerMask;
  uint32_t materialWord;  // bits 0-29 material key, 30 flag layer, 31 "blendLOD"
  uint8_t zero;
};

// Items of one chain; the items follow the header in the same block.
struct KtRnMeshItemChunk {
  KtRnMeshGroupItem* items;
  uint32_t capacity;
  uint32_t freeCount;
  KtRnMeshItemChunk* next;
};

class KtRnMeshGroupManager;

class KtRnMeshGroup final : public KtRnRenderObject {
public:
  // Only parameter writes (3) act; a write outside the block is refused with a log line.
  void execute(const KtRnCommandHeader* header, const void* payload) override;

  const KtRnMeshGroupItem* item() const { return m_item; }
  const KtRnMeshGroupDrawRecord* records() const { return m_records; }
  const uint8_t* parameters() const { return m_parameters; }
  uint32_t parameterSize() const { return m_parameterSize; }
  int32_t instanceModelSlot() const { return m_instanceModelSlot; }
  bool owned() const { return m_owned != 0; }
  int32_t lightSlot() const { return m_lightSlot; }
  const KtRnGIResource* gi() const { return m_gi; }

private:
  friend class KtRnMeshGroupManager;
  KtRnMeshGroupItem* m_item = nullptr;
  KtRnMeshItemChunk* m_chunk = nullptr;
  KtRnMeshGroupDrawRecord* m_records = nullptr;
  const KtRnModelMeshGroup* m_resource = nullptr;
  KtRnGIResource* m_gi = nullptr;
  uint8_t* m_parameters = nullptr;
  uint16_t m_parameterSize = 0;
  int32_t m_instanceModelSlot = -1;
  uint32_t m_instanceModelSize = 0;
  uint8_t m_owned = 0;
  int32_t m_lightSlot = -1;
};

struct KtRnMeshGroupManagerParams {
  KtRnServices* services = nullptr;
  KtIAllocPool* allocator = nullptr;  // the services' when null
  KtRnLightSlotAllocator* lightSlots = nullptr;  // forward-lit meshes get no slot without it
  const KtRenderNameTables* names = nullptr;  // "default" and "blendLOD"
  const float* defaultLightmapIntensity = nullptr;  // 16 bytes; zero when null
  KtRnDisplayListBuffer* jobSource = nullptr;  // null: groups without owner are drawn inline
};

class KtRnMeshGroupManager final : public KtRnPlugin, public KtRnObjectFactory, public KtRnFrameParticipant {
public:
  static constexpr uint32_t kChunkItems = 64;

  explicit KtRnMeshGroupManager(const KtRnMeshGroupManagerParams& params);
  ~KtRnMeshGroupManager() override;
  KtRnMeshGroupManager(const KtRnMeshGroupManager&) = delete;
  KtRnMeshGroupManager& operator=(const KtRnMeshGroupManager&) = delete;
  KtErrorCode registered() const { return m_registered; }

  [[nodiscard]] KtErrorCode start() override;
  // A payload without a mesh-group resource makes nothing; no memory is reported with 12.
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;
  void setViewCount(uint32_t, uint32_t) override {}
  // Draws the mesh groups without owner into the request's per-scene lists.
  void submitVisibility(const KtRnVisibilityRequest& request) override;
  void endFrame() override {}

  // The chains' heads (owned mesh groups, the others).
  const KtRnMeshItemChunk* ownedChunks() const { return m_chains[1]; }
  const KtRnMeshItemChunk* unownedChunks() const { return m_chains[0]; }
  void setJobSource(KtRnDisplayListBuffer* source) { m_jobSource = source; }
  // What one chunk's drawing reads of a view.
  struct View {
    const KtRnViewBlock* view;
    KtRnDrawItemList* const* lists;
    const KtRnSceneRecord* scenes;
    uint32_t sceneCount;
    KtRnNewModelManager::Bits bits;
  };
  // Draws the chunk's items with draw records into the view's lists.
  static void drawItems(const View& view, const KtRnMeshGroupItem* items, uint32_t count);
  // The job entry: buffer 0 the view, buffer 1 a chunk's items.
  static void runJob(KtJob* job, void* workspace);

private:
  KtRnMeshGroupItem* takeItem(uint8_t owned, KtRnMeshItemChunk*& chunk);
  void giveBack(KtRnMeshGroupItem* item, KtRnMeshItemChunk* chunk, uint8_t owned);
  static const KtRnPaletteBinding* skinOf(const KtRnProxyObject* proxy);
  bool fill(KtRnMeshGroup& group, const KtRnMeshGroupCreate& create);
  void release(KtRnMeshGroup& group);
  bool queueJobs(const KtRnVisibilityRequest& request, const View& view);

  KtRnServices* m_services;
  KtIAllocPool* m_allocator;
  KtRnLightSlotAllocator* m_lightSlots;
  KtRnDisplayListBuffer* m_jobSource;
  const KtRenderNameTables* m_names;
  KtRnNewModelManager::Bits m_bits = {};
  float m_lightmapIntensity[4] = {};
  KtRnMeshItemChunk* m_chains[2] = {};  // [owned]
  KtErrorCode m_registered = 0;
};
