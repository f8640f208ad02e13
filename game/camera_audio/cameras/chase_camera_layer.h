// The racer's chase camera as layers: each sits at an offset in the kart's frame, looks at a
// second offset point with the world's up, turns after the kart's heading with damping and never
// follows the kart's pitch past its tilt limits; a layer blends over the output of the layers
// before it by its weight. Toggle layers fade their weight in and out by their set's blends.
#pragma once

#include "camera_audio/cameras/chase_camera_params.h"
#include "world/camera/kt_camera_component.h"

class CameraLogicChase3;
struct KtViewport;

// One chase set's numbers: offsets in the kart's frame (+Z ahead, +Y up), angles in degrees; the
// layer's own when it has no parameter set.
struct ChaseCameraSettings {
  KtVector4 lookAtOffset{0.0f, 1.0f, 2.0f, 0.0f};
  KtVector4 positionOffset{0.0f, 2.2f, -5.5f, 0.0f};
  float fov = 60.0f;
  float rotationDamping = 0.15f;  // share of the turn followed in a 60th of a second
  float minTiltAngle = -20.0f;
  float maxTiltAngle = 20.0f;
  static ChaseCameraSettings from(const ChaseCameraParams& params);
};

class ChaseCameraLayer {
public:
  explicit ChaseCameraLayer(const ChaseCameraSettings& settings = {}) : m_settings(settings) {}
  virtual ~ChaseCameraLayer() = default;

  // The set the layer reads from now on (null: its own settings); its shake is loaded from it.
  virtual void setParams(const ChaseCameraParams* params, const GameValueDatabase* database = nullptr);
  // computeCamera, then with weight = scale > 0 the wobble and applyTo.
  virtual void step(CameraLogicChase3& chase, float dt, float scale);
  // The camera for the chase logic's kart frame (snapping while its snap flag is set).
  void computeCamera(CameraLogicChase3& chase, float dt);
  // A layer carries no wobble record: nothing to advance.
  virtual void advanceWobble(float dt) { m_wobbleTime += dt; }
  // Moves the chase output toward this layer's camera by weight and shakes it by weight.
  void applyTo(CameraLogicChase3& chase, float dt, float weight);

  // The camera for this frame from the kart's world frame; snap places it without damping.
  void computeCamera(const KtMatrix4& kartFrame, float dt, bool snap);
  const KtCameraState& camera() const { return m_camera; }
  // Copies the camera into a viewport record, the lens's clip distances kept.
  void copyTo(KtViewport& viewport) const;
  // The frame with its forward pitch held inside [minDegrees, maxDegrees] (turned about its side).
  static KtMatrix4 limitTilt(const KtMatrix4& frame, float minDegrees, float maxDegrees);
  const ChaseCameraParams* params() const { return m_params; }
  float weight() const { return m_weight; }
  CameraShake& shake() { return m_shake; }

protected:
  // Back to identity, fov 60, weight 0; the set's shake restarts.
  void restart(const GameValueDatabase* database);

  float m_wobbleTime = 0.0f;
  const ChaseCameraParams* m_params = nullptr;
  ChaseCameraSettings m_settings;
  KtQuaternion m_rotation;
  CameraShake m_shake;
  KtCameraState m_camera;
  float m_weight = 0.0f;
};

class ChaseCameraToggleLayer : public ChaseCameraLayer {
public:
  // Fades in while active (the set's blend-in), out while inactive (its blend-out when "useBlendOut").
  void step(CameraLogicChase3& chase, float dt, float scale) override;
  void setActive(bool value) { m_active = value; }
  bool isActive() const { return m_active; }
  // Takes the set unless it is the one in use already, and restarts the layer.
  void switchParams(const ChaseCameraParams* params, const GameValueDatabase* database);
  // The boost form: a held layer turns inactive once blended in (unless hold), then fades out over
  // the hold time.
  void stepHeld(CameraLogicChase3& chase, float dt, float scale, bool hold);
  float blendFactor() const;

  float blendInClock = 0.0f;
  float blendOutClock = 0.0f;
  float holdTime = 0.0f;
  float holdClock = 0.0f;

private:
  void stepWeighted(CameraLogicChase3& chase, float dt, float scale);
  bool m_active = false;
};
