// The broadphase: static pairs, grid columns, the pair pool limit, sweep-and-prune against a
// brute-force bounds test over a random motion script, and the swept-pass threshold.
#include "physics/collision/kt_physics_collision_system.h"
#include "base/core/memory/kt_memory_heap.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {
using kt_test::kHalfBox;
} // namespace

// These tests drive the collision system's pair bookkeeping through the fixture's world and read
// its counters, pair chains and workspaces directly. Bodies enter the broadphase when they are
// made, or when a test writes a pose with setTransform and then calls updateBody, and the pairs
// that result are compared with what the bounds predict. Later tests build separate workspaces, or
// a second collision system, over a byte-marked heap to see which storage has been written. The
// last one adds workers and looks at how the workspaces are divided. Derived fixtures change desc
// in their constructors, because SetUp builds the world from it afterwards.
class Broadphase : public KtTestWorld {
protected:
  KtPhysicsCollisionSystem& collision() { return *simulation().getCollisionSystem(); }
};

// The two fixed boxes span x from -0.5 to 0.5 and from 0 to 1, so their bounds do overlap. A count
// of zero therefore comes from both being static, not from distance.
TEST_F(Broadphase, TwoStaticGeometriesNeverPair) {
  KtPhysicsFixedObject* a = ktMakeFixedBox(*world, kHalfBox, ktPose(0, 0, 0));
  KtPhysicsFixedObject* b = ktMakeFixedBox(*world, kHalfBox, ktPose(0.5f, 0, 0));
  EXPECT_EQ(collision().getActivePairCount(), 0u);
  // Here x runs from -0.3 to 0.7 and y from 0 to 1, which meets both fixed boxes and gives two
  // pairs.
  KtPhysicsRigidBody* c = ktMakeBox(*world, kHalfBox, ktPose(0.2f, 0.5f, 0));
  EXPECT_EQ(collision().getActivePairCount(), 2u) << "the body pairs with both";
  world->destroyObject(c);
  EXPECT_EQ(collision().getActivePairCount(), 0u);
  world->destroyObject(a);
  world->destroyObject(b);
}

TEST_F(Broadphase, GridColumnsClampAtTheEdges) {
  // cellOf counts from 1 along the rows, so a column is (cell - 1) % 101. Positions beyond the
  // grid fall into the edge columns 0 and 100 instead of giving an index outside it.
  EXPECT_EQ(collision().getColumns(), 101);
  EXPECT_EQ((collision().cellOf(-6000.0f, 0.0f) - 1) % 101, 0);
  EXPECT_EQ((collision().cellOf(6000.0f, 0.0f) - 1) % 101, 100);
  EXPECT_EQ((collision().cellOf(-4950.0f, -4950.0f) - 1), 0);
}

class SmallPairPool : public Broadphase {
protected:
  // With room for one pair, the second overlap in a scene is already refused, so a few boxes are
  // enough to reach the limit.
  SmallPairPool() { desc.maxBroadPhaseCollisions = 1; }
};

// The boxes span x from -0.5 to 0.5 (a), 0.3 to 1.3 (b) and -1.3 to -0.3 (c). a overlaps both
// others while b and c stay 0.6 apart, so the single record goes to a and b, which were made
// first.
TEST_F(SmallPairPool, FullPoolMakesNoPairUntilOneIsFreedAndLogsOncePerStep) {
  KtCaptureLog log;
  KtPhysicsRigidBody* a = ktMakeBox(*world, kHalfBox, ktPose(0, 0, 0));
  KtPhysicsRigidBody* b = ktMakeBox(*world, kHalfBox, ktPose(0.8f, 0, 0));
  KtPhysicsRigidBody* c = ktMakeBox(*world, kHalfBox, ktPose(-0.8f, 0, 0));
  EXPECT_EQ(collision().getActivePairCount(), 1u);
  // c enters in a's place first: its pairs with a's partner b and with a are both refused.
  EXPECT_EQ(collision().getRefusedPairs(), 2u);
  // The refusals happened while the boxes were made. Two updates follow so that a message repeated
  // on the second one would raise the count above one.
  collision().updateBroadphase();
  collision().updateBroadphase();
  size_t lines = 0;
  for (const KtLogLine& line : log.lines()) lines += line.text.find("pair pool full") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u) << "one line for the step that refused";
  // Destroying b frees the record, yet the count drops to 0 although a and c still overlap: a
  // refused pair is not made up for when room appears.
  world->destroyObject(b);
  EXPECT_EQ(collision().getActivePairCount(), 0u);
  // c has to leave a's bounds and come back for the overlap to be seen as new. At x = -3 it ends
  // at -2.5, clear of a, and the return to -0.8 crosses a's lower side again. Each pose needs its
  // own updateBody, since that call brings the new bounds to the broadphase.
  KtPhysicsSimBody::setTransform(c->getRecord(), ktPose(-3, 0, 0), 0);
  collision().updateBody(c->getRecord());
  KtPhysicsSimBody::setTransform(c->getRecord(), ktPose(-0.8f, 0, 0), 0);
  collision().updateBody(c->getRecord());
  EXPECT_EQ(collision().getActivePairCount(), 1u) << "the freed record serves the next crossing";
  world->destroyObject(a);
  world->destroyObject(c);
}

namespace {
using PairSet = std::set<std::pair<const void*, const void*>>;

// The pairs the broadphase holds among the geometries, and the pairs of overlapping bounds.
void pairsAndOverlaps(const std::vector<KtCollisionGeometry*>& all, PairSet& found, PairSet& expected) {
  // The inner index starts past the outer one, so each two geometries are compared once and none
  // with itself.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      const KtCollisionGeometry* a = all[i];
      const KtCollisionGeometry* b = all[j];
      // A gap on one axis is enough to separate two boxes. The comparisons are strict, so bounds
      // that just touch count as overlapping.
      const bool apart = a->boundsMin.x > b->boundsMax.x || b->boundsMin.x > a->boundsMax.x ||
                         a->boundsMin.y > b->boundsMax.y || b->boundsMin.y > a->boundsMax.y ||
                         a->boundsMin.z > b->boundsMax.z || b->boundsMin.z > a->boundsMax.z;
      // Ordering the two addresses gives one key whichever geometry comes first, so both sets can
      // be compared directly. std::minmax returns references to the converted temporaries, so its
      // result must be used within this expression and not kept in an auto variable.
      if (!apart) expected.insert(std::minmax<const void*>(a, b));
    }
  // A pair hangs on the firstPairs chain of its first geometry, so walking that chain for each
  // geometry reaches the pairs without needing a chain for the second side.
  for (KtCollisionGeometry* g : all)
    for (KtPhysicsBroadphasePair* p = g->firstPairs; p != nullptr; p = p->firstNext)
      found.insert(std::minmax<const void*>(p->first, p->second));
}
} // namespace

TEST_F(Broadphase, SweepAndPruneMatchesBruteForceOverARandomMotionScript) {
  // The seed is fixed, but the distributions and the order in which function arguments are
  // evaluated may differ between compilers. No expected value depends on the numbers drawn,
  // because both sets are worked out from the same bounds.
  std::mt19937 rng(53);
  std::uniform_real_distribution<float> pos(-4.0f, 4.0f);
  std::uniform_real_distribution<float> step(-0.6f, 0.6f);
  std::vector<KtPhysicsRigidBody*> bodies;
  // One grid cell: every box after the first enters beside a neighbour.
  for (int i = 0; i < 40; ++i) bodies.push_back(ktMakeBox(*world, kHalfBox, ktPose(pos(rng), pos(rng), pos(rng))));
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {4, 0.5f, 4, 0}, ktPose(0, -4, 0));
  std::vector<KtCollisionGeometry*> all;
  for (KtPhysicsRigidBody* b : bodies) all.push_back(b->getFirstGeometry()->getRecord());
  all.push_back(floor->getFirstGeometry()->getRecord());
  // Pass -1 checks the pairs made by insertion alone, before anything moves. The 60 passes after
  // it check the pairs kept up by motion.
  for (int s = -1; s < 60; ++s) {
    for (KtPhysicsRigidBody* b : bodies) {
      if (s < 0) break;  // first as made
      KtVector4 p;
      b->getPosition(p);
      // A step of at most 0.6 on an axis is less than the box width of 1, so many overlaps last
      // for several steps while others begin or end. Bodies are updated one by one, so each update
      // works against neighbours that have not all moved yet.
      KtPhysicsSimBody::setTransform(b->getRecord(), ktPose(p.x + step(rng), p.y + step(rng), p.z + step(rng)), 0);
      collision().updateBody(b->getRecord());
    }
    PairSet found, expected;
    pairsAndOverlaps(all, found, expected);
    // Stopping at the first mismatch matters, because one lost pair would probably show again in
    // the steps after it.
    ASSERT_EQ(found, expected) << "step " << s;
    // The sets would hide a pair held twice, so the system's own count is compared as well.
    EXPECT_EQ(collision().getActivePairCount(), expected.size());
  }
  for (KtPhysicsRigidBody* b : bodies) world->destroyObject(b);
  world->destroyObject(floor);
  EXPECT_EQ(collision().getActivePairCount(), 0u);
}

TEST_F(Broadphase, InsertionFindsItsNeighbourInTheCellThenInRingsAround) {
  const float cell = 100.0f;  // the world's grid cell
  const float mid = 50.0f;     // the middle of a cell
  struct Case {
    const char* name;
    float dx, dz;      // of the new body from the one there
    int ring;          // of the new body's cell around the one there
    bool staticThere;  // the one there is a fixed object: another grid
    bool found;
  } cases[] = {
      {"same cell", 1.0f, 0.0f, 0, false, true},
      {"first ring", 1.2f * cell, 0.0f, 1, false, true},
      {"second ring, diagonal", 2.2f * cell, -2.2f * cell, 2, false, true},
      {"a fixed object is in the static grid", 1.0f, 0.0f, 0, true, false},
  };
  const int32_t columns = collision().getColumns();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taking 1 off gives a zero-based index that splits into column and row by % and /. The ring
    // is the larger of the two distances. For the diagonal case x = 50 + 220 = 270 lies two cells
    // up and z = 50 - 220 = -170 two cells down, so the ring is 2.
    const int32_t here = collision().cellOf(mid + c.dx, mid + c.dz) - 1;
    const int32_t origin = collision().cellOf(mid, mid) - 1;
    ASSERT_EQ(std::max(std::abs(here % columns - origin % columns), std::abs(here / columns - origin / columns)), c.ring);
    // Both arms are cast to the common base because the conditional operator needs one type. The
    // same flag later selects the cast back to the concrete type.
    KtPhysicsObject* there = c.staticThere ? static_cast<KtPhysicsObject*>(ktMakeFixedBox(*world, kHalfBox, ktPose(mid, 0, mid)))
                                           : static_cast<KtPhysicsObject*>(ktMakeBox(*world, kHalfBox, ktPose(mid, 0, mid)));
    KtPhysicsRigidBody* added = ktMakeBox(*world, kHalfBox, ktPose(mid + c.dx, 0, mid + c.dz));
    const KtCollisionGeometry* g = added->getFirstGeometry()->getRecord();
    // The new body is already in the grid at this point, so the search also has to pass over g
    // itself.
    const KtCollisionGeometry* w = collision().findNeighbour(g, collision().cellOf(mid + c.dx, mid + c.dz));
    const KtCollisionGeometry* thereRecord =
        c.staticThere ? static_cast<KtPhysicsFixedObject*>(there)->getFirstGeometry()->getRecord()
                      : static_cast<KtPhysicsRigidBody*>(there)->getFirstGeometry()->getRecord();
    EXPECT_EQ(w, c.found ? thereRecord : nullptr);
    // Pairing does not depend on the neighbour search. At dx = 1 the boxes meet at x = 50.5 and
    // are paired, even in the static case where the search returns null. The bodies 120 and 220
    // away get no pair.
    EXPECT_EQ(collision().findPair(g, thereRecord) != nullptr, c.dx < 1.5f) << "pairs as the bounds say";
    EXPECT_EQ(collision().findNeighbour(g, 0), nullptr) << "cell 0 takes no neighbour";
    // Both objects go before the next case, otherwise its search could find a leftover box.
    world->destroyObject(added);
    if (c.staticThere)
      world->destroyObject(static_cast<KtPhysicsFixedObject*>(there));
    else
      world->destroyObject(static_cast<KtPhysicsRigidBody*>(there));
  }
}

TEST_F(Broadphase, OnlyBodiesMovingFartherThanThreeQuartersOfTheirExtentTakeTheSweptPass) {
  // The floor's top is at 0.5 and both boxes reach down to 0.4, so each pairs with the floor and
  // the motion alone tells them apart.
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {4, 0.5f, 4, 0}, ktPose(0, 0, 0));
  KtPhysicsRigidBody* slow = ktMakeBox(*world, kHalfBox, ktPose(-2, 0.9f, 0));
  KtPhysicsRigidBody* fast = ktMakeBox(*world, kHalfBox, ktPose(2, 0.9f, 0));
  // Slow moved 0.3 (below 0.75 x 0.5), fast moved 0.4 (above).
  slow->getRecord()->previousReferenceFrame = ktPose(-2, 1.2f, 0);
  // The motion is the distance from the previous frame to the present pose: 1.3 - 0.9 = 0.4
  // against a threshold of 0.375.
  fast->getRecord()->previousReferenceFrame = ktPose(2, 1.3f, 0);
  collision().updateBroadphase();
  const KtPhysicsBroadphasePair* slowPair =
      collision().findPair(slow->getFirstGeometry()->getRecord(), floor->getFirstGeometry()->getRecord());
  const KtPhysicsBroadphasePair* fastPair =
      collision().findPair(fast->getFirstGeometry()->getRecord(), floor->getFirstGeometry()->getRecord());
  ASSERT_NE(slowPair, nullptr);
  ASSERT_NE(fastPair, nullptr);
  // The fast pair is the head and has no successor, so the collected list holds nothing else.
  EXPECT_EQ(collision().getCollectedPairs(), fastPair);
  EXPECT_EQ(fastPair->collectedNext, nullptr);
  EXPECT_NE(slowPair->sweptCount, -1);
  collision().collectContacts();
  (void)collision().wakeAndCollect(nullptr, 0);  // nothing sleeps here
  world->destroyObject(slow);
  world->destroyObject(fast);
  world->destroyObject(floor);
}

// This is the undivided case; with several workers the contact capacity is shared out between the
// workspaces.
TEST_F(Broadphase, WithoutWorkersOneWorkspaceWithTheFullCapacitiesRunsHere) {
  EXPECT_EQ(collision().getWorkspaceCount(), 1u);
  EXPECT_FALSE(collision().isThreaded());
  EXPECT_EQ(collision().getWorkspace(0)->contactCapacity, 10000u);
  EXPECT_EQ(collision().getWorkspace(0)->sweptCapacity, 1000u);
}

// Contact storage sized for thousands is built only as pairs reach it: the first pair's room at
// creation, then up to what a pair may write, never past the capacity; the resting boxes of a
// scene build a small part of the world's storage. The triangle sets' lists share one block.
TEST_F(Broadphase, ContactsAreBuiltAsPairsFirstReachThem) {
  KtCollisionWorkspaceDesc d;
  d.simulation = &simulation();
  d.contactsPerPair = 8;
  d.contactCapacity = 64;
  d.triangleSetCount = 3;
  d.triangleSetCapacity = 16;
  KtCollisionWorkspace* small = KtCollisionWorkspace::create(d);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->contactsBuilt, 8u);
  // The argument is a total and not an increment: 8 built contacts become 20, not 28. The later
  // request for 1000 stops at the capacity of 64.
  small->buildContacts(20);
  EXPECT_EQ(small->contactsBuilt, 20u);
  EXPECT_EQ(small->contacts[19].bodyA, nullptr) << "built as the constructor leaves it";
  EXPECT_EQ(small->contacts[19].solverIndexA, -1);
  small->buildContacts(1000);
  EXPECT_EQ(small->contactsBuilt, 64u);
  // Triangle sets are built as they are first taken, in order, and a reset keeps them built.
  EXPECT_EQ(small->triangleSetsBuilt, 0u);
  // A braced list is evaluated from left to right, so taken[0] is the first set handed out.
  KtTriangleSet* taken[3] = {small->takeTriangleSet(), small->takeTriangleSet(), small->takeTriangleSet()};
  EXPECT_EQ(small->takeTriangleSet(), nullptr) << "three sets";
  ASSERT_EQ(taken[2], &small->triangleSets[2]);
  EXPECT_EQ(small->triangleSetsBuilt, 3u);
  // Each set uses 16 hits followed by 16 candidates in the shared block, which is 32 entries. Set
  // 2 therefore starts 2 x 32 = 64 entries after set 0.
  EXPECT_EQ(taken[2]->hits, taken[0]->hits + 4 * 16);
  EXPECT_EQ(taken[2]->candidates, taken[2]->hits + 16);
  EXPECT_EQ(taken[2]->capacity, 16u);
  EXPECT_EQ(taken[2]->stamp, 1u);
  // Any distinct geometry address will do as a key here, and the scratch triangle of another set
  // supplies one.
  const KtCollisionGeometry* owner = &taken[1]->scratchTriangle;
  taken[0]->owner = owner;
  EXPECT_EQ(small->findTriangleSet(owner), taken[0]);
  // A reset drops the owners and starts handing out from the first set again, without building
  // anything twice.
  small->reset();
  EXPECT_EQ(small->findTriangleSet(owner), nullptr);
  EXPECT_EQ(taken[0]->owner, nullptr);
  EXPECT_EQ(small->takeTriangleSet(), taken[0]);
  EXPECT_EQ(taken[0]->stamp, 2u) << "the same set again, its stamp table kept";
  EXPECT_EQ(small->triangleSetsBuilt, 3u);
  KtCollisionWorkspace::destroy(small);

  const KtCollisionWorkspace& w = *collision().getWorkspace(0);
  EXPECT_EQ(w.contactsBuilt, w.contactsPerPair);
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {4, 0.5f, 4, 0}, ktPose(0, 0, 0));
  std::vector<KtPhysicsRigidBody*> boxes;
  // The boxes stand 2 apart and are 1 wide, so none touches another and each pairs with the floor
  // alone, which gives the three pairs used in the bound below.
  for (int i = 0; i < 3; ++i) boxes.push_back(ktMakeBox(*world, kHalfBox, ktPose(-2.0f + 2.0f * i, 0.95f, 0)));
  for (int frame = 0; frame < 30; ++frame) world->step(1.0f / 60.0f);
  EXPECT_LE(w.contactsBuilt, 3 * w.contactsPerPair) << "three pairs' room at most";
  for (KtPhysicsRigidBody* box : boxes) world->destroyObject(box);
  world->destroyObject(floor);
}

// What a workspace does not use yet stays as the heap left it: contacts past the first pair's
// room, the swept records and the triangle sets not taken.
TEST_F(Broadphase, WorkspaceStorageIsWrittenOnlyAsItIsUsed) {
  // The arena is filled with a known byte so that storage nobody has written can be recognised.
  // One changed byte in a range is enough to make marked() false.
  constexpr uint8_t kMark = 0xA5;
  std::vector<uint8_t> arena(512 << 10, kMark);
  KtMemoryHeap heap(arena.data(), static_cast<uint32_t>(arena.size()), KtPoolParams("marked"));
  KtIAllocPool* const saved = simulation().allocator;
  // The workspace takes its memory from the simulation's allocator, so that pointer is exchanged
  // for the marked heap. It must be put back before the local heap and arena go out of scope.
  simulation().allocator = &heap;
  KtCollisionWorkspaceDesc d;
  d.simulation = &simulation();
  d.contactsPerPair = 8;
  d.contactCapacity = 64;
  d.sweptCapacity = 100;
  d.triangleSetCount = 3;
  d.triangleSetCapacity = 16;
  KtCollisionWorkspace* w = KtCollisionWorkspace::create(d);
  ASSERT_NE(w, nullptr);
  auto marked = [&](const void* from, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(from);
    return std::all_of(p, p + bytes, [&](uint8_t b) { return b == kMark; });
  };
  // The first pair's room is 8 of the 64 contacts, which leaves 56 untouched.
  EXPECT_TRUE(marked(w->contacts + 8, 56 * sizeof(KtPhysicsContactConstraint)));
  EXPECT_TRUE(marked(w->sweptContacts, 100 * sizeof(KtSweptContact)));
  EXPECT_TRUE(marked(w->triangleSets, 3 * sizeof(KtTriangleSet)));
  ASSERT_EQ(w->takeTriangleSet(), &w->triangleSets[0]);
  EXPECT_FALSE(marked(&w->triangleSets[0], sizeof(KtTriangleSet)));
  EXPECT_TRUE(marked(&w->triangleSets[1], 2 * sizeof(KtTriangleSet)));
  w->reset();
  EXPECT_TRUE(marked(&w->triangleSets[1], 2 * sizeof(KtTriangleSet))) << "a reset clears only built sets";
  EXPECT_TRUE(marked(w->sweptContacts, 100 * sizeof(KtSweptContact))) << "and only swept records handed back";
  KtCollisionWorkspace::destroy(w);
  simulation().allocator = saved;
  EXPECT_TRUE(ktPoolIsEmpty(heap));
}

// The grid's cell heads are cleared a block at a time as geometries first enter a block: a ray
// over the whole grid of a collision system whose heap still holds old bytes meets nothing.
TEST_F(Broadphase, GridBlocksNoGeometryEnteredHoldNone) {
  // If a cell block were read before being cleared, these bytes would look like non-null list
  // heads, and the ray would follow them.
  std::vector<uint8_t> arena(1 << 20, 0xA5);
  KtMemoryHeap heap(arena.data(), static_cast<uint32_t>(arena.size()), KtPoolParams("marked"));
  KtIAllocPool* const saved = simulation().allocator;
  simulation().allocator = &heap;
  KtPhysicsCollisionSettings settings;
  settings.maxBroadPhaseCollisions = 16;
  settings.maxContactPoints = 16;
  settings.maxContacts = 64;
  settings.maxNewContacts = 16;
  {
    KtPhysicsCollisionSystem grid(&simulation(), settings);
    ASSERT_EQ(grid.init(), 0);
    ASSERT_EQ(grid.getColumns() * grid.getRows(), 101 * 101);
    // Starting at 0 shows that castRay itself writes the 1.0 that stands for a ray reaching its
    // end.
    float fraction = 0.0f;
    KtVector4 normal;
    uint32_t surface = 0;
    EXPECT_EQ(grid.castRay({-4900, 5, -4900, 1}, {4900, 5, 4900, 1}, 1, fraction, normal, surface), nullptr);
    EXPECT_EQ(fraction, 1.0f);
  }
  simulation().allocator = saved;
  EXPECT_TRUE(ktPoolIsEmpty(heap));
}

class WorkerBroadphase : public Broadphase {
protected:
  // The member is constructed before the constructor body runs, so the set exists when desc
  // receives it.
  WorkerBroadphase() : workers(1) { desc.collisionWorkerSet = workers.set(); }
  KtTestWorkers workers;
};

TEST_F(WorkerBroadphase, JobsAreRebuiltWhenTheWorkerCountChanges) {
  EXPECT_EQ(collision().getWorkspaceCount(), 1u);
  EXPECT_TRUE(collision().isThreaded());
  // Adding workers changes nothing by itself; the next updateBroadphase sees the new count and
  // rebuilds. Three workers get 10000 / 3 = 3333 contacts each, and 1 + 2 + 70 = 73 workers are
  // cut to 64.
  workers.add(2);
  collision().updateBroadphase();
  EXPECT_EQ(collision().getWorkspaceCount(), 3u);
  EXPECT_EQ(collision().getWorkspace(0)->contactCapacity, 10000u / 3u);
  workers.add(70, false);  // idle workers: the set serves at most 64
  collision().updateBroadphase();
  EXPECT_EQ(collision().getWorkspaceCount(), 64u) << "one wait covers at most 64 job signals";
}
