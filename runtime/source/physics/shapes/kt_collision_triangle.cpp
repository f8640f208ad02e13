// The single-triangle scratch geometry.
#include "physics/shapes/kt_collision_triangle.h"

#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
// The cast is unchecked, so g must really be a KtCollisionTriangle; the static functions below
// take a base pointer to fit the support table.
const KtCollisionTriangle& asTriangle(const KtCollisionGeometry* g) {
  return *static_cast<const KtCollisionTriangle*>(g);
}

// The first vertex when it is not below either other, else the second when it is not below
// the third, else the third.
int farthest(const KtVector4* v, const KtVector4& d) {
  const float p0 = dot3(v[0], d);
  const float p1 = dot3(v[1], d);
  const float p2 = dot3(v[2], d);
  if (p0 >= p1 && p0 >= p2) return 0;
  // Ties go to the lower index: projections 2, 5 and 5 give 1.
  return p1 >= p2 ? 1 : 2;
}
} // namespace

// Filled by position, so the order must match the fields of KtPhysicsConvexSupportGroup.
const KtPhysicsConvexSupportGroup KtCollisionTriangle::kSupport = {
    KtCollisionTriangle::getLocalSupport, KtCollisionTriangle::getWorldSupport,
    KtCollisionTriangle::getMinProjections, KtCollisionTriangle::getSeparations};

KtCollisionTriangle::KtCollisionTriangle() : KtCollisionGeometry(nullptr, kPhysicsGeometryTriangle) {
  for (KtVector4& v : vertices) v = point(0, 0, 0);
}

// Yields an all-zero matrix and returns 0, whatever the float argument is.
int32_t KtCollisionTriangle::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  for (KtVector4& c : out.col) c = {0, 0, 0, 0};
  return 0;
}

int32_t KtCollisionTriangle::testSegment(const KtVector4& origin, const KtVector4& delta, float& outT) const {
  float u;
  float v;
  return KtPhysics::intersectSegmentTriangle(origin, delta, vertices[0], vertices[1], vertices[2], outT, u, v) ? 1 : 0;
}

void KtCollisionTriangle::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  const KtCollisionTriangle& t = asTriangle(g);
  out = t.vertices[farthest(t.vertices, d)];
}

// d is a world direction here, so the vertices are carried through m first and compared in world
// space, which needs no inverse of m.
void KtCollisionTriangle::getWorldSupport(const KtCollisionGeometry* g, const KtVector4& d, const KtMatrix4& m,
                                          KtVector4& out) {
  const KtCollisionTriangle& t = asTriangle(g);
  const KtVector4 world[3] = {transform(m, t.vertices[0]), transform(m, t.vertices[1]), transform(m, t.vertices[2])};
  out = world[farthest(world, d)];
}

void KtCollisionTriangle::getMinProjections(const KtCollisionGeometry* g, const KtVector4* dirs, int32_t n,
                                            float* out) {
  const KtCollisionTriangle& t = asTriangle(g);
  for (int32_t i = 0; i < n; ++i)
    out[i] = std::fmin(dot3(t.vertices[0], dirs[i]), std::fmin(dot3(t.vertices[1], dirs[i]), dot3(t.vertices[2], dirs[i])));
}

// values is read and overwritten: a support projection of 3 against an incoming 5 leaves -2.
// minimum gets the smallest result and the return value its index, the first one on a tie. With n
// of 0 these are FLT_MAX and -1.
int32_t KtCollisionTriangle::getSeparations(const KtCollisionGeometry* g, float* values, const KtVector4* dirs,
                                            int32_t n, float& minimum, const KtMatrix4& m) {
  minimum = FLT_MAX;
  int32_t index = -1;
  for (int32_t i = 0; i < n; ++i) {
    KtVector4 s;
    getWorldSupport(g, dirs[i], m, s);
    values[i] = dot3(s, dirs[i]) - values[i];
    if (values[i] < minimum) {
      minimum = values[i];
      index = i;
    }
  }
  return index;
}

int32_t KtCollisionTriangle::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& d, KtContactFeature& out,
                                               void*) {
  const KtCollisionTriangle& t = asTriangle(g);
  KtVector4 n = cross(sub(t.vertices[1], t.vertices[0]), sub(t.vertices[2], t.vertices[0]));
  const float len = length3(n);
  const float dLen = length3(d);
  if (len > 0.0f) n = scale(n, 1.0f / len);
  // Cosine between the unit normal and d. A zero-length d or a triangle without area gives 0,
  // which keeps the normal unflipped and the face flag clear.
  const float facing = dLen > 0.0f ? dot3(n, d) / dLen : 0.0f;
  if (facing < 0.0f) n = scale(n, -1.0f);
  for (int i = 0; i < 3; ++i) out.points[i] = t.vertices[i];
  out.count = 3;
  out.normal = n;
  out.lineAxis = {0, 0, 0, 1};
  out.lineRadius = 0.0f;
  out.lineLength = 0.0f;
  out.pointRadius = g->shellRadius;
  // Set when d lies within about 8 degrees of the normal's line, on either side, since acos(0.99)
  // is near 8.1 degrees.
  out.faceFlag = len > 0.0f && std::fabs(facing) > 0.99f ? 1 : 0;
  out.sidePlanesReady = 0;
  out.kind = kContactFeaturePoints;
  return 1;
}
