// The body damage lattice: fill, overlap volumes against hand counts, build, settle,
// interpolation, impact grading, quadrant values, limits; and the parts.
#include "physics/vehicle/kt_car_body_damage.h"
#include "physics/vehicle/kt_car_damage_description.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
KtVector4 v(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }

// A 2 x 2 x 2 lattice of unit spacing at the origin with one strength box inside its cell.
struct OneCell {
  OneCell() {
    description.read(nullptr);
    description.maxCompressionFactor = 1.0f;
    description.damageMultiple = 1.0f;
    description.normalMapDistanceStart = 0.0f;
    description.normalMapDistanceScale = 20.0f;
    KtDamageStrengthBox& box = description.strengthBoxes[0];
    box.transform.col[3] = v(0.5f, 0.5f, 0.5f, 1.0f);
    box.size = v(0.25f, 0.25f, 0.25f);
    box.damage = 2.0f;
    box.crush = 0.4f;
    box.crZ = 0.5f;
    description.strengthBoxCount = 1;
    EXPECT_EQ(body->configure(&description, v(0, 0, 0), 1.0f, 2, 2, 2), 0);
    EXPECT_EQ(body->linkNeighbours(), 0);
  }
  KtCarDamageDescription description;
  std::unique_ptr<KtCarBodyDamage> body = std::make_unique<KtCarBodyDamage>();
};

TEST(CarBodyDamage, FillPlacesTheNodesOnTheGrid) {
  KtCarBodyDamage body;
  EXPECT_FALSE(body.isPresent());
  ASSERT_EQ(body.configure(nullptr, v(-1.0f, 0.2f, -2.0f), 0.5f, 3, 2, 4), 0);
  EXPECT_TRUE(body.isPresent());
  const KtCarBodyNode& n = body.node(body.index(2, 1, 3));
  EXPECT_FLOAT_EQ(n.rest.x, 0.0f);
  EXPECT_FLOAT_EQ(n.rest.y, 0.7f);
  EXPECT_FLOAT_EQ(n.rest.z, -0.5f);
  EXPECT_EQ(n.current.w, 1.0f);  // intact
  ASSERT_EQ(body.linkNeighbours(), 0);
  EXPECT_EQ(body.getLinkCount(), 2u * 2 * 4 + 3u * 1 * 4 + 3u * 2 * 3);
  EXPECT_FLOAT_EQ(body.link(0).restLength, 0.5f);
}

TEST(CarBodyDamage, OverlapVolumesMatchHandCounts) {
  struct Case {
    const char* what;
    KtVector4 centre;
    KtVector4 half[3];
    float expected;
  };
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {"box over one corner", v(1, 1, 1), {v(0.5f, 0, 0), v(0, 0.5f, 0), v(0, 0, 0.5f)}, 0.125f},
      {"box inside", v(0.5f, 0.5f, 0.5f), {v(0.2f, 0, 0), v(0, 0.1f, 0), v(0, 0, 0.3f)}, 0.048f},
      {"box beyond", v(3, 0.5f, 0.5f), {v(0.5f, 0, 0), v(0, 0.5f, 0), v(0, 0, 0.5f)}, 0.0f},
      {"slab through the middle", v(0.5f, 0.5f, 0.5f), {v(5, 0, 0), v(0, 0.25f, 0), v(0, 0, 5)}, 0.5f},
      {"turned box holding the cell", v(0.5f, 0.5f, 0.5f), {v(2 * r, 0, 2 * r), v(0, 2, 0), v(-2 * r, 0, 2 * r)}, 1.0f},
      // a diamond |x| + |z| <= sqrt 2: the cell loses the corner triangle with legs 2 - sqrt 2
      // a box on the cell's planes is the cell once, not its faces twice
      {"box equal to the cell", v(0.5f, 0.5f, 0.5f), {v(0.5f, 0, 0), v(0, 0.5f, 0), v(0, 0, 0.5f)}, 1.0f},
      {"box sharing the cell's lower half", v(0.5f, 0.25f, 0.5f), {v(0.5f, 0, 0), v(0, 0.25f, 0), v(0, 0, 0.5f)}, 0.5f},
      {"box beside the cell, touching a face", v(1.5f, 0.5f, 0.5f), {v(0.5f, 0, 0), v(0, 0.5f, 0), v(0, 0, 0.5f)}, 0.0f},
      {"box over the cell and beyond", v(1, 0.5f, 0.5f), {v(1, 0, 0), v(0, 0.5f, 0), v(0, 0, 0.5f)}, 1.0f},
      {"turned box over a corner", v(0, 0.5f, 0), {v(r, 0, r), v(0, 5, 0), v(-r, 0, r)}, 1.0f - 0.5f * (2.0f - 2 * r) * (2.0f - 2 * r)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(KtCarBodyDamage::boxCellOverlap(v(0, 0, 0), v(1, 1, 1), c.centre, c.half), c.expected, 1e-5f) << c.what;
}

TEST(CarBodyDamage, BuildGivesStrengthsAndCrushExtentsPerNode) {
  OneCell one;
  one.body->build();
  for (uint32_t n = 0; n < 8; ++n) {
    const KtCarBodyNode& node = one.body->node(n);
    EXPECT_FLOAT_EQ(node.strength, 2.0f) << n;
    EXPECT_FLOAT_EQ(node.crush.x, 0.4f);
    EXPECT_FLOAT_EQ(node.crush.y, 0.4f);
    EXPECT_FLOAT_EQ(node.crush.z, 0.2f);
    EXPECT_EQ(node.crush.w, 1.0f);
    EXPECT_EQ(node.current.x, node.rest.x);
  }
  // a box lying on the grid weighs by its volume like any other: the cell (damage 2) and a
  // box of an eighth of it (damage 4) blend to (2 + 0.5) / 1.125
  KtDamageStrengthBox& onGrid = one.description.strengthBoxes[1];
  onGrid = one.description.strengthBoxes[0];
  onGrid.size = v(0.5f, 0.5f, 0.5f);
  one.description.strengthBoxes[0].damage = 4.0f;
  one.description.strengthBoxCount = 2;
  one.body->build();
  EXPECT_FLOAT_EQ(one.body->node(0).strength, 2.5f / 1.125f);
  one.description.strengthBoxCount = 1;
  // a lattice that the boxes miss carries no strength
  one.description.strengthBoxes[0].transform.col[3] = v(9, 9, 9, 1);
  one.body->build();
  EXPECT_EQ(one.body->node(0).strength, 0.0f);
}

TEST(CarBodyDamage, SettleBoundsTheNodesAndWearsTheirCondition) {
  OneCell one;
  one.body->build();
  one.body->node(7).current.z += 0.5f;  // beyond its crush extent of 0.2
  one.body->node(0).current.x -= 0.01f;
  one.body->settle();
  EXPECT_FLOAT_EQ(one.body->node(7).current.z, 1.2f);
  // node 0: its x link strains by 0.01 x 20, the others hardly
  const float e0 = (0.01f * 20.0f + 2.0f * (std::sqrt(1.0f + 0.0001f) - 1.0f) * 20.0f) / 3.0f;
  EXPECT_NEAR(one.body->node(0).current.w, 1.0f - e0, 1e-4f);
  EXPECT_NEAR(one.body->link(0).restLength, 1.01f, 1e-5f);
}

TEST(CarBodyDamage, DisplacePointBlendsTheCornersTrilinearly) {
  OneCell one;
  one.body->node(one.body->index(1, 1, 1)).current.y += 0.8f;
  const KtVector4 mid = one.body->displacePoint(v(0.5f, 0.5f, 0.5f, 1));
  EXPECT_FLOAT_EQ(mid.y, 0.6f);
  EXPECT_EQ(mid.w, 1.0f);
  const KtVector4 near = one.body->displacePoint(v(0.75f, 0.75f, 0.25f, 1));
  EXPECT_FLOAT_EQ(near.y, 0.75f + 0.8f * 0.75f * 0.75f * 0.25f);
  // outside the lattice the point is moved as the nearest cell corner would be
  const KtVector4 out = one.body->displacePoint(v(5, 5, 5, 1));
  EXPECT_NEAR(out.y, 5.0f + 0.8f * 0.999f * 0.999f * 0.999f, 1e-5f);
}

TEST(CarBodyDamage, ImpactLevelsFollowTheTableOverMilesPerHour) {
  const float mph = 1.0f / 2.232f;
  EXPECT_FLOAT_EQ(KtCarBodyDamage::impactLevelForSpeed(0.0f), 0.093f);
  EXPECT_NEAR(KtCarBodyDamage::impactLevelForSpeed(25.0f * mph), 0.1775f, 1e-5f);
  EXPECT_NEAR(KtCarBodyDamage::impactLevelForSpeed(95.0f * mph), 0.501f, 1e-5f);
  EXPECT_NEAR(KtCarBodyDamage::impactLevelForSpeed(145.0f * mph), 0.597f, 1e-5f);
  EXPECT_FLOAT_EQ(KtCarBodyDamage::impactLevelForSpeed(150.0f * mph), 0.597f);
  EXPECT_FLOAT_EQ(KtCarBodyDamage::impactLevelForSpeed(400.0f), 0.597f);
}

TEST(CarBodyDamage, AnImpactSetsTheSoftnessFromTheNearbyStrength) {
  OneCell one;
  one.body->build();
  KtCarBodyImpact impact;
  impact.impactSpeed = 10.0f;
  impact.localPoint = v(0.5f, 0.5f, 0.5f, 1);
  impact.carMass = 800.0f;
  impact.defaultSoftness = 0.01f;
  impact.sameGroup = true;
  bool flagged = false;
  const float level = KtCarBodyDamage::impactLevelForSpeed(10.0f);
  EXPECT_FLOAT_EQ(one.body->handleImpact(impact, &flagged), 15.0f * 800.0f / 2.0f / level * 0.75f);
  EXPECT_TRUE(flagged);
  EXPECT_FLOAT_EQ(one.body->getImpactLevel(), level);
  EXPECT_EQ(one.body->getHistory(0), 10.0f);
  impact.impactSpeed = 4.0f;  // the slot keeps the step's largest impact
  impact.sameGroup = false;
  (void)one.body->handleImpact(impact, &flagged);
  EXPECT_FALSE(flagged);
  EXPECT_EQ(one.body->getHistory(0), 10.0f);
  EXPECT_FLOAT_EQ(one.body->getImpactLevel(), level);
  // once the cool-down has run out the level halves
  one.body->coolDown(0.1f);
  EXPECT_FLOAT_EQ(one.body->getImpactLevel(), level * 0.5f);
  KtCarBodyDamage none;
  EXPECT_EQ(none.handleImpact(impact, &flagged), 0.01f);
}

// A 3 x 3 x 3 lattice of unit spacing at the origin, strong and crushable everywhere, with an
// impact of 12 at a point.
struct ThreeCubed {
  explicit ThreeCubed(const KtVector4& at) {
    description.read(nullptr);
    description.strengthBoxes[0].transform.col[3] = v(1, 1, 1, 1);
    description.strengthBoxes[0].size = v(5, 5, 5);
    description.strengthBoxes[0].crush = 1.0f;
    description.strengthBoxCount = 1;
    EXPECT_EQ(body.configure(&description, v(0, 0, 0), 1.0f, 3, 3, 3), 0);
    body.build();
    impact.impactSpeed = 12.0f;
    impact.localPoint = at;
    impact.carMass = 500.0f;
    impact.defaultSoftness = 0.01f;
  }
  KtCarDamageDescription description;
  KtCarBodyDamage body;
  KtCarBodyImpact impact;
};

TEST(CarBodyDamage, QuadrantValuesFollowAnImpactOnceItHasPassed) {
  ThreeCubed three(v(0, 0, 2, 1));
  KtCarBodyDamage& body = three.body;
  KtCarBodyImpact& impact = three.impact;
  (void)body.handleImpact(impact, nullptr);
  body.updateImpactState();
  EXPECT_TRUE(body.isImpactActive());
  body.dent(impact.localPoint, v(0, 0, -1), body.getImpactLevel());
  const KtVector4 moved = body.node(body.index(0, 0, 2)).current;
  EXPECT_LT(moved.z, 2.0f);
  EXPECT_GE(moved.z, 1.0f);  // never past its crush extent
  for (int step = 0; step < 10; ++step) body.advanceImpactHistory();
  body.updateImpactState();
  EXPECT_FALSE(body.isImpactActive());
  // node (0, 0, 2) lies in the back half along z (i = 2) and the left half along x (k = 0)
  EXPECT_NEAR(body.getQuadrant(2), 2.0f - moved.z, 1e-6f);
  EXPECT_EQ(body.getQuadrant(0), 0.0f);
  EXPECT_EQ(body.getQuadrant(1), 0.0f);
  EXPECT_EQ(body.getQuadrant(3), 0.0f);
}

// The quarters are front or back along z by left or right along x, alike when the deformation
// is stored and when an impact looks its quarter up.
TEST(CarBodyDamage, QuadrantsAreFrontOrBackByLeftOrRight) {
  struct Case {
    uint32_t k, j, i;  // the dented node
    uint32_t quadrant;
  };
  const Case cases[] = {{0, 0, 0, 0}, {2, 2, 0, 1}, {0, 2, 2, 2}, {2, 0, 2, 3}, {2, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quadrant);
    ThreeCubed three(v(float(c.k), float(c.j), float(c.i), 1));
    KtCarBodyDamage& body = three.body;
    KtCarBodyImpact& impact = three.impact;
    (void)body.handleImpact(impact, nullptr);
    body.updateImpactState();
    body.node(body.index(c.k, c.j, c.i)).current.y += 0.5f;
    for (int step = 0; step < 10; ++step) body.advanceImpactHistory();
    body.updateImpactState();
    for (uint32_t q = 0; q < 4; ++q) EXPECT_EQ(body.getQuadrant(q), q == c.quadrant ? 0.5f : 0.0f) << q;
    // A faint impact counts as nothing against the dent of its own quarter only.
    impact.impactSpeed = 1e-6f;
    EXPECT_EQ(body.handleImpact(impact, nullptr), impact.defaultSoftness);
    impact.localPoint.x = 2.0f - impact.localPoint.x;
    EXPECT_NE(body.handleImpact(impact, nullptr), impact.defaultSoftness);
  }
}

TEST(CarBodyDamage, ResetRebuildsADamagedBody) {
  OneCell one;
  one.body->node(3).current.x += 0.3f;
  one.body->setState(1);
  one.body->reset();
  EXPECT_EQ(one.body->getState(), 0);
  EXPECT_FLOAT_EQ(one.body->node(3).strength, 2.0f);
  EXPECT_EQ(one.body->node(3).current.x, one.body->node(3).rest.x);
  EXPECT_FLOAT_EQ(one.body->link(0).restLength, 1.0f);
}

TEST(CarBodyDamage, LatticesBeyondTheirRoomAreRefused) {
  KtCaptureLog log;
  KtCarBodyDamage body;
  EXPECT_EQ(body.configure(nullptr, v(0, 0, 0), 1.0f, 21, 20, 1), KtErr::kOutOfRange);
  EXPECT_EQ(body.configure(nullptr, v(0, 0, 0), 1.0f, 0, 20, 1), KtErr::kOutOfRange);
  EXPECT_EQ(body.configure(nullptr, v(0, 0, 0), 0.0f, 2, 2, 2), KtErr::kInvalid);
  ASSERT_EQ(body.configure(nullptr, v(0, 0, 0), 1.0f, 20, 20, 1), 0);
  for (uint32_t l = 0; l < KtCarBodyDamage::kMaxLinks; ++l) ASSERT_EQ(body.addLink(l % 400, (l + 1) % 400), 0);
  EXPECT_EQ(body.addLink(0, 1), KtErr::kOutOfRange);
  EXPECT_TRUE(log.contains("more than 1200 links"));
  KtCarBodyDamage small;
  ASSERT_EQ(small.configure(nullptr, v(0, 0, 0), 1.0f, 2, 1, 1), 0);
  EXPECT_EQ(small.addLink(0, 2), KtErr::kOutOfRange);
}

TEST(CarParts, PartsComingOffMoveOnTowardsGone) {
  KtCarParts parts;
  parts.init();
  parts.count = 3;
  parts.parts[1].state = 2;
  EXPECT_TRUE(parts.anyComingOff());
  parts.stepAll();
  EXPECT_EQ(parts.parts[1].state, 3);
  EXPECT_EQ(parts.parts[1].changed, 1);
  parts.stepAll();
  EXPECT_EQ(parts.parts[1].state, 4);
  EXPECT_EQ(parts.parts[1].changed, 0);
  EXPECT_FALSE(parts.anyComingOff());
  EXPECT_FLOAT_EQ(parts.values[3], 0.1f);
}
} // namespace
