// Test helpers of the collision code: free-standing shapes that follow a matrix of their own,
// and matrices built from a position and a rotation.
#pragma once

#include "base/math/kt_matrix4.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_sphere.h"

#include <cmath>
#include <memory>

// A rotation by angle about the unit axis (x, y, z), moved to (px, py, pz).
inline KtMatrix4 ktPose(float px, float py, float pz, float ax = 0.0f, float ay = 1.0f, float az = 0.0f,
                        float angle = 0.0f) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1.0f - c;
  KtMatrix4 m;
  m.col[0] = {t * ax * ax + c, t * ax * ay + s * az, t * ax * az - s * ay, 0.0f};
  m.col[1] = {t * ax * ay - s * az, t * ay * ay + c, t * ay * az + s * ax, 0.0f};
  m.col[2] = {t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c, 0.0f};
  m.col[3] = {px, py, pz, 1.0f};
  return m;
}

// A shape of type T at its own matrix; shell radius as given.
template <typename T> struct KtPosed {
  template <typename... Args> KtPosed(const KtMatrix4& pose, float shell, Args... args) : matrix(pose) {
    shape = std::make_unique<T>(nullptr, args...);
    shape->shellRadius = shell;
    place(pose);
  }
  void place(const KtMatrix4& pose) {
    matrix = pose;
    shape->worldTransform = pose;
    KtCollisionGeometry::bindOwnerTransform(shape.get(), &matrix);
  }
  T* operator->() { return shape.get(); }
  T* get() { return shape.get(); }

  KtMatrix4 matrix;
  std::unique_ptr<T> shape;
};

using KtTestBox = KtPosed<KtCollisionBox>;
using KtTestSphere = KtPosed<KtCollisionSphere>;
using KtTestCapsule = KtPosed<KtCollisionCapsule>;
