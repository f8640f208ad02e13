// Three-component float vector padded to four lanes for SIMD arithmetic.
#pragma once

// The fourth lane carries no meaning; the maths operations write 0 there.
struct alignas(16) KtVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float pad = 0.0f;

  // Angle in radians from a to b on the horizontal plane (y dropped), negative when a.x b.z - a.z b.x
  // is positive; not a number for vertical or zero vectors, so callers pass horizontal chords.
  static float signedHorizontalAngle(const KtVector3& a, const KtVector3& b);
  // atan2(x, z): 0 along +z, pi/2 along +x.
  static float heading(const KtVector3& v);
  // Within 0.001 in each of x, y and z.
  static bool nearlyEqual(const KtVector3& a, const KtVector3& b);
};
static_assert(sizeof(KtVector3) == 16);
