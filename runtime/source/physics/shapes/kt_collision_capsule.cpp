// Capsule geometry and its entries in the per-type tables.
#include "physics/shapes/kt_collision_capsule.h"

#include "physics/shapes/kt_heptagon_mesh.h"

#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
// Unchecked cast: the geometry has to be a capsule.
const KtCollisionCapsule& asCapsule(const KtCollisionGeometry* g) { return *static_cast<const KtCollisionCapsule*>(g); }

// The end of the two (bottom a, top b) farther along d, plus the offset; a tie takes the top.
KtVector4 endSupport(const KtVector4& a, const KtVector4& b, const KtVector4& d, float rho) {
  // Both ends receive the same offset, so the comparison below is decided by the ends alone.
  const KtVector4 off = radialOffset(d, rho);
  const KtVector4 top = add(b, off);
  const KtVector4 bottom = add(a, off);
  return dot(d, top) >= dot(d, bottom) ? top : bottom;
}

// The capsule lies along its local y axis, with a at the negative end and b at the positive end.
// Column 1 must be unit length for halfLength to hold in world space.
void worldEnds(const KtCollisionGeometry* g, const KtMatrix4& t, KtVector4& a, KtVector4& b) {
  const KtVector4 along = scale(t.col[1], asCapsule(g).halfLength);
  a = sub(t.col[3], along);
  b = add(t.col[3], along);
}
} // namespace

// The volume is split into a sphere, made of the two caps, and a cylinder, both with the shell
// included. computeInertia later divides the mass by the two fractions. A total radius of 1 and a
// half length of 2/3 make the parts equal, so each fraction is 0.5.
KtCollisionCapsule::KtCollisionCapsule(const KtCollisionGeometryDesc* desc, float capsuleRadius,
                                       float capsuleHalfLength)
    : KtCollisionGeometry(desc, kPhysicsGeometryCapsule), radius(capsuleRadius), halfLength(capsuleHalfLength) {
  const float rm = radius + shellRadius;
  const float sphereVolume = 4.1887903f * rm * rm * rm;
  const float cylinderVolume = (2.0f * halfLength) * rm * rm * 3.1415927f;
  volume = sphereVolume + cylinderVolume;
  // A capsule of zero volume gets fractions of 0 instead of a NaN from 0 / 0, and so contributes
  // no inertia.
  sphereFraction = volume > 0.0f ? sphereVolume / volume : 0.0f;
  cylinderFraction = volume > 0.0f ? cylinderVolume / volume : 0.0f;
  // Both conditions are needed: a thin capsule with a half length of 2 or more is not small.
  setFlag(KtCollisionGeometryFlags::small, radius < 0.1f && halfLength < 2.0f);
}

uint32_t KtCollisionCapsule::getStorageSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionCapsule)), alignment);
}

int32_t KtCollisionCapsule::computeInertia(float mass, KtMatrix4& out) const {
  const float r = radius + shellRadius;
  const float h = 2.0f * halfLength;
  const float ms = mass * sphereFraction;
  const float mc = mass * cylinderFraction;
  // The cylinder term is the usual one for a solid cylinder; the rest is for the two half spheres
  // moved out to the ends, h being the full distance between them. With h 0 this shrinks to 0.4 *
  // mass * r * r, the value for a sphere.
  const float side = mc * (r * r / 4.0f + h * h * 0.083333336f) + ms * (0.4f * r * r + 0.375f * r * h + 0.25f * h * h);
  out = KtMatrix4();
  out.col[0].x = side;
  // Moving the caps along the axis does not change the spin about it, so h affects this entry only
  // through the mass fractions.
  out.col[1].y = 0.4f * ms * r * r + 0.5f * mc * r * r;
  out.col[2].z = side;
  return 0;
}

// Works in the capsule's own space, hence the zero centre and identity axes, and leaves out the
// shell. The helper's success value 1 is turned into the number of parameters written, 2; on a
// miss nothing is written.
int32_t KtCollisionCapsule::clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                                     int32_t) const {
  const KtPhysicsAxes identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  KtPhysicsClip clip;
  if (KtPhysics::clipLineCapsule(origin, direction, point(0, 0, 0), identity, halfLength, radius, clip) != 1) return 0;
  outParameters[0] = clip.tEnter;
  outParameters[1] = clip.tExit;
  return 2;
}

int32_t KtCollisionCapsule::writeVertices(KtVector4* out, float s) const {
  return KtHeptagonMesh::prism(out, radius + shellRadius, halfLength + shellRadius, s);
}

void KtCollisionCapsule::buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                                        int32_t* outTriangleCount, float s, bool) const {
  *outVertexCount = writeVertices(outVertices, s);
  *outTriangleCount = KtHeptagonMesh::prismTriangles(outIndices);
}

// A capsule looks the same however it turns about its axis, so column 1 alone gives the extent.
// With r 0.5, h 1 and an axis of (0.6, 0.8, 0) it is (1.1, 1.3, 0.5).
void KtCollisionCapsule::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform,
                                         KtCollisionBounds& out) {
  const KtCollisionCapsule& c = asCapsule(g);
  const float r = c.radius + g->shellRadius;
  const float h = c.halfLength;
  if (transform == nullptr) {
    out.max = {r, r + h, r, 1.0f};
    out.min = {-r, -(r + h), -r, -1.0f};
    return;
  }
  const KtVector4& y = transform->col[1];
  const KtVector4 e = {r + std::fabs(h * y.x), r + std::fabs(h * y.y), r + std::fabs(h * y.z), 0.0f};
  out.min = sub(transform->col[3], e);
  out.max = add(transform->col[3], e);
}

// Uses the radius without the shell. The material and a zero depth are set before the test and so
// are written on a miss too.
int32_t KtCollisionCapsule::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                    KtVector4& outNormal, float& outFraction, float& outDepth,
                                    const KtPhysicsMaterial** outMaterial) {
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  if (g->transformRef == nullptr) return 0;
  const KtCollisionCapsule& c = asCapsule(g);
  const KtMatrix4& m = *g->transformRef;
  const KtPhysicsAxes axes = {{m.col[0], m.col[1], m.col[2]}};
  const KtVector4 dir = sub(to, from);
  KtPhysicsClip clip;
  if (KtPhysics::clipSegmentCapsule(from, dir, m.col[3], axes, c.halfLength, c.radius, clip) != 1) return 0;
  outFraction = clip.tEnter;
  const KtVector4 hit = add(from, scale(dir, outFraction));
  KtVector4 a;
  KtVector4 b;
  worldEnds(g, m, a, b);
  KtVector4 nearest;
  // The normal runs from the nearest point of the middle segment to the hit, which serves the
  // cylinder wall and the round caps without telling them apart.
  const float d2 = KtPhysics::closestPointOnSegment(hit, nearest, a, b);
  // Within about 0.001 of the segment there is no reliable direction to normalise, so world x is
  // used and the full radius is the depth.
  if (d2 < 1e-6f) {
    outNormal = direction(1, 0, 0);
    outDepth = c.radius;
    return 1;
  }
  const float len = std::sqrt(d2);
  outNormal = scale(sub(hit, nearest), 1.0f / len);
  // A fraction of exactly zero is taken as a start inside: radius 0.5 and a distance of 0.2 give a
  // depth of 0.3. The clamp absorbs rounding when the start is on the surface.
  if (outFraction == 0.0f) outDepth = std::fmax(c.radius - len, 0.0f);
  return 1;
}

void KtCollisionCapsule::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  const KtCollisionCapsule& c = asCapsule(g);
  out = endSupport(point(0, -c.halfLength, 0), point(0, c.halfLength, 0), d, c.radius);
}

void KtCollisionCapsule::getWorldSupport(const KtCollisionGeometry* g, const KtVector4& d, const KtMatrix4& t,
                                         KtVector4& out) {
  KtVector4 a;
  KtVector4 b;
  worldEnds(g, t, a, b);
  out = endSupport(a, b, d, asCapsule(g).radius);
}

// The directions are in the capsule's own space and must be unit length, because the radius is
// subtracted unscaled. Half length 1 and radius 0.5 along (0, 1, 0) give -1.5.
void KtCollisionCapsule::getMinProjections(const KtCollisionGeometry* g, const KtVector4* dirs, int32_t n,
                                           float* out) {
  const KtCollisionCapsule& c = asCapsule(g);
  for (int32_t i = 0; i < n; ++i)
    out[i] = std::fmin(dot(dirs[i], point(0, c.halfLength, 0)), dot(dirs[i], point(0, -c.halfLength, 0))) - c.radius;
}

int32_t KtCollisionCapsule::getSeparations(const KtCollisionGeometry* g, float* values, const KtVector4* dirs,
                                           int32_t n, float& minimum, const KtMatrix4& t) {
  KtVector4 a;
  KtVector4 b;
  worldEnds(g, t, a, b);
  minimum = FLT_MAX;
  int32_t index = -1;
  for (int32_t i = 0; i < n; ++i) {
    // The farther end plus the radius is the highest projection, from which the incoming value is
    // taken. Ends at x 0 and 2 with radius 0.5, along x against 3, give -0.5. This too needs unit
    // directions.
    const float s = std::fmax(dot(a, dirs[i]), dot(b, dirs[i])) + asCapsule(g).radius - values[i];
    values[i] = s;
    if (s < minimum) {
      minimum = s;
      index = i;
    }
  }
  return index;
}

void KtCollisionCapsule::getMarginSupport(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d,
                                          const KtMatrix4& t) {
  KtVector4 a;
  KtVector4 b;
  worldEnds(g, t, a, b);
  out = endSupport(a, b, d, asCapsule(g).radius + g->shellRadius);
}

// Gives a line feature when d is nearly square to the axis and two end points otherwise. The
// cut-off compares a raw dot product, so d should be unit length; 0.044 is then about 2.5 degrees
// from square. transformRef must be set.
int32_t KtCollisionCapsule::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& d, KtContactFeature& out,
                                              void*) {
  const KtCollisionCapsule& c = asCapsule(g);
  const KtMatrix4& m = *g->transformRef;
  const KtVector4& axis = m.col[1];
  KtVector4 a;
  KtVector4 b;
  worldEnds(g, m, a, b);
  const float r = c.radius + g->shellRadius;
  const float along = dot(axis, d);
  out.sidePlanesReady = 0;
  if (std::fabs(along) > 0.044f) {
    out.kind = kContactFeaturePoints;
    out.points[0] = b;
    out.points[1] = a;
    out.count = 2;
    // The full radius, shell included, goes with the points here and with the line in the other
    // case; the unused one is zeroed.
    out.pointRadius = r;
    out.normal = {0, 0, 0, 0};
    out.lineAxis = {0, 0, 0, 0};
    out.lineRadius = 0.0f;
    out.lineLength = 0.0f;
    out.faceFlag = 0;
    return 1;
  }
  // Removing the part along the axis leaves the sideways direction. For a unit d at least 0.999 of
  // its length remains after the test above, so the division is well away from zero.
  KtVector4 n = sub(d, scale(axis, along));
  n = scale(n, 1.0f / std::sqrt(dot3(n, n)));
  n.w = 0.0f;
  out.kind = kContactFeatureLine;
  out.normal = n;
  out.lineAxis = axis;
  // The line starts at the bottom end and runs lineLength along lineAxis, which brings it exactly
  // to b.
  out.points[0] = a;
  out.count = 1;
  out.lineLength = 2.0f * c.halfLength;
  out.lineRadius = r;
  out.pointRadius = 0.0f;
  out.faceFlag = 1;
  return 1;
}
