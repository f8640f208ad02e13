// The convex toolkit: distance within shells, penetration depth and normal, the sweep, the
// agreement with a brute-force distance, and refusal of non-finite poses.
#include "physics/collision/kt_convex_solver.h"

#include "physics/collision/kt_physics_math.h"
#include "physics/kt_test_shapes.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

using namespace KtPhysicsMath;

namespace {
// The table is indexed by the shape's type, so the same helper serves boxes, spheres and capsules
// in any pairing.
const KtPhysicsConvexSupportGroup* group(const KtCollisionGeometry* g) { return &kPhysicsConvexSupport[g->type]; }

// Keeps one answer whole: the result, the witness point for each shape, and the search axis as the
// solver left it.
struct Query {
  int32_t result;
  KtVector4 a;
  KtVector4 b;
  KtVector4 cache;
};

// The starting axis is taken by value and copied into the result, so the solver updates that copy
// and the caller's vector stays as it was. Both shapes must already be bound to a pose, because
// the poses are read through transformRef.
Query closest(KtConvexSolver& solver, KtCollisionGeometry* a, KtCollisionGeometry* b, KtVector4 cache = {}) {
  Query q{};
  q.cache = cache;
  q.result = solver.closestPoints(a, b, nullptr, nullptr, a->transformRef, b->transformRef, group(a), group(b),
                                  &q.cache, &q.a, &q.b);
  return q;
}

KtVector4 unitBox() { return {0.5f, 0.5f, 0.5f, 0.0f}; }

// Signed distance of the cores as the largest separation over many directions.
float bruteDistance(const KtCollisionGeometry* a, const KtCollisionGeometry* b) {
  float best = -FLT_MAX;
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    // Even steps in y with a fixed turn per step spread the directions evenly over the sphere. The
    // half step keeps y off the poles: the first value is 0.999975, not 1.
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / n;
    const float r = std::sqrt(1.0f - y * y);
    const float phi = 2.39996323f * static_cast<float>(i);
    const KtVector4 d = direction(r * std::cos(phi), y, r * std::sin(phi));
    KtVector4 pa;
    KtVector4 pb;
    // The first shape is taken at its lowest point along d and the second at its highest, so the
    // dot product is the gap between them along d. The largest gap is the distance when the cores
    // are apart, and minus the penetration depth when they overlap.
    group(a)->worldSupport(a, scale(d, -1.0f), *a->transformRef, pa);
    group(b)->worldSupport(b, d, *b->transformRef, pb);
    best = std::fmax(best, dot3(d, sub(pa, pb)));
  }
  return best;
}
} // namespace

TEST(ConvexSolver, CoresFartherApartThanTheShellsDoNotTouch) {
  KtConvexSolver solver;
  KtTestBox a(ktPose(0, 0, 0), 0.02f, unitBox());
  KtTestBox b(ktPose(1.5f, 0, 0), 0.02f, unitBox());
  // The cores are 1.5 - 1 = 0.5 apart and the two shells bridge only 0.04.
  EXPECT_EQ(closest(solver, a.get(), b.get()).result, 0);
  KtVector4 cache{};
  EXPECT_EQ(solver.overlaps(a.get(), b.get(), nullptr, nullptr, &a.matrix, &b.matrix, group(a.get()), group(b.get()),
                            &cache),
            0);
}

TEST(ConvexSolver, OverlappingBoxesGiveTheirDepthAlongX) {
  KtConvexSolver solver;
  KtTestBox a(ktPose(0, 0, 0), 0.02f, unitBox());
  KtTestBox b(ktPose(0.9f, 0, 0), 0.02f, unitBox());
  const Query q = closest(solver, a.get(), b.get());
  ASSERT_EQ(q.result, 1);
  const KtVector4 d = sub(q.a, q.b);
  const float depth = length3(d);
  // The cores overlap by 1 - 0.9 = 0.1, and both shells add to that: 0.1 + 0.02 + 0.02.
  EXPECT_NEAR(depth, 0.14f, 2e-3f);
  EXPECT_NEAR(std::fabs(d.x) / depth, 1.0f, 1e-4f);
  EXPECT_GT(d.x, 0.0f) << "from the first shape towards the second";
}

TEST(ConvexSolver, ZeroAxisActsAsX) {
  KtConvexSolver solver;
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  // The offset, tilted capsule avoids a symmetric pose, in which different starting axes could
  // reach the same answer anyway.
  KtTestCapsule b(ktPose(0.3f, 0.8f, 0.1f, 0, 0, 1, 0.4f), 0.02f, 0.3f, 0.5f);
  const Query zero = closest(solver, a.get(), b.get(), {0, 0, 0, 0});
  const Query x = closest(solver, a.get(), b.get(), {1, 0, 0, 0});
  EXPECT_EQ(zero.result, x.result);
  // The comparison is bit for bit, so the zero axis has to follow exactly the same steps as +x
  // rather than merely end up close to it.
  EXPECT_EQ(memcmp(&zero.a, &x.a, sizeof(KtVector4)), 0);
  EXPECT_EQ(memcmp(&zero.cache, &x.cache, sizeof(KtVector4)), 0);
}

TEST(ConvexSolver, SweepEndingApartMissesAndOneStartingInContactIsAtZero) {
  KtConvexSolver solver;
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  KtTestSphere b(ktPose(3, 0, 0), 0.02f, 0.5f);
  const KtMatrix4 start = ktPose(3, 0, 0);
  // At the end of this sweep the centres are 2 apart, still more than the 1.04 at which the shells
  // meet.
  const KtMatrix4 stillApart = ktPose(2, 0, 0);
  float fraction = -1.0f;
  KtVector4 p;
  KtVector4 n;
  // The first shape is given the same pose for start and end, so only the second one moves.
  EXPECT_EQ(solver.castConvex(a.get(), b.get(), nullptr, nullptr, &a.matrix, &a.matrix, &start, &stillApart,
                              group(a.get()), group(b.get()), nullptr, nullptr, fraction, p, n),
            0);
  // Both ends of this sweep are clear of the first sphere, so the hit can be found only by
  // following the motion between them.
  const KtMatrix4 through = ktPose(-3, 0, 0);
  ASSERT_EQ(solver.castConvex(a.get(), b.get(), nullptr, nullptr, &a.matrix, &a.matrix, &start, &through,
                              group(a.get()), group(b.get()), nullptr, nullptr, fraction, p, n),
            1);
  // Contact starts at a centre distance of 2 * (0.5 + 0.02) = 1.04. The sphere has then moved 1.96
  // of its 6 units, a fraction of about 0.327.
  EXPECT_NEAR(fraction, (3.0f - 1.04f) / 6.0f, 2e-3f);
  EXPECT_NEAR(n.x, -1.0f, 1e-3f) << "from the second shape towards the first";
  // At 0.9 the shells already overlap, so there is no time of impact to search for and the
  // fraction must be exactly 0.
  const KtMatrix4 touching = ktPose(0.9f, 0, 0);
  ASSERT_EQ(solver.castConvex(a.get(), b.get(), nullptr, nullptr, &a.matrix, &a.matrix, &touching, &through,
                              group(a.get()), group(b.get()), nullptr, nullptr, fraction, p, n),
            1);
  EXPECT_EQ(fraction, 0.0f);
}

TEST(ConvexSolver, RandomPairsAgreeWithBruteForceDistance) {
  std::mt19937 rng(52);
  std::uniform_real_distribution<float> pos(-1.2f, 1.2f);
  std::uniform_real_distribution<float> angle(0.0f, 3.0f);
  std::uniform_real_distribution<float> size(0.2f, 0.7f);
  KtConvexSolver solver;
  for (int i = 0; i < 60; ++i) {
    const float shell = 1.0f;  // wide shells make every pair answer with its witnesses
    std::unique_ptr<KtCollisionGeometry> shapes[2];
    KtMatrix4 poses[2];
    for (int k = 0; k < 2; ++k) {
      // The two kinds always differ. The loop cycles through box and sphere, sphere and capsule,
      // capsule and box, 20 pairs of each.
      const int kind = (i + k) % 3;
      if (kind == 0) shapes[k] = std::make_unique<KtCollisionBox>(nullptr, KtVector4{size(rng), size(rng), size(rng), 0});
      if (kind == 1) shapes[k] = std::make_unique<KtCollisionSphere>(nullptr, size(rng));
      if (kind == 2) shapes[k] = std::make_unique<KtCollisionCapsule>(nullptr, size(rng) * 0.5f, size(rng));
      shapes[k]->shellRadius = shell;
      const float ax = pos(rng);
      const float ay = pos(rng);
      const float az = pos(rng);
      // The small addition keeps the division below away from zero, at the price of an axis
      // slightly shorter than one.
      const float l = std::sqrt(ax * ax + ay * ay + az * az) + 1e-3f;
      poses[k] = k == 0 ? ktPose(0, 0, 0, ax / l, ay / l, az / l, angle(rng))
                        : ktPose(pos(rng), pos(rng), pos(rng), ax / l, ay / l, az / l, angle(rng));
      // The shape refers to poses[k] from here on, and both the brute-force search and the solver
      // read the pose through that reference.
      KtCollisionGeometry::bindOwnerTransform(shapes[k].get(), &poses[k]);
    }
    const float brute = bruteDistance(shapes[0].get(), shapes[1].get());
    // The shells reach 2.0 together. Pairs near that limit are skipped, since there a small error
    // could turn a contact into a miss.
    if (brute > 1.9f) continue;
    const Query q = closest(solver, shapes[0].get(), shapes[1].get());
    ASSERT_EQ(q.result, 1) << "pair " << i;
    const KtVector4 d = sub(q.a, q.b);
    // The witness points measure the depth including both shells, so subtracting it from 2 gives
    // back the signed core distance. Cores overlapping by 0.1 give witnesses 2.1 apart and a
    // result of -0.1.
    const float core = 2.0f * shell - length3(d);
    EXPECT_NEAR(core, brute, 0.01f + 0.05f * std::fabs(brute)) << "pair " << i;
  }
}

TEST(ConvexSolver, NonFinitePoseIsRefusedWithALogLine) {
  // The capture has to exist before the solver runs, so that the line is there to be found.
  KtCaptureLog log;
  KtConvexSolver solver;
  KtTestBox a(ktPose(0, 0, 0), 0.02f, unitBox());
  KtTestBox b(ktPose(std::numeric_limits<float>::quiet_NaN(), 0, 0), 0.02f, unitBox());
  EXPECT_EQ(closest(solver, a.get(), b.get()).result, 0);
  EXPECT_TRUE(log.contains("not finite"));
  // Any lane of any column of either pose, infinite or not a number.
  for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()})
    for (int lane = 0; lane < 16; ++lane) {
      // A new box for each lane means that exactly one value is bad at a time. At 0.5 it would
      // overlap the first box, so a 0 cannot come from a real gap.
      KtTestBox c(ktPose(0.5f, 0, 0), 0.02f, unitBox());
      (&c.matrix.col[0].x)[lane] = bad;
      EXPECT_EQ(closest(solver, a.get(), c.get()).result, 0) << lane;
      // Swapping the arguments puts the bad value in the other pose, so both have to be checked.
      EXPECT_EQ(closest(solver, c.get(), a.get()).result, 0) << lane;
    }
  // A bad starting axis is refused as well. The second box is first moved to a finite, overlapping
  // pose, so the axis is the only reason left for the answer 0.
  KtVector4 cache = {std::numeric_limits<float>::infinity(), 0, 0, 0};
  b.place(ktPose(0.5f, 0, 0));
  EXPECT_EQ(solver.overlaps(a.get(), b.get(), nullptr, nullptr, &a.matrix, &b.matrix, group(a.get()), group(b.get()),
                            &cache),
            0);
}
