// Tuning curves and rotation conversions of the kart handling.
#include "kart/kart_handling_math.h"

#include "base/math/kt_math.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "ui/utils/utils.h"

#include <cmath>

namespace {

// Evaluates class-blended curves and converts orientations, with functions that keep no state of
// their own. sampleCurve goes through sampleOne once or twice and blends the results. The
// orientation functions chain: alignToNormal sends alignBasis through matrixToQuaternion and
// quaternionToRows, and rotationDelta compares two quaternions taken from matrices. The component
// helpers read col[row], so the array holds rows, and the signs in both conversion directions
// depend on that.
float component(const KtVector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float at(const KtMatrix4& m, int row, int col) { return component(m.col[row], col); }

// One class's curve at c; absent or empty reads 0.
float sampleOne(const GameValue* value, float c) {
  // The x/y form is tried before control points; out starts at 0 because evaluateXYCurve leaves it
  // alone for an empty curve.
  if (const GameValueXYCurveData* xy = GameValueXYCurve::getCurve(value)) {
    float out = 0.0f;
    HandlingMath::evaluateXYCurve(*xy, c, out);
    return out;
  }
  if (const GameValueControlCurve* curve = GameValueCurve::getControlPoints(value)) return GameValueCurve::sample(*curve, c);
  return 0.0f;
}
} // namespace

namespace HandlingMath {

void evaluateXYCurve(const GameValueXYCurveData& curve, float x, float& out) {
  if (curve.count == 0) return;
  out = GameValueXYCurve::evaluate(curve, x);
}

float sampleCurve(const KartClassParameters& params, KartParam::Slot slot, float x) {
  const float c = KtMath::clamp01(x);
  const float first = sampleOne(KartClassParameters::getValue(slot, 0), c);
  // Without a class-1 entry the class-0 value stands unblended. Otherwise the blend is linear:
  // values 2 and 4 with classBlend 0.25 give 2.5.
  if (KartParameterTable::getHandle(slot, 1) == nullptr) return first;
  return first + params.classBlend * (sampleOne(KartClassParameters::getValue(slot, 1), c) - first);
}

KtVector4 matrixToQuaternion(const KtMatrix4& m) {
  const float m00 = at(m, 0, 0), m11 = at(m, 1, 1), m22 = at(m, 2, 2);
  const float trace = m00 + m11 + m22;
  KtVector4 q;
  // A positive trace means w is large enough to divide by. The identity has trace 3, so w = 0.5 *
  // sqrt(4) = 1 and k = 0.25, with x, y and z 0.
  if (trace > 0.0f) {
    q.w = 0.5f * std::sqrt(1.0f + trace);
    const float k = 0.25f / q.w;
    q.x = (at(m, 1, 2) - at(m, 2, 1)) * k;
    q.y = (at(m, 2, 0) - at(m, 0, 2)) * k;
    q.z = (at(m, 0, 1) - at(m, 1, 0)) * k;
  } else if (m00 > m11 && m00 > m22) {
    // A half turn about x has the diagonal (1, -1, -1) and trace -1, so it lands here: x = 0.5 *
    // sqrt(4) = 1 and w = 0.
    q.x = 0.5f * std::sqrt(1.0f + m00 - m11 - m22);
    const float k = 0.25f / q.x;
    q.w = (at(m, 1, 2) - at(m, 2, 1)) * k;
    q.y = (at(m, 0, 1) + at(m, 1, 0)) * k;
    q.z = (at(m, 0, 2) + at(m, 2, 0)) * k;
  } else if (m11 > m22) {
    q.y = 0.5f * std::sqrt(1.0f - m00 + m11 - m22);
    const float k = 0.25f / q.y;
    q.w = (at(m, 2, 0) - at(m, 0, 2)) * k;
    q.x = (at(m, 0, 1) + at(m, 1, 0)) * k;
    q.z = (at(m, 1, 2) + at(m, 2, 1)) * k;
  } else {
    q.z = 0.5f * std::sqrt(1.0f - m00 - m11 + m22);
    const float k = 0.25f / q.z;
    q.w = (at(m, 0, 1) - at(m, 1, 0)) * k;
    q.x = (at(m, 0, 2) + at(m, 2, 0)) * k;
    q.y = (at(m, 1, 2) + at(m, 2, 1)) * k;
  }
  return q;
}

void quaternionToEuler(const KtVector4& q, float& out1, float& out2, float& out3) {
  // For a unit quaternion t stays within +-0.5. At either end both arguments of the out2
  // arctangent vanish, so the pole branches fix out2 at 0 and give the remaining turn to out3.
  const float t = q.x * q.y + q.z * q.w;
  if (t > 0.49999988f) {
    out1 = KtMath::kPi * 0.5f;
    out2 = 0.0f;
    out3 = 2.0f * std::atan2(q.x, q.w);
  } else if (t < -0.49999988f) {
    out1 = -KtMath::kPi * 0.5f;
    out2 = 0.0f;
    out3 = -2.0f * std::atan2(q.x, q.w);
  } else {
    // The two guards above keep 2 * t within +-0.99999976, inside the domain of asin even when q
    // is slightly longer than one.
    out1 = -std::asin(2.0f * t);
    out2 = -std::atan2(2.0f * (q.x * q.w - q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    out3 = std::atan2(2.0f * (q.y * q.w - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
  }
}

void matrixToEuler(const KtMatrix4& m, float& out1, float& out2, float& out3) {
  quaternionToEuler(matrixToQuaternion(m), out1, out2, out3);
}

KtMatrix4 makeBasis(const KtVector4& forward, const KtVector4& fallback, const KtVector4& upHint) {
  KtVector4 f = Utils::normalise(forward);
  const KtVector4 h = Utils::normalise(upHint);
  // h serves only this parallel test. The fallback is not tested in turn, so callers must pass one
  // that is not parallel to the hint.
  if (std::fabs(Utils::dot(f, h)) >= 1.0f) f = Utils::normalise(fallback);
  const KtVector4 r = Utils::normalise(Utils::cross(upHint, f));
  KtMatrix4 out;
  out.col[0] = r;
  // f and r are perpendicular unit vectors here, so their cross product needs no normalising.
  out.col[1] = Utils::cross(f, r);
  out.col[2] = f;
  return out;
}

KtMatrix4 alignBasis(const KtVector4& normal, const KtVector4& fallback, const KtVector4& right) {
  KtVector4 u = Utils::normalise(normal);
  const KtVector4 r = Utils::normalise(right);
  if (std::fabs(Utils::dot(u, r)) >= 1.0f) u = Utils::normalise(fallback);
  // The length of f is the sine of the angle between r and u, and col[0] inherits it. At 60
  // degrees both are about 0.866 long; at 90 degrees they are unit length.
  const KtVector4 f = Utils::cross(r, u);
  KtMatrix4 out;
  out.col[0] = Utils::cross(u, f);
  out.col[1] = u;
  out.col[2] = f;
  return out;
}

void quaternionToRows(const KtVector4& q, KtMatrix4& out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  out.col[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f};
  out.col[1] = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f};
  out.col[2] = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f};
}

KtMatrix4 alignToNormal(const KtVector4& normal, const KtVector4& fallback, const KtVector4& right,
                        const KtVector4& position) {
  KtMatrix4 out;
  // quaternionToRows writes the first three rows only, so the position row has to be filled in
  // separately.
  quaternionToRows(matrixToQuaternion(alignBasis(normal, fallback, right)), out);
  out.col[3] = {position.x, position.y, position.z, 1.0f};
  return out;
}

KtVector4 quaternionMultiply(const KtVector4& a, const KtVector4& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

KtVector4 rotationDelta(const KtMatrix4& a, const KtMatrix4& b) {
  auto unit = [](KtVector4 q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const float k = n > 0.0f ? 1.0f / n : 0.0f;
    return KtVector4{q.x * k, q.y * k, q.z * k, q.w * k};
  };
  const KtVector4 qa = unit(matrixToQuaternion(a));
  const KtVector4 qb = unit(matrixToQuaternion(b));
  // Multiplying by the conjugate of qa undoes a before b is applied, which leaves the turn from a
  // to b.
  const KtVector4 q = quaternionMultiply(qb, KtVector4{-qa.x, -qa.y, -qa.z, qa.w});
  // Rounding can push |w| just past 1, where acos would return NaN, hence the cap.
  const float w = std::fabs(q.w) < 1.0f ? std::fabs(q.w) : 1.0f;
  const float angle = 2.0f * std::acos(w);
  KtVector4 v{q.x, q.y, q.z, 0.0f};
  // q and -q are the same rotation. Flipping the vector part to match the |w| used for the angle
  // keeps the turn at or below pi.
  if (q.w < 0.0f) v = Utils::scale(v, -1.0f);
  const float square = Utils::dot(v, v);
  // The negated comparison also catches a NaN length. A quarter turn about y passes with v.y about
  // 0.707 and angle 1.571, giving (0, 1.571, 0).
  if (!(square > 0.0001f)) return KtVector4{};
  return Utils::scale(v, angle / std::sqrt(square));
}

KtVector4 applyRows(const KtMatrix4& rows, const KtVector4& v) {
  return Utils::add(Utils::add(Utils::scale(rows.col[0], v.x), Utils::scale(rows.col[1], v.y)), Utils::scale(rows.col[2], v.z));
}

KtMatrix4 invertRows(const KtMatrix4& rows) {
  const KtVector4& a = rows.col[0];
  const KtVector4& b = rows.col[1];
  const KtVector4& c = rows.col[2];
  // Columns of the inverse are the cross products of the rows over the determinant.
  const KtVector4 bc = Utils::cross(b, c);
  const KtVector4 ca = Utils::cross(c, a);
  const KtVector4 ab = Utils::cross(a, b);
  const float det = Utils::dot(a, bc);
  // Rows (2,0,0), (0,4,0), (0,0,5) have determinant 40 and bc.x = 20, so the first entry is 0.5. A
  // determinant of zero makes k 0 instead of dividing by it.
  const float k = det != 0.0f && std::isfinite(det) ? 1.0f / det : 0.0f;
  KtMatrix4 out;
  out.col[0] = {bc.x * k, ca.x * k, ab.x * k, 0.0f};
  out.col[1] = {bc.y * k, ca.y * k, ab.y * k, 0.0f};
  out.col[2] = {bc.z * k, ca.z * k, ab.z * k, 0.0f};
  return out;
}

// A rate of 0.1 over 1/30 s gives 1 - 0.9^2 = 0.19, the same as two steps of 1/60 s; a dt of 0
// gives 0.
float frameRate(float rate, float dt) { return 1.0f - std::pow(1.0f - KtMath::clamp01(rate), 60.0f * dt); }

} // namespace HandlingMath
