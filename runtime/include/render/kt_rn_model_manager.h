// The render side of hierarchical models: each model's LOD table of mesh-group slots, and the
// hierarchies of nodes the model jobs walk, where a parent is drawn at a distance and its
// children close up. A hierarchy lives while any node of it is in use.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_bounding_sphere.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_services.h"

#include <cstdint>

class KtRnLightSlotAllocator;
class KtIAllocPool;
class KtRenderNameTables;
class KtRenderPipeline;
class KtJob;
class KtRnDisplayListBuffer;
class KtRnModel;
class KtRnModelManager;
struct KtRnMeshGroupItem;
struct KtRnModelCreate;
struct KtRnDrawItemList;
struct KtRnSceneRecord;
struct KtRnViewBlock;

struct KtRnModelLodEntry {
  float range;
  uint16_t firstSlot;
  uint16_t lastSlot;  // firstSlot − 1 for a LOD without mesh groups
  uint32_t slotCount() const { return uint16_t(lastSlot - firstSlot + 1); }
};

// Head of one allocation: the entries follow at 32, the slots at the next 16-byte boundary.
struct alignas(16) KtRnModelLodTable {
  static constexpr uint16_t kBlendCapable = 0x8000;
  uint16_t lodCount;
  uint16_t flags;  // bits 0-14 0x7fff
  KtRnModelLodEntry* lods;
  const KtRnMeshGroupItem** slots;
  bool blendCapable() const { return (flags & kBlendCapable) != 0; }
};

struct KtRnModelNode {
  KtBoundingSphere sphere;
  float nearRange;  // 0.0, or the smallest last-LOD range of its children
  float farRange;  // the last LOD range of the hierarchy's root model
  const KtRnModelLodTable* lods;
  KtRnModel* model;
  KtRnModelNode* firstChild;  // in a free node: the next free node
  KtRnModelNode* nextSibling;
};

struct KtRnModelHierarchy {
  KtRnModelNode* nodes;
  KtRnModelNode* freeNodes;
  KtRnModelNode* roots;
  uint32_t nodeCount;
  uint32_t users;  // nodes taken: the hierarchy is freed when the last is given back
  bool listed;
};

class KtRnModel final : public KtRnRenderObject {
public:
  void execute(const KtRnCommandHeader* header, const void* payload) override;

  const KtRnModelHierarchy* hierarchy() const { return m_hierarchy; }
  const KtRnModelNode* node() const { return m_node; }
  const KtRnModelLodTable* lods() const { return m_table; }
  bool ownsHierarchy() const { return m_ownsHierarchy != 0; }

private:
  friend class KtRnModelManager;
  void setMeshGroups(const uint8_t* payload, uint32_t size);
  KtRnModelManager* m_manager = nullptr;
  KtRnModelHierarchy* m_hierarchy = nullptr;
  uint8_t m_ownsHierarchy = 0;
  KtRnModelNode* m_node = nullptr;
  KtRnModelLodTable* m_table = nullptr;
  uint32_t m_tableSize = 0;
};

struct KtRnModelManagerParams {
  KtRnServices* services = nullptr;
  KtIAllocPool* allocator = nullptr;  // the services' when null
  const KtRenderNameTables* names = nullptr;  // "blendLOD" and "default"
  const KtRenderPipeline* pipeline = nullptr;  // the "MAIN_SCENE" bit
  KtRnDisplayListBuffer* jobSource = nullptr;  // null: each view is walked on the render thread
  const KtRnLightSlotAllocator* lightSlots = nullptr;  // the forward-lit draws' lighting streams
};

class KtRnModelManager final : public KtRnPlugin, public KtRnObjectFactory, public KtRnFrameParticipant {
public:
  static constexpr uint32_t kSharedNodes = 170;

  explicit KtRnModelManager(const KtRnModelManagerParams& params);
  ~KtRnModelManager() override;
  KtRnModelManager(const KtRnModelManager&) = delete;
  KtRnModelManager& operator=(const KtRnModelManager&) = delete;
  KtErrorCode registered() const { return m_registered; }

  void registerNames(KtRenderNameTables& names) override;
  [[nodiscard]] KtErrorCode start() override;
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;
  // Keeps the previous frame's camera positions and sizes the current ones.
  void setViewCount(uint32_t viewCount, uint32_t viewpointCount) override;
  // Draws every hierarchy's roots for the view into the request's per-scene lists.
  void submitVisibility(const KtRnVisibilityRequest& request) override;
  void endFrame() override {}

  // Attach and detach (commands 5 and 6); 12 when the parent's hierarchy has no free node or
  // a pending pair cannot be stored.
  KtErrorCode attach(KtRnModel& parent, KtRnModel& child);
  void detach(KtRnModel& parent, KtRnModel& child);
  // Command 4: the node's sphere from the last LOD's slots.
  static void updateBounds(KtRnModel& model);

  const KtVector<KtRnModelHierarchy*>& hierarchies() const { return m_hierarchies; }
  uint32_t pendingCount() const { return m_pending.count(); }

  // What a model job reads of one view.
  struct View {
    const KtRnViewBlock* view;
    KtRnDrawItemList* const* lists;
    const KtRnSceneRecord* scenes;
    uint32_t sceneCount;
    KtVector4 camera, previousCamera;
    uint32_t blendLod, defaultTechnique, mainScene;
    const KtRnLightSlotAllocator* lightSlots;
  };
  // Visits the root chain of roots for one view.
  static void run(const View& view, const KtRnModelNode* roots);
  // The job entry: buffer 0 the view and the hierarchy's roots, buffer 1 its node array.
  static void runJob(KtJob* job, void* workspace);
  void setJobSource(KtRnDisplayListBuffer* source) { m_jobSource = source; }

private:
  struct Pending {
    KtRnModel* parent;
    KtRnModel* child;
  };
  bool buildTable(KtRnModel& model, const KtRnModelCreate& create);
  KtRnModelHierarchy* newHierarchy(uint32_t nodeCount);
  void giveBackNode(KtRnModel& model);
  void dropPending(const KtRnModel& model);
  void placeRoot(KtRnModel& model, const KtRnModelCreate& create);

  KtRnServices* m_services;
  KtIAllocPool* m_allocator;
  const KtRenderNameTables* m_names;
  const KtRenderPipeline* m_pipeline;
  bool queueJobs(const KtRnVisibilityRequest& request, const View& view);

  KtRnDisplayListBuffer* m_jobSource;
  const KtRnLightSlotAllocator* m_lightSlots;
  KtVector<KtRnModelHierarchy*> m_hierarchies;
  KtVector<Pending> m_pending;
  KtVector<KtVector4> m_previousCameras;
  KtVector<KtVector4> m_cameras;
  uint32_t m_blendLod = 0;
  uint32_t m_defaultTechnique = 0;
  uint32_t m_mainScene = 0;
  KtErrorCode m_registered = 0;
};
