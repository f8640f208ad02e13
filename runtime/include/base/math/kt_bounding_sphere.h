// Bounding sphere stored as one four-lane vector: centre in lanes 0-2, radius in lane 3.
#pragma once

#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

struct KtBoundingBox;
struct KtMatrix4;

struct alignas(16) KtBoundingSphere {
  KtVector4 sphere;  // x, y, z centre; w radius

  KtBoundingSphere() = default;

  void set(const KtVector3& centre, float radius);
  // Centre at the box middle, radius reaching its corner; min and max may be exchanged.
  void setFromBox(const KtBoundingBox& box);
  // Moves the centre by m (no division by w) and grows the radius by m's largest column scale.
  void transform(const KtMatrix4& m);

  KtVector3 centre() const { return {sphere.x, sphere.y, sphere.z, 0.0f}; }
  float radius() const { return sphere.w; }
};
