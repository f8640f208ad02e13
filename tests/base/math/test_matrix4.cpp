// Matrix product, inverse, decomposition, Euler rotation and quaternion slerp.
#include "base/math/kt_matrix4.h"
#include "base/core/kt_error.h"
#include "base/math/kt_math.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_transform_trs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the matrix and quaternion code against results built independently: a scalar product, a
// written-out rigid inverse, hand-derived quaternions. The small builders here make inputs in the
// column layout the tests assume, with each column holding four consecutive floats and column 3
// the translation, and the near-comparisons read them back element by element. Many tests also
// pass one object as both input and output, since later steps and callers may do the same. A
// default-constructed KtMatrix4 serves as the identity throughout, so builders set just the
// entries that differ from it.
KtMatrix4 rotationZ(float a, float sx = 1, float sy = 1, float sz = 1, KtVector4 t = {0, 0, 0, 1}) {
  KtMatrix4 m;
  m.col[0] = {std::cos(a) * sx, std::sin(a) * sx, 0, 0};
  m.col[1] = {-std::sin(a) * sy, std::cos(a) * sy, 0, 0};
  m.col[2] = {0, 0, sz, 0};
  m.col[3] = t;
  return m;
}

// Sets three entries of an identity, so the bottom right element stays 1; a test that wants an
// all-zero matrix has to clear that one itself.
KtMatrix4 diag(float a, float b, float c) {
  KtMatrix4 m;
  m.col[0].x = a;
  m.col[1].y = b;
  m.col[2].z = c;
  return m;
}

// Steps from x through the column's consecutive floats, so row 3 is w. Both indices must be 0 to
// 3, as nothing checks them.
float at(const KtMatrix4& m, int row, int col) { return (&m.col[col].x)[row]; }

void expectMatrixNear(const KtMatrix4& a, const KtMatrix4& b, float eps) {
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(at(a, i, j), at(b, i, j), eps) << "row " << i << " col " << j;
}

// Compares lane by lane, so q and -q count as different although they are the same rotation. The
// tests use this to pin down which sign comes back.
void expectQuatNear(const KtQuaternion& q, float x, float y, float z, float w, float eps = 1e-4f) {
  EXPECT_NEAR(q.x, x, eps);
  EXPECT_NEAR(q.y, y, eps);
  EXPECT_NEAR(q.z, z, eps);
  EXPECT_NEAR(q.w, w, eps);
}

// Plain scalar product, row by row, as the reference.
KtMatrix4 refMultiply(const KtMatrix4& a, const KtMatrix4& b) {
  KtMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(a, i, k) * at(b, k, j);
      (&r.col[j].x)[i] = s;
    }
  return r;
}

// Fills all sixteen entries with values from -3 to 3 and adds 5 on the diagonal, giving a matrix
// with no symmetry or zeros to hide a swapped row and column.
KtMatrix4 sample(float seed) {
  KtMatrix4 m;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) (&m.col[j].x)[i] = std::sin(seed + 1.7f * i + 0.3f * j) * 3 + (i == j ? 5 : 0);
  return m;
}
} // namespace

TEST(Matrix4, MultiplyMatchesScalarProductAndAllowsAliasing) {
  KtMatrix4 a = sample(0.1f), b = sample(2.3f);
  KtMatrix4 expect = refMultiply(a, b);
  KtMatrix4 out;
  KtMatrix4::multiply(out, a, b);
  expectMatrixNear(out, expect, 1e-4f);

  KtMatrix4 aliasA = a;
  KtMatrix4::multiply(aliasA, aliasA, b);
  expectMatrixNear(aliasA, expect, 0);
  KtMatrix4 aliasB = b;
  KtMatrix4::multiply(aliasB, a, aliasB);
  expectMatrixNear(aliasB, expect, 0);
  // Here the output is both factors at once. The result must equal a product written to a separate
  // matrix exactly, which fails if a column is stored before its old values have been used.
  KtMatrix4 sq = a, sqExpect;
  KtMatrix4::multiply(sqExpect, a, a);
  KtMatrix4::multiply(sq, sq, sq);
  expectMatrixNear(sq, sqExpect, 0);
}

TEST(Matrix4, TransformVector4UsesAllLanesAndAllowsAliasing) {
  // The quarter turn takes (1, 0, 0) to (0, 1, 0), and w = 2 doubles the translation (1, 2, 3) to
  // (2, 4, 6), so the sum is (2, 5, 6) with w still 2.
  KtMatrix4 m = rotationZ(KtMath::kPi / 2, 1, 1, 1, {1, 2, 3, 1});
  KtVector4 v = {1, 0, 0, 2};
  KtMatrix4::transformVector4(v, m, v);
  EXPECT_NEAR(v.x, 2, 1e-6f);
  EXPECT_NEAR(v.y, 5, 1e-6f);
  EXPECT_NEAR(v.z, 6, 1e-6f);
  EXPECT_NEAR(v.w, 2, 1e-6f);  // not divided by w
}

TEST(Matrix4, InverseTimesMatrixIsIdentity) {
  KtMatrix4 m = rotationZ(KtMath::kPi / 6, 2, 2, 2, {1, 2, 3, 1});
  KtMatrix4 inv, product;
  ASSERT_EQ(KtMatrix4::invert(inv, m), 0);
  KtMatrix4::multiply(product, inv, m);
  expectMatrixNear(product, KtMatrix4{}, 1e-6f);

  // The inverse is on the right this time and on the left above, so both orders of the product are
  // covered.
  KtMatrix4 general = sample(0.7f), generalInv;
  ASSERT_EQ(KtMatrix4::invert(generalInv, general), 0);
  KtMatrix4::multiply(product, general, generalInv);
  expectMatrixNear(product, KtMatrix4{}, 1e-5f);

  KtMatrix4 aliased = general;  // in place gives the same result
  ASSERT_EQ(KtMatrix4::invert(aliased, aliased), 0);
  expectMatrixNear(aliased, generalInv, 0);
}

TEST(Matrix4, InverseOfRigidTransformIsItsTransposedForm) {
  struct Case {
    const char* name;
    KtMatrix4 m;
  };
  const Case cases[] = {{"identity", KtMatrix4{}},
                        {"turn and shift", rotationZ(KtMath::kPi / 5, 1, 1, 1, {4, -2, 7, 1})},
                        {"half turn", rotationZ(KtMath::kPi, 1, 1, 1, {0, 3, 0, 1})}};
  for (const Case& c : cases) {
    // R^T and -R^T t, written out.
    KtMatrix4 expected;
    // The bottom row is not written and keeps the identity's 0, 0, 0, 1, as a rigid inverse needs.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) (&expected.col[j].x)[i] = at(c.m, j, i);
    // Each element is minus the dot product of rotation column i with the translation. For the
    // half turn with t = (0, 3, 0), column 1 is (0, -1, 0), so y becomes -(-3) = 3 and the
    // translation maps to itself.
    for (int i = 0; i < 3; ++i)
      (&expected.col[3].x)[i] = -(at(c.m, 0, i) * c.m.col[3].x + at(c.m, 1, i) * c.m.col[3].y + at(c.m, 2, i) * c.m.col[3].z);
    KtMatrix4 inv;
    ASSERT_EQ(KtMatrix4::invert(inv, c.m), 0) << c.name;
    expectMatrixNear(inv, expected, 1e-5f);
  }
}

TEST(Matrix4, SingularMatrixInvertsToIdentityWithCode22) {
  KtMatrix4 zero = diag(0, 0, 0), flat = diag(1, 0, 1), inv;
  // diag leaves this element at 1. The flat matrix needs no such step, because its second column
  // is all zero and that alone makes it singular.
  zero.col[3].w = 0;
  for (const KtMatrix4* m : {&zero, &flat}) {
    // Starting from something other than the identity proves that the failing call really wrote
    // the identity.
    inv = rotationZ(1.0f);
    // A new scope for each matrix ties the code read below to this call and not to the previous
    // one.
    KtErrorScope scope;
    EXPECT_EQ(KtMatrix4::invert(inv, *m), KtErr::kInvalid);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
    expectMatrixNear(inv, KtMatrix4{}, 0);  // callers place with a finite result
  }
}

TEST(Matrix4, DecomposeExamples) {
  struct Case {
    const char* name;
    KtMatrix4 m;
    KtVector3 t;
    KtQuaternion q;
    KtVector3 s;
  };
  // Quaternions hold the half angle, so the 30 degree case expects the sine and cosine of 15
  // degrees.
  const float s15 = std::sin(KtMath::kPi / 12), c15 = std::cos(KtMath::kPi / 12);
  // A mirrored matrix cannot be a rotation times positive scales, and the sign is expected on z.
  // For diag(-1, 1, 1) that means a half turn about y, diag(-1, 1, -1), times the scale (1, 1,
  // -1). Two negative axes, as in diag(-2, -3, 4), are a plain half turn about z, so every scale
  // stays positive.
  const Case cases[] = {
      {"translation", rotationZ(0, 1, 1, 1, {5, 6, 7, 1}), {5, 6, 7, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}},
      {"rot30 scaled", rotationZ(KtMath::kPi / 6, 2, 3, 4), {}, {0, 0, s15, c15}, {2, 3, 4, 0}},
      {"mirror x", diag(-1, 1, 1), {}, {0, 1, 0, 0}, {1, 1, -1, 0}},
      {"diag -2 -3 4", diag(-2, -3, 4), {}, {0, 0, 1, 0}, {2, 3, 4, 0}},
      {"rot180 z", rotationZ(KtMath::kPi), {}, {0, 0, 1, 0}, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtTransformTRS trs = KtTransformTRS::zero;
    KtMatrix4::decompose(trs, c.m);
    EXPECT_NEAR(trs.translation.x, c.t.x, 1e-6f);
    EXPECT_NEAR(trs.translation.y, c.t.y, 1e-6f);
    EXPECT_NEAR(trs.translation.z, c.t.z, 1e-6f);
    // The matrix column carries 1 in its fourth lane, but that must not end up in the padding.
    EXPECT_EQ(trs.translation.pad, 0.0f);
    expectQuatNear(trs.rotation, c.q.x, c.q.y, c.q.z, c.q.w);
    EXPECT_NEAR(trs.scale.x, c.s.x, 1e-4f);
    EXPECT_NEAR(trs.scale.y, c.s.y, 1e-4f);
    EXPECT_NEAR(trs.scale.z, c.s.z, 1e-4f);
    EXPECT_EQ(trs.scale.pad, 0.0f);
  }
}

TEST(Matrix4, DecomposeMakesWPositiveWhenTraceIsPositive) {
  // Quaternion (0.7071, 0, 0, -0.7071): rotation by -90 degrees about x.
  KtMatrix4 m;
  // The diagonal is 1, 0, 0, so the trace is 1 and w = sqrt(1 + 1) / 2 = 0.7071. Choosing that
  // positive root makes x negative.
  m.col[1] = {0, 0, -1, 0};
  m.col[2] = {0, 1, 0, 0};
  KtTransformTRS trs;
  KtMatrix4::decompose(trs, m);
  expectQuatNear(trs.rotation, -0.7071f, 0, 0, 0.7071f);
}

TEST(Matrix4, EulerRotationIsRxRyRzAndReducesLargeAngles) {
  // The second set goes beyond a full turn: 10 radians is 2 pi plus about 3.717, and the result
  // must match the sine and cosine of the unreduced angle.
  const KtVector4 angles[] = {{0.3f, -0.7f, 1.1f, 0}, {10.0f, -7.5f, 0.01f, 0}};
  for (const KtVector4& a : angles) {
    KtMatrix4 rx, ry, rz, expect, out;
    rx.col[1] = {0, std::cos(a.x), std::sin(a.x), 0};
    rx.col[2] = {0, -std::sin(a.x), std::cos(a.x), 0};
    ry.col[0] = {std::cos(a.y), 0, -std::sin(a.y), 0};
    ry.col[2] = {std::sin(a.y), 0, std::cos(a.y), 0};
    rz.col[0] = {std::cos(a.z), std::sin(a.z), 0, 0};
    rz.col[1] = {-std::sin(a.z), std::cos(a.z), 0, 0};
    KtMatrix4::multiply(expect, rx, ry);
    // Writes over its own left factor, which relies on multiply allowing aliasing. With column
    // vectors, the z rotation acts first and the x rotation last.
    KtMatrix4::multiply(expect, expect, rz);
    // Filled beforehand so that any write to the translation column would be noticed.
    out.col[3] = {7, 8, 9, 1};
    KtMatrix4::makeRotationFromEuler(out, a);
    expect.col[3] = {7, 8, 9, 1};  // column 3 untouched
    expectMatrixNear(out, expect, 1e-6f);
  }
}

TEST(Quaternion, SlerpTakesTheShorterArcFromA) {
  auto about = [](float deg, float ax, float ay, float az) {
    // Half the angle in radians, hence 360 and not 180: 60 degrees gives h = pi / 6. The axis must
    // have unit length, as (0.6, 0, 0.8) does.
    const float h = deg * KtMath::kPi / 360;
    return KtQuaternion{ax * std::sin(h), ay * std::sin(h), az * std::sin(h), std::cos(h)};
  };
  auto negated = [](const KtQuaternion& q) { return KtQuaternion{-q.x, -q.y, -q.z, -q.w}; };
  const KtQuaternion a = about(10, 0, 0, 1), b = about(60, 0, 0, 1), q35 = about(35, 0, 0, 1);
  const KtQuaternion tilt = about(70, 0.6f, 0.0f, 0.8f);
  struct Case {
    const char* name;
    float t;
    KtQuaternion a, b, expected;
  };
  // Negating b leaves its rotation alone but makes its dot product with a negative, so slerp has
  // to flip it back to take the 50 degree way from 10 to 60 and reach 35. For tilt against its own
  // negative, the angle left after the flip is 0, where weights divided by its sine would break
  // down.
  const Case cases[] = {
      {"halfway", 0.5f, a, b, q35},
      {"halfway to -b stays on a's side", 0.5f, a, negated(b), q35},
      {"t = 0 with an opposite b is a", 0.0f, a, negated(b), a},
      {"t = 1 with an opposite b is b's rotation", 1.0f, a, negated(b), b},
      {"a and -a give a", 0.3f, tilt, negated(tilt), tilt},
      {"identity to a quarter turn about y, halfway", 0.5f, KtQuaternion{}, about(90, 0, 1, 0), about(45, 0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtQuaternion out;
    KtQuaternion::slerp(out, c.t, c.a, c.b);
    expectQuatNear(out, c.expected.x, c.expected.y, c.expected.z, c.expected.w, 1e-5f);
  }
  KtQuaternion aliased = a;  // output may be an input
  KtQuaternion::slerp(aliased, 0.5f, aliased, b);
  expectQuatNear(aliased, q35.x, q35.y, q35.z, q35.w, 1e-5f);
}

TEST(Quaternion, SlerpOfCloseRotationsBlendsLinearly) {
  // The half angle of 0.25 degrees makes b a turn of half a degree about z, small enough for the
  // linear branch.
  KtQuaternion a = {0, 0, 0, 1}, b = {0, 0, std::sin(0.25f * KtMath::kPi / 180), std::cos(0.25f * KtMath::kPi / 180)}, out;
  KtQuaternion::slerp(out, 0.5f, a, b);
  EXPECT_FLOAT_EQ(out.z, 0.5f * b.z);
  // The midpoint of the chord lies just inside the unit sphere, at about cos(0.125 degrees) =
  // 0.9999976. A length below 1 therefore shows that the blend is not normalised afterwards.
  float len = std::sqrt(out.z * out.z + out.w * out.w);
  EXPECT_LT(len, 1.0f);
  EXPECT_GT(len, 0.99999f);
}
