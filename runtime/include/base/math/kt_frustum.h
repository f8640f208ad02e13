// View frustum built from a view-projection matrix, with planes grouped for four-lane tests.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

struct KtBoundingBox;

struct alignas(16) KtFrustum {
  enum Plane { kNear, kFar, kLeft, kRight, kBottom, kTop };

  KtVector4 planes[6];       // (nx, ny, nz, d); p is on the positive side when n.p + d >= 0
  KtVector3 farCorners[4];   // clip (x, y) = (+1,+1), (-1,+1), (+1,-1), (-1,-1) at depth 1
  KtVector3 nearCorners[4];  // the same at depth 0
  KtVector4 sidePlanes[4];   // rows nx, ny, nz, d; lanes left, right, top, bottom
  KtVector4 depthPlanes[4];  // rows nx, ny, nz, d; lanes near, far, near, far

  KtFrustum() = default;
  explicit KtFrustum(const KtMatrix4& viewProjection);

  void setFromMatrix(const KtMatrix4& viewProjection, uint32_t flip);
  // flip != 0 negates every plane (for camera matrices that mirror handedness).
  void setFromInverse(const KtMatrix4& inverseViewProjection, uint32_t flip);

  // 1 unless the box lies entirely on the negative side of one plane.
  int isBoxVisible(const KtBoundingBox& box) const;
  // 0 culled, 1 inside every plane, 2 crossing a plane.
  int classifyBox(const KtBoundingBox& box) const;
};
