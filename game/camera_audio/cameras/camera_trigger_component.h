// Trackside set-piece cameras: a zone on a world object that, when a local player's kart drives
// in (or an event graph asks), puts a standing or travelling camera on that player's view until
// its time runs out, the kart gets too far away or leaves the zone.
#pragma once

#include "camera_audio/cameras/camera_logic_base.h"
#include "world/kt_game_component.h"

#include <cstdint>

class CameraSystem;
class Kart;
class KtEventComponent;
class KtStaticPhysicsComponent;
class KtWorldObjectNode;
class SplineAnimationComponent;

// What a zone's object definition says of its cameras.
struct CameraTriggerSettings {
  KtVector4 cameraPosition{0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 lookAtPosition{0.0f, 0.0f, 0.0f, 1.0f};
  float fieldOfView = 30.0f;  // degrees
  float duration = 2.0f;
  float blendTime = 1.0f;
  float maximumDistance = 100.0f;
  char exitCondition[17] = {};  // "time", "exit zone", "enter 2nd zone" or "distance"
  bool relativePosition = false;
  bool fixedTarget = false;
  bool relativeTarget = false;
  bool physicsTest = false;  // kept; nothing reads it
};

// The shared part of both zone cameras: where it stands, what it looks at, its clock.
class CameraLogicTriggerShot : public CameraLogicBase {
public:
  // Without "FixedTarget" the aim follows the kart (relative target) whatever "RelativeTarget" says.
  void configure(const CameraTriggerSettings& settings);
  void begin(CameraChaseComponent* component) override;

  KtVector4 cameraPosition{0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
  float duration = 0.0f;
  float timeLeft = 0.0f;
  bool relativePosition = false;
  bool relativeTarget = false;
  bool fixedTarget = false;
  bool physicsTest = false;
  bool seenThisFrame = false;
  bool seenLastFrame = false;

protected:
  // The camera's place at this moment, before the kart's frame is applied.
  virtual KtVector4 basePosition() const = 0;
  const Kart* target() const;
  // p in the kart's frame when asked and there is a kart; else p.
  KtVector4 inKartFrame(const KtVector4& p, bool relative) const;
  // Re-aims from the camera position (the aim follows the kart unless it is fixed).
  void aim(bool recomputeAim);
  // The clock: time left falls to 0; an active logic stays active while time is left.
  bool finishStep(float dt);

  KtVector4 m_lookAt{0.0f, 0.0f, 0.0f, 1.0f};  // "LookAtPosition" as given
  KtVector4 m_eye{0.0f, 0.0f, 0.0f, 1.0f};     // the camera position in the world
};

// A camera that stands where it is put.
class CameraLogicStatic : public CameraLogicTriggerShot {
  KT_DECLARE_TYPE()

public:
  bool update(float dt) override;
  float maximumDistance = 100.0f;

protected:
  KtVector4 basePosition() const override { return cameraPosition; }
};

// A camera that travels the object's spline animation over its duration.
class CameraLogicAnimated : public CameraLogicTriggerShot {
  KT_DECLARE_TYPE()

public:
  bool update(float dt) override;
  const SplineAnimationComponent* path = nullptr;

protected:
  KtVector4 basePosition() const override;
};

class CameraTriggerComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kViewports = 4;
  static constexpr uint32_t kStartEvent = 0xbab881dfu;
  static constexpr uint32_t kStartViewportData = 0x89292b0au;
  static constexpr uint32_t kFinishedOutput = 0x3b2cd9f8u;
  static constexpr uint32_t kFinishedViewportData = 0x816526fbu;

  CameraTriggerComponent(CameraSystem* cameras, KtIAllocPool* pool);
  ~CameraTriggerComponent() override;
  // The settings (87 when any is missing; the rest still read), the siblings and the four logics
  // (12 without memory for them).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // The logics from settings, one per viewport: travelling when path is given.
  [[nodiscard]] KtErrorCode buildLogics(const CameraTriggerSettings& settings, const SplineAnimationComponent* path);
  // The camera system is going: the zone acts for nobody from here on.
  void forgetCameras() { m_cameras = nullptr; }
  // Once a frame from the camera system (only while active): the karts in the zone.
  void update();
  // The zone step over the karts found in the zone this frame.
  void step(Kart* const* karts, uint32_t count);
  // Puts the viewport's logic on its chase camera (once) and makes it active; blend null: "BlendTime".
  void startForViewport(uint32_t viewport, const float* blend = nullptr);
  CameraLogicTriggerShot* getLogic(uint32_t viewport) const { return viewport < kViewports ? m_logics[viewport] : nullptr; }

  CameraTriggerSettings settings;
  KtStaticPhysicsComponent* zone = nullptr;
  KtEventComponent* events = nullptr;
  SplineAnimationComponent* path = nullptr;
  bool active = false;

private:
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);
  void releaseLogics();
  void finishViewports();

  CameraSystem* m_cameras;
  KtIAllocPool* m_pool;
  CameraLogicTriggerShot* m_logics[kViewports] = {};
};

// Makes zone components from the camera pool and lists them with the camera system.
class CameraTriggerFactory : public KtGameComponentFactory {
public:
  CameraTriggerFactory();
  KtGameComponent* createComponent() override;
  CameraSystem* cameras = nullptr;
};
