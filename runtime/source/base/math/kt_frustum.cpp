// Frustum corners and planes from an inverse view-projection, and box tests against them.
#include "base/math/kt_frustum.h"

#include "base/math/kt_bounding_box.h"
#include "kt_simd4.h"

using namespace KtSimd;

namespace {
// Carries the corners of the clip volume through an inverse view-projection, builds six planes
// from the resulting points and tests boxes against them. setFromInverse fills both the plain
// planes, read by isBoxVisible, and the grouped copies, read by classifyBox, so the two sets must
// change together. Both tests take the positive side of a plane as inside.
const float kCornerXY[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

F4 corner(const KtMatrix4& inv, float x, float y, float z) {
  KtVector4 q;
  KtMatrix4::transformVector4(q, inv, KtVector4{x, y, z, 1.0f});
  F4 v = load(q);
  return v * splat(reciprocal(splat(v[3]))[0]);
}

F4 plane(F4 normal, F4 through) {
  F4 n = normalise3(normal);
  n[3] = -dot3(n, through);
  return n;
}

// Per lane: distance of the box corner furthest along each of four grouped planes, and of the nearest.
inline void groupDistances(const KtVector4 rows[4], F4 lo, F4 hi, F4& far, F4& near) {
  F4 nx = load(rows[0]), ny = load(rows[1]), nz = load(rows[2]), d = load(rows[3]);
  F4 zero = splat(0.0f);
  F4 lx = splat(lo[0]), ly = splat(lo[1]), lz = splat(lo[2]);
  F4 hx = splat(hi[0]), hy = splat(hi[1]), hz = splat(hi[2]);
  // A positive normal component picks hi for the far corner and lo for the near one. With nx = -1
  // and x from 2 to 5, far takes -2 and near takes -5.
  far = nx * select(nx > zero, hx, lx) + ny * select(ny > zero, hy, ly) + nz * select(nz > zero, hz, lz) + d;
  near = nx * select(nx > zero, lx, hx) + ny * select(ny > zero, ly, hy) + nz * select(nz > zero, lz, hz) + d;
}
} // namespace

KtFrustum::KtFrustum(const KtMatrix4& viewProjection) { setFromMatrix(viewProjection, 0); }

// When viewProjection can't be inverted, invert writes the identity, so the corners become the
// clip volume itself: x and y at +-1, z from 0 to 1.
void KtFrustum::setFromMatrix(const KtMatrix4& viewProjection, uint32_t flip) {
  KtMatrix4 inverse;
  (void)KtMatrix4::invert(inverse, viewProjection);
  setFromInverse(inverse, flip);
}

void KtFrustum::setFromInverse(const KtMatrix4& inverse, uint32_t flip) {
  F4 fc[4], nc[4];
  for (int i = 0; i < 4; ++i) {
    fc[i] = corner(inverse, kCornerXY[i][0], kCornerXY[i][1], 1.0f);
    nc[i] = corner(inverse, kCornerXY[i][0], kCornerXY[i][1], 0.0f);
    // The fourth lanes of the stored corners are left as they were.
    farCorners[i] = {fc[i][0], fc[i][1], fc[i][2], farCorners[i].pad};
    nearCorners[i] = {nc[i][0], nc[i][1], nc[i][2], nearCorners[i].pad};
  }
  F4 p[6];
  // Operand order in each cross product sets which way the normal faces; swapping two operands
  // would turn that plane's inside into its outside.
  p[kNear] = plane(cross(nc[2] - nc[0], nc[1] - nc[0]), nc[0]);
  p[kFar] = plane(cross(fc[1] - fc[0], fc[2] - fc[0]), fc[0]);
  p[kLeft] = plane(cross(nc[1] - fc[1], fc[3] - fc[1]), fc[1]);
  p[kRight] = plane(cross(fc[2] - fc[0], nc[0] - fc[0]), fc[0]);
  p[kBottom] = plane(cross(fc[3] - fc[2], nc[2] - fc[2]), fc[2]);
  p[kTop] = plane(cross(nc[0] - fc[0], fc[1] - fc[0]), fc[0]);
  for (int i = 0; i < 6; ++i) {
    if (flip != 0) p[i] = -p[i];
    store(planes[i], p[i]);
  }
  for (int k = 0; k < 4; ++k) {
    store(sidePlanes[k], F4{p[kLeft][k], p[kRight][k], p[kTop][k], p[kBottom][k]});
    // Near and far are repeated to fill four lanes; the repeats can't change the OR taken in
    // classifyBox.
    store(depthPlanes[k], F4{p[kNear][k], p[kFar][k], p[kNear][k], p[kFar][k]});
  }
}

int KtFrustum::isBoxVisible(const KtBoundingBox& box) const {
  F4 lo = load3(box.min), hi = load3(box.max);
  // Starting from 0, only negative distances register, so a box that just touches a plane stays
  // visible.
  float smallest = 0.0f;
  for (const KtVector4& pl : planes) {
    F4 n = load(pl);
    float x = n[0] > 0.0f ? hi[0] : lo[0];
    float y = n[1] > 0.0f ? hi[1] : lo[1];
    float z = n[2] > 0.0f ? hi[2] : lo[2];
    float dist = n[0] * x + n[1] * y + n[2] * z + n[3];
    smallest = dist < smallest ? dist : smallest;
  }
  return smallest < 0.0f ? 0 : 1;
}

int KtFrustum::classifyBox(const KtBoundingBox& box) const {
  F4 lo = load3(box.min), hi = load3(box.max);
  F4 sideFar, sideNear, depthFar, depthNear;
  groupDistances(sidePlanes, lo, hi, sideFar, sideNear);
  groupDistances(depthPlanes, lo, hi, depthFar, depthNear);
  F4 zero = splat(0.0f);
  I4 out = (sideFar < zero) | (depthFar < zero);
  I4 crossing = (sideNear < zero) | (depthNear < zero);
  int outside = (out[0] | out[1] | out[2] | out[3]) & 1;
  int partial = (crossing[0] | crossing[1] | crossing[2] | crossing[3]) & 1;
  // Gives 0 when the whole box is behind some plane, 2 when it only crosses one or more, and 1
  // when it crosses none.
  return outside ? 0 : 1 + partial;
}
