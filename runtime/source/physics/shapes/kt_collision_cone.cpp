// The cone: supports, bounds, rays, mass, vertices and the contact feature.
#include "physics/shapes/kt_collision_cone.h"

#include "base/math/kt_math.h"
#include "physics/shapes/kt_heptagon_mesh.h"
#include "physics/shapes/kt_local_support_shape.h"
#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
using ConeShape = KtLocalSupportShape<KtCollisionCone::getLocalSupport>;

// The cast is unchecked, so callers of the static functions below must already have matched the
// geometry type to the cone.
const KtCollisionCone& asCone(const KtCollisionGeometry* g) { return *static_cast<const KtCollisionCone*>(g); }
} // namespace

// Puts the origin at the centre of mass of a solid cone, a quarter of the height above the base.
// Height must be above zero, because the tangent divides by it. With radius 3 and height 4 the
// slant is 5, the apex lies at 3, the base at -1, and sine, cosine and tangent are 0.6, 0.8 and
// 0.75.
KtCollisionCone::KtCollisionCone(const KtCollisionGeometryDesc* desc, float coneRadius, float height)
    : KtCollisionGeometry(desc, kPhysicsGeometryCone), radius(coneRadius), apexHeight(0.75f * height),
      baseHeight(-0.25f * height) {
  const float slant = std::sqrt(radius * radius + height * height);
  sinHalfAngle = radius / slant;
  tanHalfAngle = radius / height;
  cosHalfAngle = height / slant;
  halfAngle = std::acos(cosHalfAngle);
  setFlag(KtCollisionGeometryFlags::small, radius < 0.2f && height < 0.5f);
}

uint32_t KtCollisionCone::getStorageSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionCone)), alignment);
}

// The shell thickens the solid: the radius grows by one shell radius and the height by two, one
// past the apex and one below the base.
float KtCollisionCone::computeMass(float density) const {
  const float r = radius + shellRadius;
  const float h = (apexHeight + shellRadius) - (baseHeight - shellRadius);
  return density * KtMath::kPi * r * r * h / 3.0f;
}

int32_t KtCollisionCone::computeInertia(float mass, KtMatrix4& out) const {
  const float r = radius + shellRadius;
  const float h = (apexHeight + shellRadius) - (baseHeight - shellRadius);
  // Solid cone about its centre of mass: 3/20 r² + 3/80 h² across the axis and 3/10 r² along it.
  // The sizes include the shell, as in computeMass, so mass and inertia describe the same solid.
  const float side = mass * (0.15f * r * r + 0.0375f * h * h);
  out = KtMatrix4();  // identity outside the 3x3 block, as every shape answers
  out.col[0] = direction(side, 0, 0);
  out.col[1] = direction(0, 0.3f * mass * r * r, 0);
  out.col[2] = direction(0, 0, side);
  return 0;
}

float KtCollisionCone::getSmallestExtent() const {
  // The base lies below the origin: its distance, not its signed height, is the extent.
  return std::fmin(radius, std::fmin(apexHeight, -baseHeight));
}

// The line is given in local space, hence the unit axes and zero centre. A hit writes two
// parameters, so out needs room for two floats.
int32_t KtCollisionCone::clipLine(const KtVector4& origin, const KtVector4& dir, float* out, int32_t) const {
  const KtPhysicsAxes axes = {{direction(1, 0, 0), direction(0, 1, 0), direction(0, 0, 1)}};
  KtPhysicsClip clip;
  if (KtPhysics::clipLineCone(origin, dir, point(0, 0, 0), axes, radius, apexHeight, baseHeight, cosHalfAngle, clip) ==
      0)
    return 0;
  out[0] = clip.tEnter;
  out[1] = clip.tExit;
  if (std::fabs(dir.x) + std::fabs(dir.z) <= 1e-6f && std::fabs(dir.y) > 1e-6f && radius > 0.0f) {
    // The clip meets only the base along the axis; a chord also needs where the side is crossed.
    const float away = std::sqrt(origin.x * origin.x + origin.z * origin.z);
    const float side = (apexHeight - away / radius * (apexHeight - baseHeight) - origin.y) / dir.y;
    out[0] = std::fmin(clip.tEnter, side);
    out[1] = std::fmax(clip.tEnter, side);
  }
  return 2;
}

int32_t KtCollisionCone::writeVertices(KtVector4* out, float s) const {
  KtHeptagonMesh::ring(out, radius + shellRadius, baseHeight - shellRadius, s);
  // The apex takes slot 7, right after the seven ring corners; buildDebugMesh relies on that
  // index.
  out[7] = scale(point(0, apexHeight + shellRadius, 0), s);
  return 8;
}

void KtCollisionCone::buildDebugMesh(KtVector4* vertices, uint32_t* indices, int32_t* vertexCount,
                                     int32_t* triangleCount, float s, bool) const {
  const int32_t n = writeVertices(vertices, s);
  // The base cap comes first and returns where the side triangles continue. Five triangles fan a
  // heptagon and seven join its edges to the apex, which gives the 12 reported below.
  uint32_t* at = KtHeptagonMesh::capFan(indices, 0);
  for (uint32_t i = 0; i < 7; ++i) {
    *at++ = i;
    *at++ = (i + 1) % 7;
    *at++ = 7;
  }
  if (vertexCount != nullptr) *vertexCount = n;
  if (triangleCount != nullptr) *triangleCount = 12;
}

void KtCollisionCone::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  const KtCollisionCone& c = asCone(g);
  // The apex wins over the rim once the direction rises above the side's normal. For radius 3 and
  // height 4 the tie is at (0.8, 0.6): the apex gives 3 * 0.6 = 1.8 and the rim 3 * 0.8 - 0.6 =
  // 1.8. A tie, and a zero direction, go to the base.
  if (d.y > std::sqrt(dot(d, d)) * c.sinHalfAngle) {
    out = point(0.0f, c.apexHeight, 0.0f);
    return;
  }
  const float s = std::sqrt(d.x * d.x + d.z * d.z);
  // Straight down there is no horizontal part to normalise, so the base centre stands in for the
  // rim.
  out = s > 1e-6f ? point(c.radius * d.x / s, c.baseHeight, c.radius * d.z / s) : point(0.0f, c.baseHeight, 0.0f);
}

void KtCollisionCone::getMarginSupport(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d,
                                       const KtMatrix4& t) {
  ConeShape::margin(g, out, d, t);
}

void KtCollisionCone::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* t, KtCollisionBounds& out) {
  const KtCollisionCone& c = asCone(g);
  ConeShape::uprightBounds(g, t, c.radius, c.baseHeight, c.apexHeight, out);
}

int32_t KtCollisionCone::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                 KtVector4& outNormal, float& outFraction, float& outDepth,
                                 const KtPhysicsMaterial** outMaterial) {
  const KtCollisionCone& c = asCone(g);
  // Written before the clip, so a miss sets the material too.
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  const KtMatrix4& m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4::kIdentity;
  const KtPhysicsAxes axes = {{m.col[0], m.col[1], m.col[2]}};
  KtVector4 delta = sub(to, from);
  delta.w = 0.0f;
  KtPhysicsClip clip;
  if (KtPhysics::clipSegmentCone(from, delta, m.col[3], axes, c.radius, c.apexHeight, c.baseHeight, c.cosHalfAngle,
                                 clip) == 0)
    return 0;
  outFraction = clip.tEnter;
  auto sideNormal = [&](const KtVector4& at) {
    KtVector4 r = sub(at, m.col[3]);
    r = sub(r, scale(m.col[1], dot3(r, m.col[1])));
    r.w = 0.0f;
    const float l = length3(r);
    const KtVector4 radial = l > 1e-6f ? scale(r, 1.0f / l) : m.col[0];
    // The radial and axial parts are at right angles, and cosine and sine as weights keep the sum
    // at unit length. For radius 3 and height 4 the normal leans 0.8 outwards and 0.6 towards the
    // apex. On the axis, where no radial direction exists, the first matrix column is used.
    return add(scale(radial, c.cosHalfAngle), scale(m.col[1], c.sinHalfAngle));
  };
  // A positive entry parameter means the segment came in from outside, so the normal follows from
  // the feature it crossed and the depth stays zero.
  if (clip.tEnter > 0.0f) {
    if (clip.enterFeature == kPhysicsClipBottom)
      outNormal = scale(m.col[1], -1.0f);
    else if (clip.enterFeature == kPhysicsClipLateral)
      outNormal = sideNormal(add(from, scale(delta, clip.tEnter)));
    else
      outNormal = direction(0, 1, 0);
    outNormal.w = 0.0f;
    return 1;
  }
  // The start lies inside: the nearer of the base disc and the side.
  const KtVector4 p = toLocalPoint(m, from);
  const float baseGap = std::fmax(0.0f, p.y - c.baseHeight);
  const float rho = std::sqrt(p.x * p.x + p.z * p.z);
  // The cone's radius at this height minus the distance from the axis is a horizontal gap; the
  // cosine turns it into the perpendicular one. For radius 3 and height 4 a start at the origin
  // has (3 * 0.75 - 0) * 0.8 = 1.8 to the side but 1 to the base, so the base is chosen.
  const float sideGap = std::fmax(0.0f, ((c.apexHeight - p.y) * c.tanHalfAngle - rho) * c.cosHalfAngle);
  if (baseGap < sideGap) {
    outNormal = scale(m.col[1], -1.0f);
    outDepth = baseGap;
  } else {
    outNormal = sideNormal(from);
    outDepth = sideGap;
  }
  outNormal.w = 0.0f;
  return 1;
}

int32_t KtCollisionCone::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& a, KtContactFeature& out,
                                           void*) {
  const KtCollisionCone& co = asCone(g);
  const KtMatrix4& m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4::kIdentity;
  const KtVector4& x = m.col[0];
  const KtVector4& y = m.col[1];
  const KtVector4& p = m.col[3];
  const float c = dot3(a, y);
  out.pointRadius = g->shellRadius;
  if (std::fabs(c) > 0.707f) {
    // Within about 45 degrees of the apex direction there is no face or edge to offer; pointRadius
    // has been written by then, the other fields have not.
    if (c >= 0.0f) return 0;
    out.sidePlanesReady = 0;
    out.kind = kContactFeatureDisc;
    out.count = 1;
    out.normal = y;
    out.lineAxis = x;
    out.points[0] = add(p, scale(y, co.baseHeight));
    out.lineRadius = co.radius;
    out.lineLength = 0.0f;
    out.faceFlag = std::fabs(c) > 0.99f ? 1 : 0;
    return 1;
  }
  out.sidePlanesReady = 0;
  KtVector4 n = sub(a, scale(y, c));
  n.w = 0.0f;
  const float l = length3(n);
  // A zero direction gets here with nothing left to normalise, so the local x axis picks the side
  // line.
  n = l > 0.0f ? scale(n, 1.0f / l) : x;
  out.kind = kContactFeaturePoints;
  out.count = 2;
  out.normal = {0, 0, 0, 1};
  out.lineAxis = {0, 0, 0, 1};
  // The side contact is the straight line from the rim to the apex, on the side facing the query
  // direction.
  out.points[0] = add(add(p, scale(y, co.baseHeight)), scale(n, co.radius));
  out.points[1] = add(p, scale(y, co.apexHeight));
  out.lineRadius = 0.0f;
  out.lineLength = 0.0f;
  out.faceFlag = 0;
  return 1;
}
