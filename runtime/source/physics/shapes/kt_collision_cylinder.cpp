// The cylinder: supports, bounds, rays, mass, vertices and the contact feature.
#include "physics/shapes/kt_collision_cylinder.h"

#include "base/math/kt_math.h"
#include "physics/shapes/kt_heptagon_mesh.h"
#include "physics/shapes/kt_local_support_shape.h"
#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

using namespace KtPhysicsMath;

namespace {
using CylinderShape = KtLocalSupportShape<KtCollisionCylinder::getLocalSupport>;

// No type test is made; the caller must pass a cylinder.
const KtCollisionCylinder& asCylinder(const KtCollisionGeometry* g) {
  return *static_cast<const KtCollisionCylinder*>(g);
}
} // namespace

KtCollisionCylinder::KtCollisionCylinder(const KtCollisionGeometryDesc* desc, float cylinderRadius,
                                         float cylinderHalfHeight)
    : KtCollisionGeometry(desc, kPhysicsGeometryCylinder), radius(cylinderRadius), halfHeight(cylinderHalfHeight) {
  // Only the radius decides, unlike the cone, where the height counts too. Otherwise the flag is
  // left as the base constructor set it.
  if (radius < 0.1f) setFlag(KtCollisionGeometryFlags::small, true);
}

uint32_t KtCollisionCylinder::getStorageSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionCylinder)), alignment);
}

float KtCollisionCylinder::computeMass(float density) const {
  const float r = radius + shellRadius;
  return density * KtMath::kPi * r * r * 2.0f * (halfHeight + shellRadius);
}

int32_t KtCollisionCylinder::computeInertia(float mass, KtMatrix4& out) const {
  const float r = radius + shellRadius;
  const float l = 2.0f * (halfHeight + shellRadius);
  // Solid cylinder about its centre. Mass 12, radius 1 and length 2 give 12 * (1/4 + 4/12) = 7
  // across the axis and 6 along it.
  const float side = mass * (r * r / 4.0f + l * l / 12.0f);
  out = KtMatrix4();  // identity outside the 3x3 block, as every shape answers
  out.col[0] = direction(side, 0, 0);
  out.col[1] = direction(0, mass * r * r / 2.0f, 0);
  out.col[2] = direction(0, 0, side);
  return 0;
}

// The line is already local, so the cylinder stands at the origin on the unit axes. A hit fills
// two floats in out.
int32_t KtCollisionCylinder::clipLine(const KtVector4& origin, const KtVector4& dir, float* out, int32_t) const {
  const KtPhysicsAxes axes = {{direction(1, 0, 0), direction(0, 1, 0), direction(0, 0, 1)}};
  KtPhysicsClip clip;
  if (KtPhysics::clipSegmentCylinder(origin, dir, point(0, 0, 0), axes, halfHeight, radius, clip) == 0) return 0;
  out[0] = clip.tEnter;
  out[1] = clip.tExit;
  return 2;
}

// Corners include the shell radius, so the drawn prism matches the size used for mass.
int32_t KtCollisionCylinder::writeVertices(KtVector4* out, float s) const {
  return KtHeptagonMesh::prism(out, radius + shellRadius, halfHeight + shellRadius, s);
}

void KtCollisionCylinder::buildDebugMesh(KtVector4* vertices, uint32_t* indices, int32_t* vertexCount,
                                         int32_t* triangleCount, float s, bool) const {
  const int32_t n = writeVertices(vertices, s);
  const int32_t t = KtHeptagonMesh::prismTriangles(indices);
  if (vertexCount != nullptr) *vertexCount = n;
  if (triangleCount != nullptr) *triangleCount = t;
}

// Cap and rim point are chosen independently: the sign of y picks the cap, with zero going to the
// top, and the horizontal part picks the rim. With radius 2 and half height 3, direction (3, -1,
// 4) has horizontal length 5 and gives (1.2, -3, 1.6).
void KtCollisionCylinder::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  const KtCollisionCylinder& c = asCylinder(g);
  const float s = std::sqrt(d.x * d.x + d.z * d.z);
  const float y = d.y >= 0.0f ? c.halfHeight : -c.halfHeight;
  // A direction along the axis has nothing to divide by, so the cap centre is returned.
  out = s > 1e-6f ? point(c.radius * d.x / s, y, c.radius * d.z / s) : point(0.0f, y, 0.0f);
}

void KtCollisionCylinder::getMarginSupport(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d,
                                           const KtMatrix4& t) {
  CylinderShape::margin(g, out, d, t);
}

void KtCollisionCylinder::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* t, KtCollisionBounds& out) {
  const KtCollisionCylinder& c = asCylinder(g);
  CylinderShape::uprightBounds(g, t, c.radius, -c.halfHeight, c.halfHeight, out);
}

int32_t KtCollisionCylinder::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                     KtVector4& outNormal, float& outFraction, float& outDepth,
                                     const KtPhysicsMaterial** outMaterial) {
  const KtCollisionCylinder& c = asCylinder(g);
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  const KtMatrix4& m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4::kIdentity;
  const KtPhysicsAxes axes = {{m.col[0], m.col[1], m.col[2]}};
  KtVector4 delta = sub(to, from);
  delta.w = 0.0f;
  KtPhysicsClip clip;
  if (KtPhysics::clipSegmentCylinder(from, delta, m.col[3], axes, c.halfHeight, c.radius, clip) == 0) return 0;
  outFraction = clip.tEnter;
  // Entered from outside: the depth stays zero and the normal comes from the surface crossed.
  // Otherwise the start is inside and the nearest surface is worked out below.
  if (clip.tEnter > 0.0f) {
    if (clip.enterFeature == kPhysicsClipBottom) {
      outNormal = scale(m.col[1], -1.0f);
    } else if (clip.enterFeature == kPhysicsClipTop) {
      outNormal = m.col[1];
    } else if (clip.enterFeature == kPhysicsClipLateral) {
      const KtVector4 hit = add(from, scale(delta, clip.tEnter));
      KtVector4 r = sub(hit, m.col[3]);
      // Taking out the part along the axis leaves the direction straight out from the axis to the
      // hit.
      r = sub(r, scale(m.col[1], dot3(r, m.col[1])));
      const float l = length3(r);
      outNormal = l > 0.0f ? scale(r, 1.0f / l) : direction(0, 1, 0);
    } else {
      outNormal = direction(0, 1, 0);
    }
    outNormal.w = 0.0f;
    return 1;
  }
  // The start lies inside: the nearer of the cap and the side.
  const KtVector4 p = toLocalPoint(m, from);
  const float rho = std::sqrt(p.x * p.x + p.z * p.z);
  // Clamped because rounding can put a start on the surface slightly outside the radius.
  const float sideGap = std::fmax(0.0f, c.radius - rho);
  // Only the cap on the start's own side of the middle can be the nearer one. With radius 1 and
  // half height 2, a start at (0.2, 1.7, 0) has 0.3 to the top and 0.8 to the side, so the top
  // wins with depth 0.3.
  const float capGap = std::fabs((p.y >= 0.0f ? c.halfHeight : -c.halfHeight) - p.y);
  if (capGap < sideGap) {
    outNormal = p.y >= 0.0f ? m.col[1] : scale(m.col[1], -1.0f);
    outDepth = capGap;
  } else {
    // On the axis all side directions are equally near, so local x is taken.
    const KtVector4 local = rho < 1e-6f ? direction(1, 0, 0) : direction(p.x / rho, 0, p.z / rho);
    outNormal = transform(m, local);
    outDepth = sideGap;
  }
  outNormal.w = 0.0f;
  return 1;
}

// Answers in world space with one of three shapes, by the angle between the direction and the
// axis: a cap disc within about 45 degrees of the axis, a thick line within about 2.5 degrees of
// square to it, and a two-point edge in between. The direction is expected to have unit length.
int32_t KtCollisionCylinder::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& a, KtContactFeature& out,
                                               void*) {
  const KtCollisionCylinder& cy = asCylinder(g);
  const KtMatrix4& m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4::kIdentity;
  const KtVector4& x = m.col[0];
  const KtVector4& y = m.col[1];
  const KtVector4& p = m.col[3];
  const float c = dot3(a, y);
  out.pointRadius = g->shellRadius;
  out.sidePlanesReady = 0;
  if (std::fabs(c) > 0.707f) {
    out.kind = kContactFeatureDisc;
    out.count = 1;
    // Both caps report the axis itself as normal; the centre point tells which cap is meant.
    out.normal = y;
    out.lineAxis = x;
    out.points[0] = add(p, scale(y, c > 0.0f ? cy.halfHeight : -cy.halfHeight));
    out.lineRadius = cy.radius;
    out.lineLength = 0.0f;
    out.faceFlag = std::fabs(c) > 0.99f ? 1 : 0;
    return 1;
  }
  KtVector4 n = sub(a, scale(y, c));
  n.w = 0.0f;
  const float l = length3(n);
  // A zero direction leaves nothing to normalise and falls back to the local x axis.
  n = l > 0.0f ? scale(n, 1.0f / l) : x;
  // A tilted direction, such as one with c = 0.5, touches along one edge of the side, given by its
  // top and bottom ends.
  if (std::fabs(c) > 0.044f) {
    const KtVector4 q = add(p, scale(n, cy.radius));
    out.kind = kContactFeaturePoints;
    out.count = 2;
    out.normal = {0, 0, 0, 1};
    out.lineAxis = {0, 0, 0, 1};
    out.points[0] = add(q, scale(y, cy.halfHeight));
    out.points[1] = sub(q, scale(y, cy.halfHeight));
    out.lineRadius = 0.0f;
    out.lineLength = 0.0f;
    out.faceFlag = 0;
    return 1;
  }
  out.kind = kContactFeatureLine;
  out.count = 1;
  out.normal = n;
  out.lineAxis = y;
  // The line starts at the bottom end of the axis and runs its full length along y.
  out.points[0] = sub(p, scale(y, cy.halfHeight));
  out.lineRadius = cy.radius + g->shellRadius;
  out.lineLength = 2.0f * cy.halfHeight;
  // The shell is already part of lineRadius here, so the value set at the top is cleared to keep
  // it from counting twice.
  out.pointRadius = 0.0f;
  out.faceFlag = 1;
  return 1;
}
