// Update-side render interfaces whose render objects land with later subsystems: each posts its
// commands, in order, on the renderer's channel, where the recording render side takes them.
#pragma once

#include "base/math/kt_matrix4.h"
#include "render/kt_i_rn_interface.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstdint>

// Commands every proxy posts: its creation and its release.
namespace KtRenderProxyCommand {
constexpr uint32_t kCreate = 0;
constexpr uint32_t kRelease = 1;
} // namespace KtRenderProxyCommand

// In front of every payload: the proxy's id and the values' size, so the render side can tell
// them from the channel's padding.
struct KtRenderEnvelope {
  uint32_t id = 0;
  uint32_t size = 0;
  uint32_t reserved[2] = {};
};
static_assert(sizeof(KtRenderEnvelope) == 16, "payloads stay 16-byte aligned");

class KtRenderProxy : public KtIRnInterface {
public:
  static constexpr uint32_t kMaxDescription = 240;
  // A process-wide id, never 0; the render side knows the proxy by it.
  uint32_t id() const { return m_id; }

protected:
  // Takes an id and posts the create command with description (at most 240 bytes).
  KtRenderProxy(KtRnCommandChannel& channel, const KtObjectTypeInfo* type, const void* description, uint32_t size);
  // The proxy keeps working when a command is lost (no proxy or no room); the channel has said why.
  void post(uint32_t command, const void* values, uint32_t size);

private:
  struct Create {
    KtRenderEnvelope envelope;
    uint8_t bytes[kMaxDescription];
  };
  KtRenderProxy(KtRnCommandChannel& channel, const KtObjectTypeInfo* type, const Create& create);
  static Create wrap(const void* description, uint32_t size);

  uint32_t m_id;
};

// What the stand-in knows of a model resource: its LODs, mesh groups and parameter names.
struct KtRenderModelResource {
  static constexpr uint32_t kMaxLods = 16;
  uint32_t lodCount = 1;
  uint32_t meshGroupCount = 1;  // the same in every LOD
  // Names of the shader parameters every mesh group has; each group has its own slots, group g's
  // parameter at position p taking index g × parameterCount + p.
  const char* const* parameterNames = nullptr;
  uint32_t parameterCount = 0;
  KtSkeletonDefinition skeleton;
  // meshGroupCount names of the mesh groups; null: the groups have no names.
  const char* const* meshGroupNames = nullptr;
};

// Stands in for KtRenderNewModel until the model components have model resources to give it.
class KtStandInNewModel : public KtRenderProxy {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t {
    kSetPose = 2,
    kSetPlayerMask = 4,
    kSetMeshGroupVisible = 6,
    kSetShaderParameter = 7,
    kSetTechniques = 8,
    kSetShaderParameterPair = 9,     // {int32 index, float a, float b}: the first per-level write
    kSetShaderParameterPairAlt = 10,  // the same record: the second per-level write
  };
  struct Description {
    uint64_t modelGuid = 0;
    char lodGroup[32] = {};
    uint32_t groupNumber = 0;
    char objectName[64] = {};
  };
  // resource null: one LOD, one mesh group, no parameters, one root bone.
  KtStandInNewModel(KtRnCommandChannel& channel, const Description& description,
                   const KtRenderModelResource* resource);

  const KtSkeletonDefinition& getSkeletonDefinition() const;
  // The world matrix, then one 3x4 matrix (three rows) per bone.
  void setPose(const KtMatrix4& world, const KtSkeletonInstance& pose);
  void setPlayerMask(uint32_t mask);
  void setMeshGroupVisible(uint32_t meshGroup, int32_t visible);
  // The parameter's index in that LOD's mesh group (names compared on 28 characters), -1 when none
  // (or past what an index holds).
  int16_t findShaderParameter(uint32_t lod, uint32_t meshGroup, const char* name) const;
  // The mesh group of that name (exact), -1 when none.
  int32_t findMeshGroup(const char* name) const;
  // Group g's name; null when the groups have no names or past them.
  const char* getMeshGroupName(uint32_t meshGroup) const;
  // Whether its resource names the mesh groups.
  bool namesMeshGroups() const { return m_resource != nullptr && m_resource->meshGroupNames != nullptr; }
  uint32_t getMeshGroupCount() const;
  void setShaderParameter(int16_t index, const void* values, uint32_t count);
  // Two values for one level's parameter; kind 0 posts the first write, any other the second.
  void setShaderParameterPair(int16_t index, float a, float b, uint32_t kind);
  void setTechniques(const char* first, const char* second);
  uint32_t getLodCount() const;
  const Description& description() const { return m_description; }

private:
  Description m_description;
  const KtRenderModelResource* m_resource;
};

// Stands in for KtRenderModel until the hierarchical model component has mesh-group resources.
class KtStandInModel : public KtRenderProxy {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t { kSetLevel = 2, kCommitTransforms = 3, kAddChild = 5, kRemoveChild = 6 };
  struct Level {
    uint32_t nodeCount;
    float switchingDistance;
  };
  struct Description {
    uint32_t levelCount = 0;
    uint32_t hasParent = 0;
    int32_t maxModelsInHierarchy = 0;
    Level levels[5] = {};
  };
  KtStandInModel(KtRnCommandChannel& channel, const Description& description);
  // The level's mesh-group proxy ids, one per slot (0 for an empty slot).
  void setLevel(uint32_t level, const uint32_t* meshGroupIds, uint32_t count);
  void commitTransforms();
  void addChild(const KtStandInModel& child);
  void removeChild(const KtStandInModel& child);
};

// Stands in for KtRenderMeshGroup until then.
class KtStandInMeshGroup : public KtRenderProxy {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t { kSetEnabled = 2, kSetTransform = 3 };
  struct Description {
    uint32_t model = 0;  // proxy id of the render model
    uint64_t modelGuid = 0;
    uint32_t skeleton = 0;  // bone count of the render-side skeleton, 0 for none
    char objectName[64] = {};
  };
  KtStandInMeshGroup(KtRnCommandChannel& channel, const Description& description);
  void setEnabled(bool enabled);
  void setTransform(const KtMatrix4& world);
};

// One emitter parameter change of a running effect (command 12): 16 bytes, unset words zero.
struct KtParticleParameter {
  enum Mode : uint32_t { kAdd = 0, kScale = 1, kOverride = 2 };
  uint32_t value = 0;    // float bits
  uint32_t emitter = 0;  // 0: every emitter
  uint32_t parameterId = 0;
  uint32_t mode = kAdd;

  void setValue(float v);
  float getValue() const;
  void setEmitter(uint32_t e) { emitter = e; }
  void setParameterId(uint32_t id) { parameterId = id; }
  void setMode(uint32_t m) { mode = m; }
  // The value replaces the emitter's own.
  void setOverrideValue(float v) { setValue(v), mode = kOverride; }
};
static_assert(sizeof(KtParticleParameter) == 16, "the command's payload");

class KtRenderParticleEffect : public KtRenderProxy {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t {
    kSetEffect = 2,
    kRenew = 3,
    kStart = 5,
    kStop = 8,
    kKill = 9,
    kSetTransform = 10,
    kSetTransformAll = 11,
    kSetParameter = 12,
    kSetPlayerMask = 13,
  };
  KtRenderParticleEffect(KtRnCommandChannel& channel, uint64_t pack, const char effectName[32]);
  // A new instance of the same effect replaces the current one, whose live particles finish.
  void renew();
  // The same render-side effect takes another pack and name, fresh again.
  void setEffect(uint64_t pack, const char* effectName);
  // A start uses the fresh instance up: a later start wants a renew first.
  void start();
  // Emission ends; live particles finish.
  void stop();
  // Particles removed at once.
  void kill();
  void setTransform(const KtMatrix4& world);
  // The current instance and every one still finishing follow.
  void setTransformAll(const KtMatrix4& world);
  void setParameter(const KtParticleParameter& parameter);
  // Bit n: drawn in viewport n (0-3); 0 draws in every view.
  void setPlayerMask(uint32_t mask);
  // True from construction or setEffect until the first start or renew.
  bool isFresh() const { return m_fresh; }

private:
  bool m_fresh = true;
};
