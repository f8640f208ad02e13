// Drives any world object by an animation network: binds the network's output to a separate
// child model linked by "AnimChildModel", keeps the network's requests and control parameters
// as index tables, and gives bone access on the animated pose (the safety car seats its driver
// and turns its wheels through it).
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "base/value/kt_short_name.h"
#include "camera_audio/world_animation/kart_linkable.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "ui/utils/utils_bones.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtModelComponent;
class KtMorphemeComponent;
class KtWorldObjectComponent;

class GenericMorphemeComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kChildLink = "AnimChildModel";

  explicit GenericMorphemeComponent(KtIAllocPool* allocator);
  ~GenericMorphemeComponent() override;

  // The instance name, "AnimChildModel", the model, network and world object; bones are matched
  // by exact name. 0.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  void* getInterface(const KtObjectTypeInfo* type) override;
  // Bone lists, the control and request tables, then the link to the child model (12 when the
  // lists cannot be had).
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  // The child model came: the network's output is bound to it (87 when it has no model).
  KtErrorCode onLinked(KtGameComponentHierarchy* other, const KtShortName& link);
  // Only the current child under "AnimChildModel": the output is unbound.
  KtErrorCode onUnlinked(KtGameComponentHierarchy* other, const KtShortName& link);

  // The rig's bone of exactly that name, -1 when absent.
  int32_t findBoneIndex(const char* boneName) const;
  // The bone's pose record as a matrix (rotation columns scaled, w = 1); identity out of range.
  void getBoneTransform(KtMatrix4& out, int32_t bone) const;
  // Moves the bone and every bone below it by the model-space change; the change's scale
  // multiplies scales, never translations.
  void transformBone(const KtBoneTransform& change, int32_t bone);
  // The bone's pose record to edit (null out of range); the pose is taken as changed.
  KtBoneTransform* getBoneTransformForWrite(int32_t bone);
  // 1 when the network took the request at that index of the table, else 0.
  int32_t sendRequest(uint32_t index, uint32_t value);
  // "ControlParameters|<name>"'s node, 0xffff when absent or before the network is loaded.
  uint16_t findControlParameter(const char* parameterName) const;
  // Nothing for an index past the table.
  void setControlParameter(uint32_t index, float value);

  KtSkeletonPose* getPose() const;
  uint32_t getRequestCount() const { return requestCount; }
  uint32_t getControlParameterCount() const { return controlParameterCount; }
  const Utils::BoneDescendants& getBoneRecords() const { return boneRecords; }

  KtWorldObjectComponent* worldObject = nullptr;
  KtModelComponent* model = nullptr;
  KtShortName instanceName;
  KtMorphemeComponent* morpheme = nullptr;
  KtWorldObjectId childModelId;
  KtGameComponentHierarchy* childObject = nullptr;

private:
  void freeTables();

  KartLinkable<GenericMorphemeComponent> m_linkable{*this};
  KtIAllocPool* m_allocator;
  Utils::BoneDescendants boneRecords;
  uint32_t* requestIds = nullptr;
  uint16_t* controlParameterIds = nullptr;
  uint32_t requestCount = 0;
  uint32_t controlParameterCount = 0;
};
