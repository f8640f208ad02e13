// Rotation quaternion (x, y, z, w), w the real part.
#pragma once

struct alignas(16) KtQuaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // out = spherical interpolation from a (t = 0) to b (t = 1), taking the shorter arc; not
  // normalised. Reads a and b before writing, so out may alias either.
  static void slerp(KtQuaternion& out, float t, const KtQuaternion& a, const KtQuaternion& b);
};
static_assert(sizeof(KtQuaternion) == 16);
