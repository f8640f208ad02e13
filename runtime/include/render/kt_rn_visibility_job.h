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
  bool drawCommands = true;  // false: the items are listed and counted without their commands
};

// One scene's draws of a job waiting to be reserved together: one atomic add on the list's
// counter and one on the command buffer's instead of one each per draw.
struct alignas(16) KtRnSceneStage {
  static constexpr uint32_t kItems = 16;
  static constexpr uint32_t kBytes = 2048;
  static constexpr uint32_t kMaxBlock = 512;
  uint32_t count;
  uint32_t bytes;
  KtRnDrawItem items[kItems];  // commands hold offsets into data until placed
  uint32_t sizes[kItems];
  alignas(16) uint8_t data[kBytes];
};

class KtRnVisibilityJob {
public:
  // Workspace a job needs for sceneCount scenes.
  static uint32_t stageBytes(uint32_t sceneCount) { return sceneCount * uint32_t(sizeof(KtRnSceneStage)); }
  // The job entry: buffer 0 the parameters, buffer 1 up to 256 items; the workspace holds the
  // scenes' stages.
  static void run(KtJob* job, void* workspace);
  // The work itself, on a job or inline, with one stage per scene.
  static void process(const KtRnVisibilityParameters& p, const KtRnVisibilityItem* items, uint32_t itemCount,
                      KtRnSceneStage* stages);
  // One draw's command block into out (at least kMaxBlock bytes); its size.
  static uint32_t buildDrawCommands(uint8_t* out, const KtRnModelDraw& draw, const KtRnSceneRecord& scene,
                                    const void* parameters, uint32_t parameterSize, uint32_t techniqueMask,
                                    uint32_t detail, const KtRnNewModelManager::Bits& bits);
  // Builds one draw's command block and places it in the scene's command buffer; an item
  // whose block did not fit gets {null, 0}.
  static void writeDrawCommands(KtRnDrawItem& item, const KtRnModelDraw& draw, const KtRnSceneRecord& scene,
                                const void* parameters, uint32_t parameterSize, uint32_t techniqueMask,
                                uint32_t detail, const KtRnNewModelManager::Bits& bits);
  // Copies a built block into the scene's command buffer; {null, 0} in item when it does not fit.
  static void placeBlock(KtRnDrawItem& item, const KtRnSceneRecord& scene, const uint8_t* block, uint32_t size);
  // Whether the sphere lies inside all six planes (touching a plane is outside).
  static bool sphereInside(const KtFrustum& frustum, const KtBoundingSphere& sphere);
  // The shader detail of an entry whose surface is distance away.
  static uint32_t detailLevel(const KtRnVisibilityParameters& p, float distance);
};
