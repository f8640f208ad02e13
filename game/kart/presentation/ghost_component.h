// A ghost kart ("GhostComponent"): a kart object without gameplay drawn with the "ghost"
// technique, its wheels turned and steered and its driver seated from data its owner writes.
// GhostList is the owner's list of active ghosts and registers the ghost factory.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "camera_audio/world_animation/kart_linkable.h"
#include "world/loading/kt_exist_component.h"
#include "ui/utils/utils_bones.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <cstdint>

class GhostComponent;
class KtGameObjectDefinitions;
class KtModelComponent;
class KtMorphemeComponent;

class GhostList {
public:
  explicit GhostList(KtIAllocPool* pool) : m_ghosts(pool) { (void)m_ghosts.setCapacity(0, KtVector<GhostComponent*>::kUnbounded); }
  ~GhostList();
  // 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode add(GhostComponent* ghost);
  // 2 when absent.
  [[nodiscard]] KtErrorCode remove(GhostComponent* ghost);
  uint32_t count() const { return m_ghosts.count(); }
  GhostComponent* at(uint32_t i) const { return i < m_ghosts.count() ? m_ghosts[i] : nullptr; }
  // Makes "GhostComponent" from pool for this list (at most one list registers at a time).
  [[nodiscard]] KtErrorCode registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* pool);
  void unregisterFactory();

private:
  KtVector<GhostComponent*> m_ghosts;
  KtGameObjectDefinitions* m_defs = nullptr;
};

class GhostComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kWheels = 4;
  enum Control : uint32_t { kSpeed, kAcceleration, kLean, kSteeringWheel, kLookBack, kControlCount };

  GhostComponent(GhostList* owner, KtIAllocPool* pool);
  ~GhostComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 without a network on the object or for each missing driver id (after the rest).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode onLinked(KtGameComponentHierarchy* object, const KtShortName& linkName);
  KtErrorCode onUnlinked(KtGameComponentHierarchy* object, const KtShortName& linkName);
  void onKartPose(KtSkeletonPose* pose, const KtVector4* translation, const KtQuaternion* rotation);
  void onDriverPose(KtSkeletonPose* pose, const KtVector4* translation, const KtQuaternion* rotation);

  GhostList* owner;
  KtGameComponentHierarchy* object = nullptr;
  KtExistComponent* existence = nullptr;
  KtModelComponent* model = nullptr;
  KtMorphemeComponent* network = nullptr;
  KtWorldObjectId driverBodyId, driverHelmetId, helmetAttachmentId;
  KtGameComponentHierarchy* driverBody = nullptr;
  KtGameComponentHierarchy* driverHelmet = nullptr;
  KtGameComponentHierarchy* helmetAttachment = nullptr;
  KtModelComponent* driverBodyModel = nullptr;
  KtModelComponent* driverHelmetModel = nullptr;
  KtModelComponent* helmetAttachmentModel = nullptr;
  KtMorphemeComponent* bodyNetwork = nullptr;
  int32_t wheelBone[kWheels] = {-1, -1, -1, -1};
  int32_t hubBone[kWheels] = {-1, -1, -1, -1};
  int32_t bodyBone = -1, attachBone = -1;
  uint16_t kartControls[kControlCount];
  uint16_t driverControls[kControlCount];
  KtBoneTransform attachCorrection;
  KtMatrix4 ghostTransform;  // written by the owner
  float steering = 0.0f;
  float travel = 0.0f;

private:
  void lookUpControls(KtMorphemeComponent* net, uint16_t* ids);
  KtSkeletonPose* kartPose() const;

  Utils::BoneDescendants m_descendants;
  KartLinkable<GhostComponent> m_linkable{*this};
};
