// Sphere geometry.
#include "physics/shapes/kt_collision_sphere.h"

#include "physics/kt_physics.h"

KtCollisionSphere::KtCollisionSphere(const KtCollisionGeometryDesc* desc, float sphereRadius)
    : KtCollisionGeometry(desc, kPhysicsGeometrySphere), radius(sphereRadius) {
  setFlag(KtCollisionGeometryFlags::small, radius < 0.2f);
}

uint32_t KtCollisionSphere::getSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionSphere)), alignment);
}

void KtCollisionSphere::computeBoundsOf(const KtCollisionGeometry* geometry, const KtMatrix4& transform,
                                        KtCollisionBounds& out) {
  const float r = static_cast<const KtCollisionSphere*>(geometry)->radius + geometry->shellRadius;
  const KtVector4& c = transform.col[3];
  out.min = {c.x - r, c.y - r, c.z - r, 0.0f};
  out.max = {c.x + r, c.y + r, c.z + r, 0.0f};
}

float KtCollisionSphere::computeMass(float density) const {
  return density * (4.0f / 3.0f) * 3.14159265f * radius * radius * radius;
}

int32_t KtCollisionSphere::computeInertia(float mass, KtMatrix4& out) const {
  const float i = 0.4f * mass * radius * radius;
  out = KtMatrix4();
  out.col[0].x = i;
  out.col[1].y = i;
  out.col[2].z = i;
  return 0;
}
