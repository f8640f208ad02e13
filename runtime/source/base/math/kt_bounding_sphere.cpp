// Bounding sphere construction and transformation.
#include "base/math/kt_bounding_sphere.h"

#include "base/math/kt_bounding_box.h"
#include "base/math/kt_matrix4.h"
#include "kt_simd4.h"

using namespace KtSimd;

// Keeps a sphere as one four-lane vector, centre in lanes 0-2 and radius in lane 3, which
// transform reads back whole and overwrites in place.
void KtBoundingSphere::set(const KtVector3& centre, float radius) {
  sphere = {centre.x, centre.y, centre.z, radius};
}

void KtBoundingSphere::setFromBox(const KtBoundingBox& box) {
  F4 lo = load3(box.min), hi = load3(box.max);
  F4 c = (lo + hi) * splat(0.5f);
  F4 e = hi - c;
  float r = sqrtOrZero(splat(dot3(e, e)))[0];
  store(sphere, F4{c[0], c[1], c[2], r});
}

void KtBoundingSphere::transform(const KtMatrix4& m) {
  F4 c0 = load(m.col[0]), c1 = load(m.col[1]), c2 = load(m.col[2]), c3 = load(m.col[3]);
  F4 s = load(sphere);
  F4 c = c0 * splat(s[0]) + c1 * splat(s[1]) + c2 * splat(s[2]) + c3;
  // Squared column lengths are squared axis scales. The largest is used, so scales of 1, 2 and 3
  // turn radius 2 into 6 and the sphere still encloses its contents.
  F4 lens = {dot3(c0, c0), dot3(c1, c1), dot3(c2, c2), 0.0f};
  float l2 = lens[0] > lens[1] ? lens[0] : lens[1];
  l2 = l2 > lens[2] ? l2 : lens[2];
  float r = s[3] * sqrtOrZero(splat(l2))[0];
  store(sphere, F4{c[0], c[1], c[2], r});
}
