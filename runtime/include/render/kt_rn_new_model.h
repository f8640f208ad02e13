// The render side of a drawn model: per-instance world spheres, shader parameters, skinning
// palettes, light-probe coefficients, scene, group and technique masks, kept in one block that
// the visibility jobs read. Commands reach it through the new-model manager, which defers them.
#pragma once

#include "base/math/kt_bounding_sphere.h"
#include "render/kt_rn_object_factory.h"

#include <cstdint>

class KtRnGIResource;
class KtRnModelResource;
class KtRnNewModelManager;
struct KtRnGIEntry;
struct KtRnModelEntry;
struct KtRnProbeVolume;
struct KtMatrix4;

// Command kinds of a new model (0 and 1 are create and destroy).
namespace KtRnNewModelCommand {
inline constexpr uint32_t kTransform = 2;
inline constexpr uint32_t kShaderValues = 3;
inline constexpr uint32_t kSceneMask = 4;
inline constexpr uint32_t kMeshGroupMask = 5;
inline constexpr uint32_t kGroup = 6;
inline constexpr uint32_t kAllGroups = 7;
inline constexpr uint32_t kNoGroups = 8;
inline constexpr uint32_t kTechniques = 9;
inline constexpr uint32_t kQueryState = 10;
inline constexpr uint32_t kLodRange = 11;
} // namespace KtRnNewModelCommand

// The create command's payload; model null means nothing is made (its later commands are ignored).
struct KtRnNewModelCreate {
  KtRnModelResource* model = nullptr;
  char lodGroupName[32] = {};
  int32_t lodGroupLevel = 0;
  uint32_t pvsEntry[2] = {0, 0};  // {kind, first bit}
  KtRnGIResource* gi = nullptr;
  const KtRnGIEntry* giEntry = nullptr;
};

struct KtRnSkinState {
  static constexpr uint32_t kPaletteBones = 45;
  static constexpr uint32_t kPaletteBytes = kPaletteBones * 48;
  static constexpr uint32_t kUploadBones = 32;
  float* palette[2];
  uint32_t index;  // the palette the next transform writes
  uint8_t skinned;
};

// What a transform needs, gathered when the command arrives so a job reads no shared state.
struct KtRnTransformContext {
  float* palette = nullptr;  // null for models without skin
  const KtMatrix4* skinBindMatrices = nullptr;
  const int32_t* boneMap = nullptr;
  uint32_t skinBoneCount = 0;
  uint32_t poseBoneCount = 0;
  uint32_t entryCount = 0;
  const KtRnModelEntry* entries = nullptr;
  const KtBoundingSphere* localSpheres = nullptr;
  KtBoundingSphere* spheres = nullptr;
  uint8_t* parameters = nullptr;
  uint32_t parameterSize = 0;
  uint32_t probeVolumeCount = 0;
  const KtRnProbeVolume* probeVolumes = nullptr;
};

class KtRnNewModel;

// One command waiting for the frame's jobs; 16-byte multiples so a run is one job buffer.
struct alignas(16) KtRnDeferredCommand {
  uint32_t kind;
  uint32_t size;  // header and payload, as the queue stored them
  const void* payload;
  KtRnNewModel* object;
  KtRnTransformContext transform;
};

class alignas(16) KtRnNewModel final : public KtRnRenderObject {
public:
  // Hands the command to the manager, which defers it or runs it at once.
  void execute(const KtRnCommandHeader* header, const void* payload) override;
  // Applies a command's effect (on a job or the render thread).
  void run(const KtRnDeferredCommand& command);
  // After the frame's jobs: flips the palette and grows the LOD group's sphere.
  void finish(const KtRnDeferredCommand& command);
  // The record of a command, the transform context filled for kind 2.
  KtRnDeferredCommand record(uint32_t kind, uint32_t size, const void* payload);

  const KtRnModelResource* model() const { return m_model; }
  const KtBoundingSphere* spheres() const { return m_spheres; }
  const uint32_t* groupMask() const { return m_groupMask; }
  uint8_t* parameters() const { return m_parameters; }
  int32_t itemId() const { return m_itemId; }
  const KtRnSkinState* skin() const { return m_skin; }
  const float* shCoefficients() const { return m_shCoefficients; }
  const uint32_t* masks() const { return m_masks; }
  const uint32_t* techniques() const { return m_techniques; }
  int16_t lodGroup() const { return m_lodGroup; }
  int16_t lodLevel() const { return m_lodLevel; }
  const uint8_t* lodRange() const { return m_lodRange; }
  const KtRnGIResource* gi() const { return m_gi; }

private:
  friend class KtRnNewModelManager;
  void transform(const KtRnTransformContext& context, const uint8_t* payload, uint32_t payloadSize);
  void writeSkin(const KtRnTransformContext& context, const uint8_t* bones);
  void sampleProbes(const KtRnTransformContext& context);
  void copyValues(uint32_t size, const void* payload);
  void setGroup(const void* payload, uint32_t payloadSize);

  KtRnNewModelManager* m_manager = nullptr;
  KtRnModelResource* m_model = nullptr;
  uint8_t* m_block = nullptr;
  KtBoundingSphere* m_spheres = nullptr;
  uint32_t* m_groupMask = nullptr;
  uint8_t* m_parameters = nullptr;
  int32_t m_itemId = -1;
  KtRnSkinState* m_skin = nullptr;
  KtRnGIResource* m_gi = nullptr;
  float* m_shCoefficients = nullptr;
  uint32_t* m_masks = nullptr;
  uint32_t* m_techniques = nullptr;
  int16_t m_lodGroup = -1;
  int16_t m_lodLevel = 0;
  uint8_t* m_lodRange = nullptr;
};
