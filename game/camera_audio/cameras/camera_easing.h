// The in-out easing tables: a caller picks a function by index (0 linear, 1 quadratic, 2 cubic,
// 3 quartic, 4 quintic, 5 sine, 6 exponential, 7 circular) and eases from a to b by t in [0, 1].
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

// a + (b - a) e(t); t is not clamped (callers clamp where they need to).
using CameraEasingFunction = float (*)(const float* a, const float* b, float t);
// out = a + (b - a) e(t) on x, y and z; out.w = 0.
using Vec3EasingFunction = void (*)(KtVector4* out, const KtVector4* a, const KtVector4* b, float t);

constexpr uint32_t kEasingCount = 8;
extern const CameraEasingFunction CameraEasing[kEasingCount];
extern const Vec3EasingFunction Vec3Easing[kEasingCount];
