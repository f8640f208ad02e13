// The camera's view volume as a test in camera space: depth against the clip planes and the
// lateral offsets against the field of view.
#include "kart/kart_view_frustum.h"

#include "world/camera/kt_camera_component.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <cmath>

bool KartViewFrustum::set(const KtViewport& v) {
  const float focal = v.lens.focalLength - v.lens.focalOffset;
  if (!(focal > 0.0f) || !(v.lens.apertureHeight > 0.0f)) return false;
  camera = KtCameraMath::matrixOf(v.rotation, v.position);
  // The vertical field of view the renderer projects with, and its aspect.
  tanHalfY = 0.5f * v.lens.apertureWidth / focal;
  tanHalfX = tanHalfY * v.lens.apertureWidth / v.lens.apertureHeight;
  nearClip = v.lens.nearClip;
  farClip = v.lens.farClip;
  return true;
}

bool KartViewFrustum::contains(const KtVector4& p) const {
  const KtVector4 d{p.x - camera.col[3].x, p.y - camera.col[3].y, p.z - camera.col[3].z, 0.0f};
  const auto along = [&d](const KtVector4& axis) { return d.x * axis.x + d.y * axis.y + d.z * axis.z; };
  const float depth = -along(camera.col[2]);
  if (depth < nearClip || depth > farClip) return false;
  return std::fabs(along(camera.col[0])) <= depth * tanHalfX && std::fabs(along(camera.col[1])) <= depth * tanHalfY;
}

float KartViewFrustum::distanceTo(const KtVector4& p) const {
  const KtVector4& c = camera.col[3];
  return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
}
