// The handling's curves and rotation maths: the documented cases as one table, then random
// orientations against double-precision references.
#include "kart/kart_handling_math.h"

#include "framework/gamevalues/game_value_xy_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Row-vector turns about x, y and z (rows in col[0..2]).
KtMatrix4 turnX(float a) {
  KtMatrix4 m;
  m.col[1] = {0, std::cos(a), std::sin(a), 0};
  m.col[2] = {0, -std::sin(a), std::cos(a), 0};
  return m;
}
// Rows of a followed by the turn b.
KtMatrix4 then(const KtMatrix4& a, const KtMatrix4& b) {
  KtMatrix4 out;
  for (int i = 0; i < 3; ++i) out.col[i] = HandlingMath::applyRows(b, a.col[i]);
  return out;
}
KtMatrix4 euler(float x, float y, float z) {
  KtMatrix4 m;
  KtMatrix4::makeRotationFromEuler(m, KtVector4{x, y, z, 0});
  return m;
}
float length(const KtVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
void expectRowsNear(const KtMatrix4& a, const KtMatrix4& b, float tolerance) {
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(a.col[r].x, b.col[r].x, tolerance) << "row " << r;
    EXPECT_NEAR(a.col[r].y, b.col[r].y, tolerance) << "row " << r;
    EXPECT_NEAR(a.col[r].z, b.col[r].z, tolerance) << "row " << r;
  }
}

TEST(HandlingMath, CurvesWithOneKnotOrNoneAndTheLastPosition) {
  GameValueXYCurve one("0.4,7.5");
  for (float x : {-3.0f, 0.0f, 0.5f, 1.0f, 9.0f}) {
    float out = -1.0f;
    HandlingMath::evaluateXYCurve(one.curve, x, out);
    EXPECT_EQ(out, 7.5f) << x;
  }
  GameValueXYCurve empty("");
  float untouched = 42.0f;
  HandlingMath::evaluateXYCurve(empty.curve, 0.5f, untouched);
  EXPECT_EQ(untouched, 42.0f) << "an empty curve writes nothing";
  // A ramp: x = 1.0 reads the curve at 0.999999, its top, not at the wrapped 0.
  GameValueXYCurve ramp("0,0,0.5,5,0.999999,10");
  float top = 0.0f;
  float start = 0.0f;
  HandlingMath::evaluateXYCurve(ramp.curve, 1.0f, top);
  HandlingMath::evaluateXYCurve(ramp.curve, 0.0f, start);
  EXPECT_NEAR(top, 10.0f, 1e-3f);
  EXPECT_EQ(start, 0.0f);
}

struct DeltaCase {
  const char* name;
  float angle;     // turn about x after the start orientation
  float expected;  // x of the rotation vector
};

TEST(HandlingMath, DocumentedRotationCases) {
  // Euler rotation: zero is the identity and keeps row 3; large angles equal their reductions.
  KtMatrix4 kept;
  kept.col[3] = {4, 5, 6, 1};
  KtMatrix4::makeRotationFromEuler(kept, KtVector4{});
  expectRowsNear(kept, KtMatrix4(), 0.0f);
  EXPECT_EQ(kept.col[3].y, 5.0f);
  auto reduce = [](double a) { return static_cast<float>(std::remainder(a, 2.0 * kPi)); };
  expectRowsNear(euler(10, 20, -30), euler(reduce(10), reduce(20), reduce(-30)), 2e-5f);

  // A kart frame pitched nose-up by 0.3 gives its pitch as the second angle.
  KtMatrix4 pitched;
  pitched.col[1] = {0, std::cos(0.3f), -std::sin(0.3f), 0};
  pitched.col[2] = {0, std::sin(0.3f), std::cos(0.3f), 0};
  float a1 = 0, a2 = 0, a3 = 0;
  HandlingMath::matrixToEuler(pitched, a1, a2, a3);
  EXPECT_NEAR(a2, 0.3f, 1e-6f);
  const KtVector4 q = HandlingMath::matrixToQuaternion(pitched);
  EXPECT_NEAR(q.x, -std::sin(0.15f), 1e-6f);
  // t = 0.5 takes the pole branch.
  HandlingMath::quaternionToEuler(KtVector4{0.5f, 0.5f, 0.5f, 0.5f}, a1, a2, a3);
  EXPECT_NEAR(a1, static_cast<float>(kPi / 2), 1e-6f);
  EXPECT_EQ(a2, 0.0f);
  EXPECT_NEAR(a3, static_cast<float>(kPi / 2), 1e-6f);

  const DeltaCase deltas[] = {
      {"a small turn counts as none", 0.0199f, 0.0f},
      {"just above the dead zone", 0.0201f, 0.0201f},
      {"a plain turn", 0.3f, 0.3f},
      {"the shorter way round", 3.2f, -3.0832f},
  };
  const KtMatrix4 starts[] = {KtMatrix4(), euler(0.4f, -1.1f, 2.0f)};
  for (const KtMatrix4& start : starts)
    for (const DeltaCase& c : deltas) {
      // Turning about world x after an arbitrary start is still a turn about world x.
      const KtVector4 v = HandlingMath::rotationDelta(start, then(start, turnX(c.angle)));
      EXPECT_NEAR(v.x, c.expected, 1e-3f) << c.name;
      EXPECT_NEAR(v.y, 0.0f, 1e-3f) << c.name;
      EXPECT_NEAR(v.z, 0.0f, 1e-3f) << c.name;
    }

  // makeBasis keeps the forward and rolls by the hint; a hint tilted about right changes nothing.
  const KtMatrix4 rolled = HandlingMath::makeBasis({0, 0, 1, 0}, {0, -1, 0, 0}, {std::sin(0.3f), std::cos(0.3f), 0, 0});
  EXPECT_NEAR(rolled.col[0].x, 0.9553f, 1e-4f);
  EXPECT_NEAR(rolled.col[0].y, -0.2955f, 1e-4f);
  EXPECT_NEAR(rolled.col[1].x, 0.2955f, 1e-4f);
  expectRowsNear(HandlingMath::makeBasis({0, 0, 1, 0}, {0, -1, 0, 0}, {0, std::cos(0.3f), std::sin(0.3f), 0}), KtMatrix4(), 1e-6f);
  // alignBasis shortens right and forward by cos t; alignToNormal tilts the up row by 0.2934.
  const KtVector4 tilted{std::sin(0.3f), std::cos(0.3f), 0, 0};
  const KtMatrix4 aligned = HandlingMath::alignBasis(tilted, {0, -1, 0, 0}, {1, 0, 0, 0});
  EXPECT_NEAR(length(aligned.col[0]), std::cos(0.3f), 1e-6f);
  EXPECT_NEAR(length(aligned.col[2]), std::cos(0.3f), 1e-6f);
  const KtMatrix4 placed = HandlingMath::alignToNormal(tilted, {0, -1, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1});
  EXPECT_NEAR(std::atan2(placed.col[1].x, placed.col[1].y), 0.2934f, 1e-4f);
  EXPECT_EQ(placed.col[3].z, 3.0f);
  const KtVector4 pitchedNormal{0, std::cos(0.3f), -std::sin(0.3f), 0};
  const KtMatrix4 exact = HandlingMath::alignToNormal(pitchedNormal, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1});
  EXPECT_NEAR(exact.col[1].y, pitchedNormal.y, 1e-6f);
  EXPECT_NEAR(exact.col[1].z, pitchedNormal.z, 1e-6f);
}

// Double-precision references: the quaternion of random rows, and the turn between two.
TEST(HandlingMath, RandomOrientationsMatchDoublePrecision) {
  std::mt19937 random(73);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
  for (int i = 0; i < 500; ++i) {
    const KtMatrix4 a = euler(angle(random), angle(random), angle(random));
    const KtMatrix4 b = euler(angle(random), angle(random), angle(random));
    // q back to rows reproduces the matrix, whichever diagonal branch was taken.
    KtMatrix4 rows;
    HandlingMath::quaternionToRows(HandlingMath::matrixToQuaternion(a), rows);
    expectRowsNear(rows, a, 2e-5f);
    // The turn from a to b, in double: R = a^-1 b (rows), angle from the trace.
    double r[3][3] = {};
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) {
        double sum = 0.0;
        // (a^T b) in row form: the turn applied after a is a^T b because a is orthonormal.
        for (int k = 0; k < 3; ++k) sum += static_cast<double>((&a.col[k].x)[x]) * static_cast<double>((&b.col[k].x)[y]);
        r[x][y] = sum;
      }
    const double cosine = std::fmax(-1.0, std::fmin(1.0, (r[0][0] + r[1][1] + r[2][2] - 1.0) * 0.5));
    const double expected = std::acos(cosine);
    const KtVector4 v = HandlingMath::rotationDelta(a, b);
    if (expected > 0.03 && expected < kPi - 0.01) {
      EXPECT_NEAR(length(v), expected, 2e-3) << i;
      // Turning a by the vector lands on b.
      const float turn = length(v);
      KtVector4 axis{v.x / turn, v.y / turn, v.z / turn, 0};
      const float c = std::cos(turn), s = std::sin(turn);
      KtMatrix4 spin;  // row-vector turn about axis
      for (int k = 0; k < 3; ++k) {
        const float e[3] = {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f};
        const float d = axis.x * e[0] + axis.y * e[1] + axis.z * e[2];
        const KtVector4 cr{axis.y * e[2] - axis.z * e[1], axis.z * e[0] - axis.x * e[2], axis.x * e[1] - axis.y * e[0], 0};
        spin.col[k] = {e[0] * c + cr.x * s + axis.x * d * (1 - c), e[1] * c + cr.y * s + axis.y * d * (1 - c),
                       e[2] * c + cr.z * s + axis.z * d * (1 - c), 0};
      }
      expectRowsNear(then(a, spin), b, 2e-3f);
    }
  }
}

} // namespace
