// The collision filter rows, four-character tags, the pair and ray rules, and the game's
// collision table built by its call sequence.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// These tests check how text becomes a four-character tag and how 64 group rows of 64 bits decide
// which geometries may meet. The world's setters write the rows and the collision system's getters
// and rules read them back. setGroupsCollide changes both rows of a pair while setGroupRow
// replaces a single row, and that difference lets the table become one-sided. A long call sequence
// then builds a whole table, which is compared row by row and used to test pairs and rays between
// real geometries.
TEST(PhysicsTagTest, FourCharactersMakeATagAndNothingElseDoes) {
  // The first character goes into the lowest byte: K is 0x4b and ends the number, T is 0x54 and
  // begins it.
  EXPECT_EQ(KtPhysics::makeTag("KART"), 0x5452414bu);
  EXPECT_EQ(KtPhysics::makeTag("KARTS"), 0u);
  EXPECT_EQ(KtPhysics::makeTag("KAR"), 0u);
  EXPECT_EQ(KtPhysics::makeTag(""), 0u);
  EXPECT_EQ(KtPhysics::makeTag(nullptr), 0u);
}

using CollisionFilterTest = KtTestWorld;

TEST_F(CollisionFilterTest, RowsStartFullAndPairsAreSetOnBothSides) {
  for (uint32_t g = 0; g < 64; ++g) EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(g), ~0ull) << g;
  // Full rows could not show a bit being set, so the rows are emptied first.
  ASSERT_EQ(world->setGroupRow(3, 0), KtErr::kOk);
  ASSERT_EQ(world->setGroupsCollide(3, 3, 1), KtErr::kOk);
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(3), 1ull << 3) << "one bit";
  ASSERT_EQ(world->setGroupRow(2, 0), KtErr::kOk);
  ASSERT_EQ(world->setGroupRow(5, 0), KtErr::kOk);
  ASSERT_EQ(world->setGroupsCollide(2, 5, 1), KtErr::kOk);
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(2), 1ull << 5);
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(5), 1ull << 2);
  EXPECT_EQ(world->groupsCollide(5, 2), 1u);
  ASSERT_EQ(world->setGroupsCollide(2, 5, 7), KtErr::kOk);
  EXPECT_EQ(world->groupsCollide(2, 5), 0u) << "any flag but 1 clears";
  ASSERT_EQ(world->setGroupRow(9, 0xffffffffu), KtErr::kOk);
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(9), 0xffffffffull) << "groups 32-63 cleared";
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(8), ~0ull) << "one-sided";
}

TEST_F(CollisionFilterTest, GroupsAreMaskedTo8BitsAndRefusedBeyondTheFilter) {
  KtCaptureLog log;
  // The mask is applied before the range check. 300 & 255 = 44 is accepted, while 64, 100 and 255
  // pass through the mask unchanged and are refused.
  ASSERT_EQ(world->setGroupRow(300, 0), KtErr::kOk) << "300 is group 44";
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(44), 0u);
  EXPECT_EQ(world->setGroupsCollide(64, 1, 1), KtErr::kInvalid);
  EXPECT_EQ(world->setGroupsCollide(1, 255, 1), KtErr::kInvalid);
  EXPECT_EQ(world->setGroupRow(100, 0), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("the filter has 64"));
  // groupsCollide returns a flag and has no room for an error code, so 0 could also mean a plain
  // no. The scope catches the code that tells the two apart.
  KtErrorScope scope;
  EXPECT_EQ(world->groupsCollide(1, 64), 0u);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_EQ(simulation().getCollisionSystem()->getGroupRow(1), ~0ull) << "nothing changed";

  KtPhysicsSphereGeometry* s = sphere(1.0f);
  ASSERT_EQ(s->setCollisionGroup(300), KtErr::kOk);
  EXPECT_EQ(s->getRecord()->collisionGroup, 44);
  // A refused group leaves the earlier one in place.
  EXPECT_EQ(s->setCollisionGroup(64), KtErr::kInvalid);
  EXPECT_EQ(s->getRecord()->collisionGroup, 44);
  // At creation a group outside the filter gives no geometry at all, so there is nothing to
  // destroy here.
  EXPECT_EQ(sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.collisionGroup = 70; }), nullptr);
  world->destroyObject(s);
}

// The kart system's sequence, run after the physics module cleared group 0 with itself.
void installGameTable(KtPhysicsWorld& w) {
  // ASSERT_EQ returns from the lambda alone. A call that fails is reported, and the rest of the
  // sequence still runs.
  auto check = [](KtErrorCode code) { ASSERT_EQ(code, KtErr::kOk); };
  check(w.setGroupsCollide(0, 0, 0));
  check(w.setGroupRow(0, 0));
  check(w.setGroupsCollide(0, 0, 0));
  // This clears the listed groups on both sides, so rows that are not in the list, such as 16 or
  // 40, lose these bits too.
  for (uint32_t g : {1, 6, 19, 3, 8, 9, 4, 5, 11, 20, 21, 10, 12, 13, 14, 15})
    for (uint32_t other = 0; other < 64; ++other) check(w.setGroupsCollide(g, other, 0));
  // Here the clearing is one-sided. Groups 2 and 7 are missing from the list above, so their own
  // rows become empty while rows such as 16 keep bits 2 and 7. The second 13 changes nothing.
  for (uint32_t g : {1, 2, 6, 7, 19, 3, 4, 5, 11, 21, 8, 9, 12, 13, 14, 15, 13}) check(w.setGroupRow(g, 0));
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {1, 0},   {1, 18},  {1, 4},  {1, 21}, {2, 0},  {2, 18},  {2, 4},  {6, 6},   {7, 0},   {7, 18},  {7, 21},
      {19, 1},  {19, 2},  {19, 7}, {19, 4}, {19, 10}, {3, 0},  {3, 18}, {3, 3},   {4, 4},   {4, 1},   {4, 2},
      {4, 6},   {4, 19},  {12, 1}, {12, 2}, {12, 7}, {5, 0},   {5, 18}, {5, 21},  {5, 14},  {11, 0},  {11, 18},
      {11, 14}, {13, 13}, {15, 0}, {15, 14}, {8, 0}, {8, 18},  {8, 21}, {9, 0},   {9, 18}};
  // The pairs must come after the clearing, which would otherwise wipe them. A pair listed in both
  // orders, such as 1 with 4, sets the same two bits again.
  for (const auto& p : pairs) check(w.setGroupsCollide(p.first, p.second, 1));
  // No other row holds bit 20 by now, so group 20 is left meeting itself alone.
  check(w.setGroupRow(20, 0));
  check(w.setGroupsCollide(20, 20, 1));
}

// Both ends of a range are included: {1, 3} gives binary 1110. The 64-bit one is needed because
// groups go beyond 31.
uint64_t groups(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  uint64_t bits = 0;
  for (const auto& r : ranges)
    for (uint32_t g = r.first; g <= r.second; ++g) bits |= 1ull << g;
  return bits;
}

TEST_F(CollisionFilterTest, TheGameSequenceBuildsTheGameTable) {
  installGameTable(*world);
  // This is what remains of a full row that was never written itself: all groups but those cleared
  // on both sides. Group 0 stays in, since its row was emptied one-sidedly.
  const uint64_t wide = groups({{0, 0}, {2, 2}, {7, 7}, {16, 18}, {22, 63}});
  const uint64_t expected[64] = {
      groups({{1, 3}, {5, 5}, {7, 9}, {11, 11}, {15, 15}}),
      groups({{0, 0}, {4, 4}, {12, 12}, {18, 19}, {21, 21}}),
      groups({{0, 0}, {4, 4}, {12, 12}, {18, 19}}),
      groups({{0, 0}, {3, 3}, {18, 18}}),
      groups({{1, 2}, {4, 4}, {6, 6}, {19, 19}}),
      groups({{0, 0}, {14, 14}, {18, 18}, {21, 21}}),
      groups({{4, 4}, {6, 6}}),
      groups({{0, 0}, {12, 12}, {18, 19}, {21, 21}}),
      groups({{0, 0}, {18, 18}, {21, 21}}),
      groups({{0, 0}, {18, 18}}),
      groups({{19, 19}}),
      groups({{0, 0}, {14, 14}, {18, 18}}),
      groups({{1, 2}, {7, 7}}),
      groups({{13, 13}}),
      groups({{5, 5}, {11, 11}, {15, 15}}),
      groups({{0, 0}, {14, 14}}),
      wide,
      wide,
      groups({{0, 3}, {5, 5}, {7, 9}, {11, 11}, {16, 18}, {22, 63}}),
      groups({{1, 2}, {4, 4}, {7, 7}, {10, 10}}),
      groups({{20, 20}}),
      groups({{1, 1}, {5, 5}, {7, 8}}),
  };
  const KtPhysicsCollisionSystem& filter = *simulation().getCollisionSystem();
  // Only the first 22 entries are spelled out, so the zeros behind them are not used and the later
  // groups are compared with the wide row.
  for (uint32_t g = 0; g < 64; ++g) EXPECT_EQ(filter.getGroupRow(g), g < 22 ? expected[g] : wide) << "group " << g;
}

TEST_F(CollisionFilterTest, Group16PairsWithGroup0ThoughRow0LacksIt) {
  installGameTable(*world);
  KtPhysicsSphereGeometry* kart = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.collisionGroup = 16; });
  KtPhysicsSphereGeometry* ground = sphere(1.0f);
  KtPhysicsSphereGeometry* pickup = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.collisionGroup = 10; });
  const KtPhysicsCollisionSystem& filter = *simulation().getCollisionSystem();
  EXPECT_EQ(world->groupsCollide(0, 16), 0u);
  // One row that names the other group is enough, in either argument order. Row 16 holds bit 0, so
  // the pair is allowed although row 0 lacks bit 16. Rows 16 and 10 do not name each other, so the
  // pickup is refused.
  EXPECT_TRUE(filter.allowsPair(*kart->getRecord(), *ground->getRecord()));
  EXPECT_TRUE(filter.allowsPair(*ground->getRecord(), *kart->getRecord()));
  EXPECT_FALSE(filter.allowsPair(*kart->getRecord(), *pickup->getRecord()));
  // The ray rule looks at the geometry's side alone: row 16 accepts a ray of group 0, but row 0
  // turns down a ray of group 16. Group 64 lies outside the filter and is refused.
  EXPECT_TRUE(filter.rayFilterAccepts(*kart->getRecord(), 0));
  EXPECT_FALSE(filter.rayFilterAccepts(*ground->getRecord(), 16));
  EXPECT_FALSE(filter.rayFilterAccepts(*ground->getRecord(), 64));
  for (KtPhysicsSphereGeometry* s : {kart, ground, pickup}) world->destroyObject(s);
}

TEST_F(CollisionFilterTest, AnExcludeMaskSilencesTheOtherSidesRowButNotExplicitMasks) {
  // The rows are still full here, so q's row would admit group 1 if the exclude mask on p did not
  // stop that second chance.
  KtPhysicsSphereGeometry* p = sphere(1.0f, [](KtPhysicsGeometryDesc& d) {
    d.collisionGroup = 1;
    d.excludeMask = 1ull << 2;
  });
  KtPhysicsSphereGeometry* q = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.collisionGroup = 2; });
  const KtPhysicsCollisionSystem& filter = *simulation().getCollisionSystem();
  // q has no exclude mask but its group is cut from p's mask; p has one, so rule 2 does not apply.
  EXPECT_FALSE(filter.allowsPair(*p->getRecord(), *q->getRecord()));
  // The masks are written straight into the records, after creation has applied the exclude mask.
  // One shared bit, 40, is then enough for the pair.
  q->getRecord()->collisionMask = 1ull << 40;
  p->getRecord()->collisionMask = 1ull << 40;
  EXPECT_TRUE(filter.allowsPair(*p->getRecord(), *q->getRecord())) << "shared explicit masks";
  world->destroyObject(p);
  world->destroyObject(q);
}

} // namespace
