// Points and directions of the steering code: spline samples (three floats) as four-float
// vectors, w 1 for a point and 0 for a direction.
#pragma once

#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

namespace SteeringVectors {
inline KtVector4 point3(const KtVector3& v) { return KtVector4{v.x, v.y, v.z, 1.0f}; }
inline KtVector4 direction3(const KtVector3& v) { return KtVector4{v.x, v.y, v.z, 0.0f}; }
inline KtVector4 asPoint(const KtVector4& v) { return KtVector4{v.x, v.y, v.z, 1.0f}; }
} // namespace SteeringVectors
