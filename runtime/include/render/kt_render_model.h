// The update side of a hierarchical model: up to five LODs of render mesh groups, arranged in
// hierarchies where a parent stands for its children at a distance. Every change is a command
// the render side carries out.
#pragma once

#include "render/kt_i_rn_interface.h"

#include <cstdint>

class KtRenderMeshGroup;

namespace KtRnModelCommand {
inline constexpr uint32_t kSetMeshGroups = 3;
inline constexpr uint32_t kUpdateBounds = 4;
inline constexpr uint32_t kAttachChild = 5;
inline constexpr uint32_t kDetachChild = 6;
} // namespace KtRnModelCommand

struct KtRenderModelLod {
  uint32_t meshGroupCount;
  float range;
};

struct KtRenderModelDescription {
  static constexpr uint32_t kMaxLods = 5;
  uint32_t lodCount = 0;  // 1 to 5
  const KtRenderModelLod* lods = nullptr;
  uint8_t attached = 0;  // nonzero: waits to be a child in another model's hierarchy
  uint8_t unused[3] = {};
  uint32_t maxModelsInHierarchy = 0;  // below 2: share a hierarchy of 170 nodes
};

// The create payload: the description, its LOD table pointing at the copied entries.
struct KtRnModelCreate {
  KtRenderModelDescription description;
  KtRenderModelLod lods[KtRenderModelDescription::kMaxLods];
};

class KtRenderModel : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  KtRenderModel(KtRnCommandChannel* channel, const KtRenderModelDescription& description);
  ~KtRenderModel() override = default;

  // The mesh groups of lod, in slot order; null entries leave their slots empty.
  void setMeshGroups(uint32_t lod, const KtRenderMeshGroup* const* groups, uint32_t count);
  // Refreshes the node's sphere from the last LOD's mesh groups.
  void updateBounds();
  void attachChild(const KtRenderModel& child);
  void detachChild(const KtRenderModel& child);

private:
  static KtRnModelCreate createPayload(const KtRenderModelDescription& d);
  void postChild(uint32_t kind, const KtRenderModel& child);
};
