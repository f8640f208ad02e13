// The kart handling's numeric building blocks: class-blended tuning curves, and the turns
// between rotation matrices, quaternions and Euler angles that the ground probe and the ground
// step use. Matrices hold the right, up and forward axes in col[0..2] ("rows": vectors
// multiply as rows) and the position in col[3]. Pure functions, no allocation.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_xy_curve.h"
#include "base/math/kt_vector4.h"
#include "kart/kart_parameter_table.h"

using GameValueXYCurveData = KtXYCurveData;

namespace HandlingMath {

// The x/y curve at x; out is left as it was for an empty curve.
void evaluateXYCurve(const GameValueXYCurveData& curve, float x, float& out);
// A tuning curve (Curve or XYCurve value) at x clamped to [0, 1], blended between the kart
// classes where the key has a class-1 value; an absent or empty curve reads 0.
float sampleCurve(const KartClassParameters& params, KartParam::Slot slot, float x);

// The rotation of the first three rows as (x, y, z, w); the largest component is computed
// from the diagonal so no branch divides by a small number.
KtVector4 matrixToQuaternion(const KtMatrix4& m);
// out1, out2, out3: pitch, yaw, roll of the ground probe; the pole branch past t = +-0.49999988.
void quaternionToEuler(const KtVector4& q, float& out1, float& out2, float& out3);
void matrixToEuler(const KtMatrix4& m, float& out1, float& out2, float& out3);
// Forward kept, right axis perpendicular to the up hint (roll from the hint); the fallback
// replaces the forward when it is parallel to the hint. Position row untouched (0, 0, 0, 1).
KtMatrix4 makeBasis(const KtVector4& forward, const KtVector4& fallback, const KtVector4& upHint);
// Up row the normal (the fallback when the normal is parallel to right), right kept as far as it
// can be; the right and forward rows are not renormalised.
KtMatrix4 alignBasis(const KtVector4& normal, const KtVector4& fallback, const KtVector4& right);
// alignBasis through an unnormalised quaternion and back, with the position as row 3.
KtMatrix4 alignToNormal(const KtVector4& normal, const KtVector4& fallback, const KtVector4& right,
                        const KtVector4& position);
// The rotation vector (angle times unit axis) turning orientation a into b along the shortest
// way; turns of about 0.02 rad or less count as none.
KtVector4 rotationDelta(const KtMatrix4& a, const KtMatrix4& b);
// The standard rotation rows of q (row-vector convention), q taken as it is.
void quaternionToRows(const KtVector4& q, KtMatrix4& out);
// Hamilton product a * b.
KtVector4 quaternionMultiply(const KtVector4& a, const KtVector4& b);
// The body's rows applied to a kart-frame vector, and the inverse rows (cofactors over the
// determinant) that take world vectors into that frame.
KtVector4 applyRows(const KtMatrix4& rows, const KtVector4& v);
KtMatrix4 invertRows(const KtMatrix4& rows);
// The turn of each rate tuned per 1/60 s over dt: 1 - (1 - rate)^(60 dt).
float frameRate(float rate, float dt);

} // namespace HandlingMath
