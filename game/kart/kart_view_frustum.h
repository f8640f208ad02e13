// The view volume of one viewport's camera, built on the stack once a frame by the kart system to
// tell which karts a camera sees. The camera looks down its -z axis, as the renderer's
// right-handed projection has it.
#pragma once

#include "base/math/kt_matrix4.h"

struct KtViewport;

struct KartViewFrustum {
  KtMatrix4 camera;  // the camera's world matrix
  float tanHalfY = 0.0f;
  float tanHalfX = 0.0f;
  float nearClip = 0.0f;
  float farClip = 0.0f;

  // False for a lens without a projection (no focal length or no aperture height).
  bool set(const KtViewport& viewport);
  // The point lies between the clip planes and inside the four side planes.
  bool contains(const KtVector4& point) const;
  float distanceTo(const KtVector4& point) const;
};
