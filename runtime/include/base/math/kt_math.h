// Shared vector constants and the small geometric tests the game's steering and line code use.
#pragma once

#include "base/math/kt_vector3.h"

#include <cfloat>

namespace KtMath {
inline constexpr KtVector3 kUnitX{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr KtVector3 kUnitY{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr KtVector3 kUnitZ{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr KtVector3 kZero{0.0f, 0.0f, 0.0f, 0.0f};
// A position that was never set.
inline constexpr KtVector3 kUnset{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kRadiansPerDegree = kPi / 180.0f;

// v limited to [0, 1]; a NaN stays NaN.
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// x limited to [lo, hi]; a NaN stays NaN.
inline float clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// 1 for x >= 0 (-0 included), else -1.
float sign(float x);
// Target within range of apex and inside the cone of full opening angle (radians) around the unit
// direction; an angle of pi takes the whole forward half-space.
bool inViewCone(const KtVector3& apex, const KtVector3& direction, const KtVector3& target, float range, float angle);
// Times at which spheres A and B, moving at constant velocities, are radius apart: t1 <= t2 and true,
// both 0 when already closer; false (both 1e38) when they never meet. Past times come back as they are.
bool sphereSweepTimes(const KtVector3& positionA, const KtVector3& positionB, const KtVector3& velocityA,
                      const KtVector3& velocityB, float radius, float& t1, float& t2);
} // namespace KtMath
