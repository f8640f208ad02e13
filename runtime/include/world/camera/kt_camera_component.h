// Cameras in the world: the lens and state records, the camera interface the rest of the
// system sees, the camera component that applies its sibling behaviours each update, the
// behaviour base and the camera event component.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"
#include "world/kt_component_init_context.h"

class KtEventComponent;

// Twelve words; the reserved ones are carried unchanged.
struct KtCameraLens {
  float reserved0 = 0.0f;
  float reserved1 = 1.0f;
  float nearClip = 0.2f;
  float farClip = 1000.0f;
  float apertureWidth = 1.0f;
  float apertureHeight = 0.5625f;
  float reserved6 = 0.0f;
  float reserved7 = 0.0f;
  float focalLength = 1.0f;
  float reserved9 = 0.0f;
  float reserved10 = 0.0f;
  float focalOffset = 0.0f;

  // Radians: 2 atan(apertureWidth / (2 (focalLength - focalOffset))).
  float fieldOfView() const;
  // Width from the angle (radians); the height keeps the aspect ratio.
  void setFieldOfView(float radians);
  static void copy(KtCameraLens& destination, const KtCameraLens& source) { destination = source; }
};
static_assert(sizeof(KtCameraLens) == 48);

// Looks along its local -Z with +Y up.
struct KtCameraState {
  KtVector4 position;
  KtQuaternion rotation;
  KtCameraLens lens;

  // Turns the state to look from its position at point (world up +Y); the lens is kept.
  void lookAt(const KtVector4& point);
};

namespace KtCameraMath {
// The unit quaternion of m's upper 3x3.
KtQuaternion quaternionOf(const KtMatrix4& m);
// The rotation matrix of q (translation zero).
KtMatrix4 matrixOf(const KtQuaternion& q, const KtVector4& position);
// out = translation - distance * d / |d| with d = m's Z axis, its y clamped to [minY, maxY];
// out unchanged when |d| <= 0.01.
void followPoint(KtVector4& out, const KtMatrix4& m, float distance, float minY, float maxY);
// The world matrix of a linked object: its attachment node's when attached, else its transform.
KtMatrix4 targetMatrix(const KtWorldObjectComponent& target);
} // namespace KtCameraMath

class KtICamera {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KtICamera() = default;
  [[nodiscard]] virtual KtErrorCode update(double dt) = 0;
  virtual KtCameraState* getState(uint32_t display) = 0;
  virtual void commit() = 0;
  virtual void getWorldObjectId(KtWorldObjectId& out) = 0;
};

// Told when a camera becomes active (1) or inactive (0).
using KtCameraListener = KtDelegate<KtErrorCode(KtICamera*, uint32_t)>;

class KtCameraBehaviourComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // Changes the camera's current state; the camera passes the state of the behaviours before.
  [[nodiscard]] virtual KtErrorCode update(double dt, KtCameraState& state) {
    (void)dt;
    (void)state;
    return 0;
  }
};

class KtCameraComponent : public KtGameComponentHierarchy, public KtICamera, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr float kDefaultFov = 45.0f;
  static constexpr float kFarClip = 4000.0f;

  explicit KtCameraComponent(const KtCameraListener& listener) : m_listener(listener) {}

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 when "fov" is absent, after everything else was set (45 degrees then).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode store(KtArchiveWriter& out) override;
  KtErrorCode restore(KtArchiveReader& in) override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;

  // current = working, then every behaviour sibling in child order.
  KtErrorCode update(double dt) override;
  KtCameraState* getState(uint32_t) override { return &m_current; }
  void commit() override { m_current = m_working; }
  void getWorldObjectId(KtWorldObjectId& out) override { out = m_worldObjectId; }
  void onTransformChanged(const KtMatrix4& m) override { setFromMatrix(m); }
  // The working placement from a world matrix; the lens and fov are kept.
  void setFromMatrix(const KtMatrix4& m);
  void setFieldOfViewRadians(float angle) { m_working.lens.setFieldOfView(angle); }

  KtCameraState& working() { return m_working; }
  KtCameraState& current() { return m_current; }
  float fov = kDefaultFov;

private:
  KtCameraListener m_listener;
  KtWorldObjectId m_worldObjectId;
  KtCameraState m_working;
  KtCameraState m_current;
};

// Links a camera to the event component of its object.
class KtCameraEventComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit KtCameraEventComponent(const KtCameraListener& listener) : m_listener(listener) {}
  // 87 without an event component beside it.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // 2 without an event component.
  KtErrorCode activate() override { return m_event == nullptr ? KtError::setLast(KtErr::kNotFound) : 0; }
  KtErrorCode deactivate() override { return m_event == nullptr ? KtError::setLast(KtErr::kNotFound) : 0; }
  KtICamera* getCamera() const { return m_camera; }

private:
  KtCameraListener m_listener;
  KtICamera* m_camera = nullptr;
  KtEventComponent* m_event = nullptr;
};

// Factories of the camera classes; the two that announce cameras carry the listener.
template <class Component>
class KtCameraFactory : public KtGameComponentFactory {
public:
  KtCameraFactory() : KtGameComponentFactory(Component::s_typeInfo) {}
  KtGameComponent* createComponent() override;
  KtCameraListener listener;
};

namespace KtCameraFactories {
// Each stores the listener in its class's factory and registers it with owner.
[[nodiscard]] KtErrorCode registerCamera(KtGameObjectDefinitions& defs, KtIAllocPool* owner,
                                         const KtCameraListener& listener);
[[nodiscard]] KtErrorCode registerCameraEvent(KtGameObjectDefinitions& defs, KtIAllocPool* owner,
                                              const KtCameraListener& listener);
void unregisterAll(KtGameObjectDefinitions& defs);
} // namespace KtCameraFactories
