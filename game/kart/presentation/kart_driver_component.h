// The driver in the kart ("KartDriver"): mirrors the kart controller's controls into the
// driver's network, takes the kart's requests, seats the driver's attach bone on the kart's body
// bone, scales the helmet and carries the helmet and its attachment along.
#pragma once

#include "kart/presentation/kart_morpheme_component.h"
#include "kart/presentation/kart_skinning_test.h"

#include <cstdint>

class KartSystem;

class KartDriverComponent : public KartMorphemeComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kStateCount = 5;
  enum DriverAnimState : uint32_t { kFidgets = 0, kHappy = 1, kSad = 2, kTease = 3, kUndamaged = 4 };
  // The correction of a rig with "bone_driver_attach_bone": a half turn about (1, -1, 0) / sqrt 2.
  static const KtBoneTransform kAttachCorrection;
  // With only "driver_attach_bone": a quarter turn about the up axis.
  static const KtBoneTransform kFallbackCorrection;

  KartDriverComponent(KtIAllocPool* allocator, KartSystem* system);

  // The base, the kart system's driver list, the pose callback and the neck group; 0.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Unless a face or single-bone variant: the state, control and request ids, then the base.
  KtErrorCode activate() override;

  void update();
  void updateTransform();
  void sendRequest(uint32_t request, int32_t value);
  bool isInState(uint32_t state) const;
  void setNeckVisible(bool visible);
  // Stores the object; a non-null one gives its model's "cha_helmet_attach" bone.
  void setHelmetAttachment(KtGameComponentHierarchy* object);
  void onPoseUpdated(KtSkeletonPose* pose, const KtVector4* translation, const KtQuaternion* rotation);
  // "DrvrFace????" or "OneBone????" over all 16 bytes of the key ('?' any byte).
  bool isVariant() const;
  // Places the attach bone on the body bone through the correction; false (the component off)
  // when either bone is missing.
  bool seat();

  KartSystem* system;
  KartSkinningTest* kartController = nullptr;
  KtGameComponentHierarchy* helmet = nullptr;
  KtGameComponentHierarchy* helmetAttachment = nullptr;
  int32_t bodyBone = -1, attachBone = -1, helmetBone = -1, helmetAttachBone = -1;
  int32_t neckGroup = -1;
  uint8_t attached = 1;
  KtBoneTransform attachCorrection = kAttachCorrection;
  KtMatrix4 ownTransform;
  uint16_t driverStateIds[kStateCount];
  int32_t driverStateCount = 0;
  uint16_t controlIds[KartAnimControl::kCount];
  int32_t requestIds[KartAnimRequest::kCount];
};
