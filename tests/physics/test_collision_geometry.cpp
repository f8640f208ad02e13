// The shared collision geometry record: construction with and without a description, the
// handle behind it, ids, bounds with motion, masks, grid chains and triangle caches.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

namespace Flag = KtCollisionGeometryFlags;

// These tests check the record behind a collision geometry, from its construction to its removal.
// Spheres built on the stack, with or without a description, show the starting flags, transforms
// and masks as well as the list handling that needs no world. Spheres made through the world add
// the handle, the id counter, the material lookup and the broadphase. Many helpers are static
// functions that take the record as their first argument, so the tests can call them on bare
// records and then read the fields.
TEST(CollisionGeometryTest, WithoutADescriptionItIsAScratchGeometry) {
  const KtCollisionSphere g(nullptr, 1.0f);
  EXPECT_EQ(g.simulation, nullptr);
  EXPECT_EQ(g.flags, Flag::rayQueryable | Flag::limitAlways);
  // -1 means that the geometry is in no grid cell.
  EXPECT_EQ(g.gridCell, -1);
  EXPECT_EQ(g.contactLimit, FLT_MAX);
  EXPECT_EQ(g.slopeContactLimit, FLT_MAX);
  EXPECT_EQ(g.type, kPhysicsGeometrySphere);
  // Without an owner the record refers to its own world matrix, so transformRef and the row
  // pointers have a valid target from the start.
  EXPECT_EQ(g.transformRef, &g.worldTransform);
  EXPECT_EQ(g.rowPos, &g.worldTransform.col[3]);
  // There is a lower and an upper endpoint for each of the three axes, with the lower ones at even
  // indices. Each points back to its geometry, so an endpoint met in a sorted list leads to its
  // owner.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g.endpoints[i].geometry, &g);
    EXPECT_EQ(g.endpoints[i].isLower, i % 2 == 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(g.handle, nullptr);
  EXPECT_EQ(g.material, nullptr);
  EXPECT_EQ(KtCollisionGeometry::getDebugColour(&g), 0x80ffffffu) << "no material";
}

// Each case pairs a setter for one description byte with the bit expected from it. The lambdas
// capture nothing, so they convert to plain function pointers.
struct FlagCase {
  const char* name;
  void (*set)(KtCollisionGeometryDesc&);
  uint32_t bit;
};

TEST(CollisionGeometryTest, EachDescriptionByteSetsItsFlag) {
  const FlagCase cases[] = {
      {"sensor", [](KtCollisionGeometryDesc& d) { d.sensor = 1; }, Flag::sensor},
      {"ray queryable", [](KtCollisionGeometryDesc& d) { d.rayQueryable = 1; }, Flag::rayQueryable},
      {"limit role A", [](KtCollisionGeometryDesc& d) { d.limitRoleA = 1; }, Flag::limitRoleA},
      {"limit role B", [](KtCollisionGeometryDesc& d) { d.limitRoleB = 1; }, Flag::limitRoleB},
      {"bit 6", [](KtCollisionGeometryDesc& d) { d.bit6 = 1; }, Flag::bit6},
      {"debug colour", [](KtCollisionGeometryDesc& d) { d.hasDebugColour = 1; }, Flag::hasDebugColour},
      {"density", [](KtCollisionGeometryDesc& d) { d.isDensity = 1; }, Flag::isDensity},
      {"local transform", [](KtCollisionGeometryDesc& d) { d.hasLocalTransform = 1; }, Flag::hasLocalTransform},
      {"bit 11", [](KtCollisionGeometryDesc& d) { d.bit11 = 1; }, Flag::bit11},
      {"limit always", [](KtCollisionGeometryDesc& d) { d.limitAlways = 1; }, Flag::limitAlways},
      {"exempt role A", [](KtCollisionGeometryDesc& d) { d.exemptRoleA = 1; }, Flag::exemptRoleA},
      {"exempt role B", [](KtCollisionGeometryDesc& d) { d.exemptRoleB = 1; }, Flag::exemptRoleB},
  };
  for (const FlagCase& c : cases) {
    // A fresh description for each case keeps the bytes set by earlier cases out of the result.
    KtCollisionGeometryDesc d;
    const KtCollisionSphere plain(&d, 1.0f);
    EXPECT_EQ(plain.flags, 0u) << "a description replaces bits 1 and 14";
    c.set(d);
    const KtCollisionSphere g(&d, 1.0f);
    // Comparing the whole word, and not just the bit, also shows that the byte sets no other flag.
    EXPECT_EQ(g.flags, c.bit) << c.name;
  }
}

TEST(CollisionGeometryTest, TheSmallBitFollowsTheSphereRadius) {
  KtCollisionGeometryDesc d;
  EXPECT_TRUE(KtCollisionSphere(&d, 0.19f).hasFlag(Flag::small));
  // The limit is exclusive: a radius of exactly 0.2 is no longer small.
  EXPECT_FALSE(KtCollisionSphere(&d, 0.2f).hasFlag(Flag::small));
}

TEST(CollisionGeometryTest, TheLocalTransformIsNormalisedAndTheWorldMatrixStartsAtIdentity) {
  KtCollisionGeometryDesc d;
  d.hasLocalTransform = 1;
  d.localTransform = ktTranslation(1.0f, 2.0f, 3.0f);
  // The w values 5 and 7 are deliberately wrong for an affine matrix. Construction sets them to 0
  // and 1 and keeps the translation.
  d.localTransform.col[0].w = 5.0f;
  d.localTransform.col[3].w = 7.0f;
  const KtCollisionSphere g(&d, 1.0f);
  EXPECT_EQ(g.localTransform.col[0].w, 0.0f);
  EXPECT_EQ(g.localTransform.col[3].w, 1.0f);
  EXPECT_EQ(g.localTransform.col[3].y, 2.0f);
  // The local offset is not yet part of the world matrix, which still has no translation after
  // construction.
  EXPECT_EQ(g.worldTransform.col[3].x, 0.0f);
  EXPECT_EQ(g.worldTransform.col[0].x, 1.0f);
}

TEST(CollisionGeometryTest, MasksComeFromTheDescription) {
  KtCollisionGeometryDesc d;
  d.collisionMask = 0xf0;
  d.excludeMask = 0x30;
  const KtCollisionSphere g(&d, 1.0f);
  // The excluded bits are taken out of the explicit mask: 0xf0 without 0x30 leaves 0xc0. The
  // inverted exclude mask is kept separately for use on the group row.
  EXPECT_EQ(g.collisionMask, 0xc0u);
  EXPECT_EQ(g.groupRowMask, ~0x30ull);
}

using CollisionGeometryWorldTest = KtTestWorld;

TEST_F(CollisionGeometryWorldTest, TheHandleSitsAtTheNext16ByteBoundaryAndPointsBack) {
  KtPhysicsSphereGeometry* h = sphere(0.5f, [](KtPhysicsGeometryDesc& d) { d.tag = KtPhysics::makeTag("BALL"); });
  ASSERT_NE(h, nullptr);
  KtCollisionGeometry* g = h->getRecord();
  // Adding 15 and clearing the low four bits rounds up to a multiple of 16: a record ending at
  // 0x10c8 has its handle at 0x10d0, and one ending at 0x10d0 needs no gap.
  const uintptr_t expected = (reinterpret_cast<uintptr_t>(g) + sizeof(KtCollisionSphere) + 15) & ~uintptr_t(15);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h), expected);
  EXPECT_EQ(g->handle, h);
  EXPECT_EQ(h->getType(), kPhysicsGeometrySphere);
  EXPECT_EQ(h->tag, KtPhysics::makeTag("BALL"));
  EXPECT_EQ(h->getUserData(), 0u);
  EXPECT_EQ(g->simulation, &simulation());
  // Both owner pointers stay null until the geometry is added to a fixed object or a body.
  EXPECT_EQ(g->fixedObject, nullptr);
  EXPECT_EQ(g->body, nullptr);
  world->destroyObject(h);
}

TEST_F(CollisionGeometryWorldTest, IdsComeFromTheSimulationsCounter) {
  // The counter is read before anything is made because it holds the id that the next geometry
  // will get.
  const uint32_t next = simulation().geometryIdCounter;
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  KtPhysicsSphereGeometry* b = sphere(1.0f);
  EXPECT_EQ(a->getRecord()->id, next);
  EXPECT_EQ(b->getRecord()->id, next + 1);
  EXPECT_EQ(simulation().geometryIdCounter, next + 2);
  world->destroyObject(a);
  world->destroyObject(b);
}

TEST_F(CollisionGeometryWorldTest, BoundsAreWidenedByTheMotionVector) {
  // A shell of zero makes the bounds exactly the sphere, so the expected values are just centre
  // plus or minus 1.
  KtPhysicsSphereGeometry* h = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.shellRadius = 0.0f; });
  const KtVector4 motion = {-1.0f, 0.0f, 2.0f, 0.0f};
  KtCollisionBounds still;
  KtCollisionBounds moving;
  KtCollisionGeometry::computeBounds(h->getRecord(), ktTranslation(10, 20, 30), nullptr, still);
  // The motion widens the box on the side it points to and leaves the opposite side alone. For x,
  // -1 takes the minimum from 9 to 8 and the maximum stays 11; for z, +2 takes the maximum from 31
  // to 33 and the minimum stays 29.
  KtCollisionGeometry::computeBounds(h->getRecord(), ktTranslation(10, 20, 30), &motion, moving);
  EXPECT_FLOAT_EQ(still.min.x, 9.0f);
  EXPECT_FLOAT_EQ(still.max.z, 31.0f);
  EXPECT_FLOAT_EQ(moving.min.x, still.min.x - 1.0f);
  EXPECT_FLOAT_EQ(moving.max.x, still.max.x);
  EXPECT_FLOAT_EQ(moving.min.y, still.min.y);
  EXPECT_FLOAT_EQ(moving.max.y, still.max.y);
  EXPECT_FLOAT_EQ(moving.min.z, still.min.z);
  EXPECT_FLOAT_EQ(moving.max.z, still.max.z + 2.0f);
  world->destroyObject(h);
}

TEST_F(CollisionGeometryWorldTest, AnAllOnesExcludeMaskLeavesNoCollisionBit) {
  auto excludeAll = [](KtPhysicsGeometryDesc& d) {
    d.collisionMask = ~0ull;
    d.excludeMask = ~0ull;
  };
  KtPhysicsSphereGeometry* a = sphere(1.0f, excludeAll);
  KtPhysicsSphereGeometry* b = sphere(1.0f, excludeAll);
  const KtPhysicsCollisionSystem& filter = *simulation().getCollisionSystem();
  // All bits less all bits leaves 0, and the mask for the group row is 0 too. Neither source can
  // supply a bit, so even the full default rows admit no pair and no ray.
  EXPECT_EQ(a->getRecord()->collisionMask, 0u);
  EXPECT_EQ(filter.effectiveMask(*a->getRecord()), 0u);
  EXPECT_FALSE(filter.allowsPair(*a->getRecord(), *b->getRecord()));
  EXPECT_FALSE(filter.rayFilterAccepts(*a->getRecord(), 0));
  world->destroyObject(a);
  world->destroyObject(b);
}

TEST_F(CollisionGeometryWorldTest, AnUnknownMaterialGivesTheDefaultWithCode2) {
  ASSERT_EQ(world->initMaterialTable(2, 0, 16), KtErr::kOk);
  // The entry is named before the spheres are made, since creation looks the material up by this
  // tag.
  world->getMaterial(1)->name = KtPhysics::makeTag("ICE_");
  KtErrorScope scope;
  KtPhysicsSphereGeometry* known = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.materialId = KtPhysics::makeTag("ICE_"); });
  EXPECT_EQ(scope.code, KtErr::kOk);
  EXPECT_EQ(known->getRecord()->material, world->getMaterial(1));
  // A missing material does not stop creation: the geometry exists, uses entry 0, and the error
  // code alone reports the miss.
  KtPhysicsSphereGeometry* unknown = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.materialId = KtPhysics::makeTag("MUD_"); });
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(unknown->getRecord()->material, world->getMaterial(0));
  EXPECT_EQ(KtCollisionGeometry::getDebugColour(unknown->getRecord()), 0xb4ffffffu) << "the material's colour";
  // Refreshing repeats the lookup on an existing record, so a geometry that fell back to the
  // default can still get its material.
  KtCollisionGeometry::refreshMaterial(unknown->getRecord(), KtPhysics::makeTag("ICE_"));
  EXPECT_EQ(unknown->getRecord()->material, world->getMaterial(1));
  world->destroyObject(known);
  world->destroyObject(unknown);
}

TEST_F(CollisionGeometryWorldTest, DestructionLeavesTheBroadphaseAndClearsTheLastQuery) {
  KtPhysicsSphereGeometry* h = sphere(1.0f);
  KtPhysicsFixedObject* fixed = world->getDefaultFixedObject();
  // Adding the sphere to a fixed object also enters it in the broadphase, so its destruction has
  // two places to leave.
  ASSERT_EQ(fixed->addGeometry(h), KtErr::kOk);
  KtPhysicsCollisionSystem& collision = *simulation().getCollisionSystem();
  EXPECT_TRUE(collision.contains(h->getRecord()));
  simulation().lastQueryGeometry[0] = h->getRecord();
  // The second slot gets an unrelated non-null address. Finding it null afterwards shows that both
  // slots are cleared together when one of them names the destroyed geometry.
  simulation().lastQueryGeometry[1] = &collision;
  // The sphere is destroyed while still attached, so this call has to unlink it from its owner as
  // well.
  world->destroyObject(h);
  EXPECT_EQ(collision.getGeometryCount(), 0u);
  EXPECT_EQ(fixed->getFirstGeometry(), nullptr);
  EXPECT_EQ(simulation().lastQueryGeometry[0], nullptr);
  EXPECT_EQ(simulation().lastQueryGeometry[1], nullptr);
}

TEST(CollisionGeometryTest, GridCellsChainAtTheHeadAndUnlink) {
  KtCollisionGeometry* heads[4] = {};
  KtCollisionSphere a(nullptr, 1.0f);
  KtCollisionSphere b(nullptr, 1.0f);
  KtCollisionGeometry::setGridCell(&a, 2, heads);
  // A newcomer becomes the head of its cell's list, so b stands before a and a's gridPrev points
  // to b.
  KtCollisionGeometry::setGridCell(&b, 2, heads);
  EXPECT_EQ(heads[2], &b);
  EXPECT_EQ(b.gridNext, &a);
  EXPECT_EQ(a.gridPrev, &b);
  // Setting the cell a geometry already has must leave the links alone; inserting b again could
  // make it its own neighbour.
  KtCollisionGeometry::setGridCell(&b, 2, heads);
  EXPECT_EQ(heads[2], &b) << "the same cell changes nothing";
  // Cell -1 takes the geometry out without entering it elsewhere. The next geometry becomes the
  // head, and its gridPrev must go back to null.
  KtCollisionGeometry::setGridCell(&b, -1, heads);
  EXPECT_EQ(heads[2], &a);
  EXPECT_EQ(a.gridPrev, nullptr);
  EXPECT_EQ(b.gridCell, -1);
  // Moving to another cell unlinks from the old list first, which leaves cell 2 empty.
  KtCollisionGeometry::setGridCell(&a, 3, heads);
  EXPECT_EQ(heads[2], nullptr);
  EXPECT_EQ(heads[3], &a);
}

TEST(CollisionGeometryTest, ATriangleCacheIsFoundOnlyWhileItHoldsTriangles) {
  KtCollisionSphere g(nullptr, 1.0f);
  KtCollisionSphere other(nullptr, 1.0f);
  KtCollisionSphere third(nullptr, 1.0f);
  // This cache has a matching key but no triangles, so a lookup for that key must give null and
  // not an empty cache.
  KtPhysicsTriangleCache empty;
  empty.key = &other;
  KtPhysicsTriangleCache full;
  full.key = &third;
  full.triangleCount = 3;
  // The empty cache comes second in the list, so the first lookup below has to go past the full
  // one to reach it.
  full.next = &empty;
  g.triangleCaches = &full;
  EXPECT_EQ(KtCollisionGeometry::findTriangleCache(&g, &other), nullptr);
  EXPECT_EQ(KtCollisionGeometry::findTriangleCache(&g, &third), &full);
  EXPECT_EQ(KtCollisionGeometry::findTriangleCache(&g, &g), nullptr);
  // The caches are locals declared after g and are destroyed before it. Detaching them keeps g
  // from pointing at dead objects when its own destructor runs.
  g.triangleCaches = nullptr;
}

TEST(CollisionGeometryTest, BindingAnOwnerMatrixPointsTheRowsAtIt) {
  KtCollisionSphere g(nullptr, 1.0f);
  const KtMatrix4 owner = ktTranslation(4, 5, 6);
  // The record keeps the address of the matrix and not a copy, so the owner's matrix must outlive
  // the binding. The row pointers lead straight to its columns, with the position in column 3.
  KtCollisionGeometry::bindOwnerTransform(&g, &owner);
  EXPECT_EQ(g.transformRef, &owner);
  EXPECT_EQ(g.rowY, &owner.col[1]);
  EXPECT_EQ(g.rowPos->z, 6.0f);
  // Binding null clears the row pointers too and does not return to the record's own world matrix,
  // so they must not be read until another matrix is bound.
  KtCollisionGeometry::bindOwnerTransform(&g, nullptr);
  EXPECT_EQ(g.transformRef, nullptr);
  EXPECT_EQ(g.rowX, nullptr);
  EXPECT_EQ(g.rowPos, nullptr);
}

} // namespace
