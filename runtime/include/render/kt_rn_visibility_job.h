// The new models' visibility job: each model is tested once per view (PVS, frustum, masks, LOD
// group, distance, size), given its LOD and a shader detail level, and every draw of its
// accepted entries becomes, per accepting scene, a sorted draw item with a command block.
#pragma once

#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_visibility.h"

#include <cstdint>

class KtJob;
struct KtRnModelDraw;

// What every job of one view reads: the view, its scenes, lists and LOD selection row, the
// manager's bits and the tier's settings.
struct alignas(16) KtRnVisibilityParameters {
  const KtRnSceneRecord* scenes;
  uint32_t sceneCount;
  const int16_t* row;  // null without a selection table
  KtRnDrawItemList* const* lists;  // one per scene
  KtRnViewBlock view;
  KtRnNewModelManager::Bits bits;
  KtRnNewModelManager::TierSettings tier;
  float minimumSizeRatio;
  float farDistance;
  uint32_t splitCount;
  float entrySizeThreshold;
  float nearLimit;
  float lodDistanceScale;
  float detailDistanceScale;
  std::atomic<uint32_t>* visibleModels;  // counts the models that pass, may be null
};

class KtRnVisibilityJob {
public:
  // The job entry: buffer 0 the parameters, buffer 1 up to 256 items.
  static void run(KtJob* job, void* workspace);
  // The work itself, on a job or inline.
  static void process(const KtRnVisibilityParameters& p, const KtRnVisibilityItem* items, uint32_t itemCount);
  // Builds one draw's command block and places it in the scene's command buffer; an item
  // whose block did not fit gets {null, 0}.
  static void writeDrawCommands(KtRnDrawItem& item, const KtRnModelDraw& draw, const KtRnSceneRecord& scene,
                                const void* parameters, uint32_t parameterSize, uint32_t techniqueMask,
                                uint32_t detail, const KtRnNewModelManager::Bits& bits);
  // The shader detail of an entry whose surface is distance away.
  static uint32_t detailLevel(const KtRnVisibilityParameters& p, float distance);
};
