// The common base of the kart's and the driver's animation components: it finds the object's
// model and network, keeps every pose bone's descendants so one bone can be moved with its
// children, writes the object's transform and picks each frame how much of the network to run.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_game_component.h"
#include "ui/utils/utils_bones.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <cstdint>

class Kart;
class KtModelComponent;
class KtMorphemeComponent;
class KtWorldObjectComponent;

class KartMorphemeComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // Update flags by [remote][(slot / 3 + frame) mod 4]: all bits a full update, 0 no output.
  static constexpr uint32_t kAllFlags = 0xFFFFFFFFu;
  static const uint32_t kUpdateFlags[2][4];

  explicit KartMorphemeComponent(KtIAllocPool* allocator);
  ~KartMorphemeComponent() override;

  // Key, model, network and the world object; the network matches bone names case-sensitively.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Builds the descendant lists of the network's pose afresh (12 when memory runs out: the lists
  // are then empty).
  KtErrorCode activate() override;
  // Once a frame from the derived update, only while enabled: the update flags of the kart's
  // entrant (nothing without one).
  void chooseUpdateFlags();

  // The bone of the network's pose skeleton by exact name; -1 when absent.
  int32_t findBone(const char* name) const;
  // The pose's transform of bone (null out of range); the pose is no longer current.
  KtBoneTransform* getBoneTransformForWrite(int32_t bone);
  // Moves bone and its descendants by the rigid change (model space), scales multiplied.
  void setBoneTransform(const KtBoneTransform& change, int32_t bone);
  // The world object's transform, then every listening component of the object told.
  void setWorldTransform(const KtMatrix4& matrix);
  KtErrorCode resetNetwork();

  KtSkeletonPose* getPose() const;
  KtMorphemeComponent* getNetwork() const { return network; }
  KtModelComponent* getModel() const { return model; }
  // Every descendant of bone; null past the lists.
  const KtVector<uint16_t>* getDescendants(int32_t bone) const { return descendants.get(bone); }
  uint32_t getDescendantListCount() const { return descendants.count(); }

  KtWorldObjectComponent* worldObject = nullptr;
  KtModelComponent* model = nullptr;
  KtShortName key;
  KtMorphemeComponent* network = nullptr;
  Kart* kart = nullptr;
  uint8_t enabled = 1;
  KtIAllocPool* allocator;

private:
  Utils::BoneDescendants descendants;
};
