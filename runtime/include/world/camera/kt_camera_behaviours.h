// The camera behaviours: animated (driven through published properties), chase (follows a
// linked target from behind with smoothing), in-car (rides on the target), shake and tracking
// (looks at the target and zooms with its distance).
#pragma once

#include "base/time/kt_random.h"
#include "world/camera/kt_camera_component.h"
#include "world/loading/kt_exist_component.h"

class KtAnimatedCameraComponent : public KtCameraBehaviourComponent {
  KT_DECLARE_TYPE()

public:
  // 88 when the parent has no camera component.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  KtErrorCode update(double dt, KtCameraState& state) override;

  KtVector4 position;
  KtQuaternion rotation;
  float fov = 0.0f;  // radians
  float nearClip = 0.0f;
  float farClip = 0.0f;

private:
  KtErrorCode copyFromCamera();
};

// The behaviours that follow the object linked to them as "cameraTarget".
class KtLinkedCameraComponent : public KtCameraBehaviourComponent, public KtILinkable {
  KT_DECLARE_TYPE()

public:
  static const KtShortName kLinkName;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 2 without an exist component.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) override;
  KtErrorCode incomingLinkAdded(KtILinkable*, const KtShortName&) override { return 0; }
  KtErrorCode linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) override;
  KtErrorCode incomingLinkRemoved(KtILinkable*, const KtShortName&) override { return 0; }

  KtWorldObjectComponent* target = nullptr;
  KtWorldObjectId targetId;

protected:
  // Takes the parent's exist component; 2 when there is none.
  KtErrorCode findExist();
  KtExistComponent* m_exist = nullptr;
};

class KtChaseCameraComponent : public KtLinkedCameraComponent {
  KT_DECLARE_TYPE()

public:
  // "distance", "smoothing", "offset", "target" each required (87).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  KtErrorCode update(double dt, KtCameraState& state) override;

  bool hasPrevious = false;
  KtVector4 previousPosition;
  KtVector4 desiredPosition;
  KtVector4 offset;
  float distance = 0.0f;
  float smoothing = 0.0f;
};

class KtInCarCameraComponent : public KtLinkedCameraComponent {
  KT_DECLARE_TYPE()

public:
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  KtErrorCode update(double dt, KtCameraState& state) override;

  KtVector4 direction{0.0f, 0.0f, 1.0f, 0.0f};
  KtVector4 offset{0.0f, 1.0f, -1.0f, 0.0f};
};

class KtShakeCameraComponent : public KtCameraBehaviourComponent {
  KT_DECLARE_TYPE()

public:
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  KtErrorCode update(double dt, KtCameraState& state) override;

  float phase = 0.0f;
  float angle = 0.0f;
  float speed = 0.0f;
  float limit = 0.0f;
  float targetAngle = 0.0f;
  float timer = 0.0f;
  KtRandom random{0x12345678u};
};

class KtTrackingCameraComponent : public KtLinkedCameraComponent {
  KT_DECLARE_TYPE()

public:
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  KtErrorCode update(double dt, KtCameraState& state) override;

  KtVector4 offset;
  float zoom = 0.0f;
  float maxZoomFactor = 40.0f;
  float baseZoomFactor = 8.0f;
  float farDistance = 256.0f;
  float minimumDistance = 25.0f;
  float zoomSlope = (40.0f - 8.0f) / (256.0f - 25.0f);
  // The divisor of the last update's aperture.
  float lastDivisor = 1.0f;
};

template <class Behaviour>
class KtCameraBehaviourFactory : public KtGameComponentFactory {
public:
  KtCameraBehaviourFactory() : KtGameComponentFactory(Behaviour::s_typeInfo) {}
  KtGameComponent* createComponent() override;
};

namespace KtCameraFactories {
// The animated camera's factory; the other behaviours' factories are for modules that want them.
[[nodiscard]] KtErrorCode registerAnimatedCamera(KtGameObjectDefinitions& defs, KtIAllocPool* owner);
[[nodiscard]] KtErrorCode registerBehaviours(KtGameObjectDefinitions& defs, KtIAllocPool* owner);
void unregisterBehaviours(KtGameObjectDefinitions& defs);
} // namespace KtCameraFactories
