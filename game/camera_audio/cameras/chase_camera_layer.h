// The racer's chase camera as one layer: it sits at an offset in the kart's frame, looks at a
// second offset point with the world's up, turns after the kart's heading with damping and never
// follows the kart's pitch past its tilt limits. The sample race drives viewport 0 with it.
#pragma once

#include "world/camera/kt_camera_component.h"

struct KtViewport;

// One chase set: offsets in the kart's frame (+Z ahead, +Y up), angles in degrees.
struct ChaseCameraSettings {
  KtVector4 lookAtOffset{0.0f, 1.0f, 2.0f, 0.0f};
  KtVector4 positionOffset{0.0f, 2.2f, -5.5f, 0.0f};
  float fov = 60.0f;
  float rotationDamping = 0.15f;  // share of the turn followed in a 60th of a second
  float minTiltAngle = -20.0f;
  float maxTiltAngle = 20.0f;
};

class ChaseCameraLayer {
public:
  explicit ChaseCameraLayer(const ChaseCameraSettings& settings = {}) : m_settings(settings) {}

  // The camera for this frame from the kart's world frame; snap places it without damping (the
  // first frame, or after the kart was put somewhere else).
  void computeCamera(const KtMatrix4& kartFrame, float dt, bool snap);
  // The last computed camera (position, rotation, lens with the set's field of view).
  const KtCameraState& camera() const { return m_camera; }
  // Copies the camera into a viewport record, the lens's clip distances kept.
  void copyTo(KtViewport& viewport) const;
  // The frame with its forward pitch held inside [minDegrees, maxDegrees] (turned about its side).
  static KtMatrix4 limitTilt(const KtMatrix4& frame, float minDegrees, float maxDegrees);

private:
  ChaseCameraSettings m_settings;
  KtQuaternion m_rotation;
  KtCameraState m_camera;
};
