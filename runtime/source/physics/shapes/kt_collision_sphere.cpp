// Sphere geometry and its entries in the per-type tables.
#include "physics/shapes/kt_collision_sphere.h"

#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
// Unchecked cast: the static functions below must be given a sphere.
float radiusOf(const KtCollisionGeometry* g) { return static_cast<const KtCollisionSphere*>(g)->radius; }

} // namespace

KtCollisionSphere::KtCollisionSphere(const KtCollisionGeometryDesc* desc, float sphereRadius)
    : KtCollisionGeometry(desc, kPhysicsGeometrySphere), radius(sphereRadius) {
  // The core radius alone decides, without the shell; exactly 0.2 is no longer small.
  setFlag(KtCollisionGeometryFlags::small, radius < 0.2f);
}

uint32_t KtCollisionSphere::getSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionSphere)), alignment);
}

// 4.1887903 is four thirds of pi. The shell counts as solid: radius 0.9, shell 0.1 and density 2
// give about 8.38.
float KtCollisionSphere::computeMass(float density) const {
  const float r = radius + shellRadius;
  return density * 4.1887903f * r * r * r;
}

// Solid sphere, two fifths of mass times radius squared, again with the shell. Mass 10 and a full
// radius of 1 give 4 on the three axes.
int32_t KtCollisionSphere::computeInertia(float mass, KtMatrix4& out) const {
  const float r = radius + shellRadius;
  const float i = 0.4f * mass * r * r;
  out = KtMatrix4();
  out.col[0].x = i;
  out.col[1].y = i;
  out.col[2].z = i;
  return 0;
}

// Works in the sphere's own frame, centred at the origin, and on the core radius without the
// shell. The array needs room for two values, since the last argument is not consulted.
int32_t KtCollisionSphere::clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                                    int32_t) const {
  float tEnter;
  float tExit;
  if (KtPhysics::intersectRaySphere(origin, direction, point(0, 0, 0), radius, tEnter, tExit, 1) == 0) return 0;
  outParameters[0] = tEnter;
  outParameters[1] = tExit;
  return 2;
}

// A turn does not change a sphere, so only the translation is used. Radius 1 with shell 0.1 at x =
// 5 spans 3.9 to 6.1.
void KtCollisionSphere::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform,
                                        KtCollisionBounds& out) {
  const float r = radiusOf(g) + g->shellRadius;
  const KtVector4 c = transform != nullptr ? transform->col[3] : point(0, 0, 0);
  out.min = {c.x - r, c.y - r, c.z - r, 1.0f};
  out.max = {c.x + r, c.y + r, c.z + r, 1.0f};
}

// Needs a transform to know where the centre is and reports no hit without one. The material is
// set even then.
int32_t KtCollisionSphere::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                   KtVector4& outNormal, float& outFraction, float& outDepth,
                                   const KtPhysicsMaterial** outMaterial) {
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  if (g->transformRef == nullptr) return 0;
  const KtVector4& centre = g->transformRef->col[3];
  const KtVector4 dir = sub(to, from);
  float tEnter;
  float tExit;
  // The direction is left unnormalised, so the entry parameter is directly a fraction of the way
  // from start to end.
  if (KtPhysics::intersectRaySphere(from, dir, centre, radiusOf(g), tEnter, tExit, 1) == 0) return 0;
  outFraction = tEnter;
  const KtVector4 out = sub(add(from, scale(dir, tEnter)), centre);
  const float len = length3(out);
  // At the centre there is no outward direction to normalise, so the x axis stands in and the
  // depth is the full radius.
  if (len < 1e-6f) {
    outNormal = direction(1, 0, 0);
    outDepth = radiusOf(g);
    return 1;
  }
  outNormal = direction(out.x / len, out.y / len, out.z / len);
  // An entry at exactly zero means the ray's start is the hit point, so the depth is how far it
  // lies under the surface: 0.3 from the centre of a unit sphere gives 0.7. The maximum stops
  // rounding from making it negative.
  if (tEnter == 0.0f) outDepth = std::fmax(radiusOf(g) - len, 0.0f);
  return 1;
}

// The core surface point in direction d, with the shell left out; getMarginSupport is the variant
// that adds it.
void KtCollisionSphere::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  out = add(point(0, 0, 0), radialOffset(d, radiusOf(g)));
}

void KtCollisionSphere::getWorldSupport(const KtCollisionGeometry* g, const KtVector4& d, const KtMatrix4& t,
                                        KtVector4& out) {
  out = add(t.col[3], radialOffset(d, radiusOf(g)));
}

// With the centre at the origin, the least projection on a unit direction is minus the radius
// whichever way it points, so the directions are not read.
void KtCollisionSphere::getMinProjections(const KtCollisionGeometry* g, const KtVector4*, int32_t n, float* out) {
  for (int32_t i = 0; i < n; ++i) out[i] = -radiusOf(g);
}

// Works in place: values holds the numbers to subtract on entry and the differences on return. A
// centre projection of 2, radius 1 and an incoming 0.5 give 2.5. Returns the index of the
// smallest, the first one on a tie, or -1 with FLT_MAX when n is 0.
int32_t KtCollisionSphere::getSeparations(const KtCollisionGeometry* g, float* values, const KtVector4* dirs,
                                          int32_t n, float& minimum, const KtMatrix4& t) {
  minimum = FLT_MAX;
  int32_t index = -1;
  for (int32_t i = 0; i < n; ++i) {
    values[i] = dot3(t.col[3], dirs[i]) + radiusOf(g) - values[i];
    if (values[i] < minimum) {
      minimum = values[i];
      index = i;
    }
  }
  return index;
}

// Support point on the outer surface, with the shell added to the core radius.
void KtCollisionSphere::getMarginSupport(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d,
                                         const KtMatrix4& t) {
  out = add(t.col[3], radialOffset(d, radiusOf(g) + g->shellRadius));
}
