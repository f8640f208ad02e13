// Triangle-list contacts: the tree walks, the crossing test, grouping and reduction of the
// records, the pair routines with a list second (clusters, line depths, the fallback, swept
// sub-steps), and bodies coming to rest on a list with one hash on any worker count.
#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_indexed_triangle_contacts.h"
#include "physics/collision/kt_physics_contact_set.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/shapes/kt_physics_triangle_list.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
using namespace KtPhysicsMath;

// Corners of a box, numbered by their sign bits (x 1, y 2, z 4).
std::vector<KtVector4> boxCorners(const KtVector4& centre, const KtVector4& half) {
  std::vector<KtVector4> v;
  // Bit 0 of i picks the side on x, bit 1 the side on y and bit 2 the side on z, so corner 5
  // (binary 101) lies at +x, -y, +z. The triangle table that follows relies on this order.
  for (int i = 0; i < 8; ++i)
    v.push_back(point(centre.x + ((i & 1) ? half.x : -half.x), centre.y + ((i & 2) ? half.y : -half.y),
                      centre.z + ((i & 4) ? half.z : -half.z)));
  return v;
}

// Two triangles a face, in the order -x, +x, -y, +y, -z, +z. All twelve are wound alike: for {1,
// 5, 7} the cross product of the edges leaving corner 1 points to -x, into the box. The top face
// is split from corner 2 to corner 7, which is the line x = z on a square box centred on the
// origin; several tests pick their positions to stay off such diagonals.
const std::vector<uint32_t> kBoxTriangles = {0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3, 0, 4, 5, 0, 5, 1,
                                             2, 3, 7, 2, 7, 6, 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5};

// Builds a record by hand in the form the crossing test writes. The weight is the segment's
// length, and groupCentre averages with it, so a segment from a point to itself has weight 0.
KtTriangleContact segment(const KtVector4& a, const KtVector4& b) {
  KtTriangleContact r;
  r.pointA = a;
  r.pointB = b;
  r.weight = length3(sub(b, a));
  return r;
}

// Fixture for the list tests. slab() goes through list(), which fills the descriptor, and the
// tests hand the geometries to the pair routines as records through rec(). A test destroys what it
// created itself, before the fixture takes the world down.
class TriangleListContactsTest : public KtTestWorld {
protected:
  // A closed box of triangles: lists meet other shapes as solids.
  KtPhysicsIndexedTrianglesGeometry* slab(const KtVector4& centre, const KtVector4& half, uint32_t flag = 0) {
    // The corners are held in a member since the descriptor takes a bare pointer to them. The next
    // slab() call replaces them, so a test that needs a second list beside the first passes its
    // own array to list().
    vertices = boxCorners(centre, half);
    return list(vertices, kBoxTriangles, flag);
  }
  KtPhysicsIndexedTrianglesGeometry* list(const std::vector<KtVector4>& v, const std::vector<uint32_t>& indices,
                                          uint32_t flag = 0) {
    KtPhysicsGeometryDesc d;
    d.typeParams.p[0] = v.data();
    d.typeParams.p[1] = indices.data();
    d.typeParams.u[4] = static_cast<uint32_t>(v.size());
    // The descriptor counts triangles, not indices: the 36 entries of the box table give 12. The
    // division drops a remainder, so the index array has to be a multiple of three long.
    d.typeParams.u[5] = static_cast<uint32_t>(indices.size() / 3);
    d.typeParams.f[6] = 100.0f;
    d.typeParams.u[7] = flag;
    // With a shell of zero the depths expected in the tests are the plain overlap of the shapes: a
    // bottom at -0.1 under a top at 0 gives 0.1.
    d.shellRadius = 0.0f;
    d.rayQueryable = 1;
    KtPhysicsIndexedTrianglesGeometry* g = world->createIndexedTrianglesGeometry(d);
    EXPECT_NE(g, nullptr);
    return g;
  }
  KtPhysicsBoxGeometry* box(const KtVector4& half) {
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = half;
    g.shellRadius = 0.0f;
    return world->createBoxGeometry(g, nullptr);
  }
  static KtCollisionGeometry* rec(KtPhysicsGeometry* g) { return g->getRecord(); }

  std::vector<KtVector4> vertices;
  KtCollisionWorkspace workspace;
};

TEST_F(TriangleListContactsTest, CrossingTrianglesGiveTheirSharedSegment) {
  // The floor lies in y = 0 and is 2.4 wide at z = 0. The upright triangle's slanted edges pass y
  // = 0 at x = -0.5 and x = 0.5, so the shared segment lies wholly inside the floor and its weight
  // is its length, 1.
  const KtVector4 floor[3] = {point(-2, 0, -2), point(2, 0, -2), point(0, 0, 3)};
  struct Case {
    const char* name;
    KtVector4 b[3];
    int32_t hit;
    float weight;
  };
  const Case cases[] = {
      {"upright through the floor", {point(-1, -1, 0), point(1, -1, 0), point(0, 1, 0)}, 1, 1.0f},
      {"above the floor", {point(-1, 1, 0), point(1, 1, 0), point(0, 2, 0)}, 0, 0.0f},
      {"touching it at a corner", {point(-1, 1, 0), point(1, 1, 0), point(0, 0, 0)}, 0, 0.0f},
      {"lying in it", {point(-1, 0, 0), point(1, 0, 0), point(0, 0, 1)}, 0, 0.0f},
      {"crossing its plane beside it", {point(5, -1, 0), point(7, -1, 0), point(6, 1, 0)}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    // The nines lie away from all the triangles in the table, so a miss that still wrote to the
    // record would show up in the check on pointA.x.
    KtTriangleContact out = segment(point(9, 9, 9), point(9, 9, 9));
    EXPECT_EQ(KtPhysicsTriangleList::intersectTriangles(floor, c.b, out), c.hit) << c.name;
    if (c.hit == 0) {
      EXPECT_EQ(out.pointA.x, 9.0f) << c.name << ": the record is untouched";
      continue;
    }
    EXPECT_NEAR(out.weight, c.weight, 1e-5f) << c.name;
    // Which end of the segment becomes pointA is left open, so the ends are compared as a smaller
    // and a larger x.
    EXPECT_NEAR(std::fmin(out.pointA.x, out.pointB.x), -0.5f, 1e-5f) << c.name;
    EXPECT_NEAR(std::fmax(out.pointA.x, out.pointB.x), 0.5f, 1e-5f) << c.name;
    EXPECT_NEAR(out.pointA.y, 0.0f, 1e-6f) << c.name;
  }
}

TEST_F(TriangleListContactsTest, TheWalkCullsByBoundsAndSpheresAndStopsAddingAtCapacity) {
  KtPhysicsIndexedTrianglesGeometry* h = slab(point(0, 0, 0), direction(2, 0.5f, 2));
  const KtPhysicsTriangleList* l = h->triangles;
  KtTriangleContact contacts[16];
  // Outside the list's bounds: no node is entered.
  const KtVector4 far[3] = {point(5, -1, 0), point(6, -1, 0), point(5, 1, 0)};
  int32_t count = 0;
  EXPECT_EQ(KtPhysicsTriangleList::collideTriangle(l, far, contacts, count, 16), 0);
  EXPECT_EQ(count, 0);
  // Through the top face: records, and the same walk at capacity adds nothing more.
  const KtVector4 through[3] = {point(-1, 0, 0.3f), point(1, 0, 0.3f), point(0, 1, 0.3f)};
  // The triangle meets the top face, y = 0.5, along x from -0.5 to 0.5 at z = 0.3. The face's
  // diagonal passes x = 0.3 there, so both top triangles are crossed.
  const int32_t walked = KtPhysicsTriangleList::collideTriangle(l, through, contacts, count, 16);
  EXPECT_GT(walked, 0);
  EXPECT_GT(count, 0);
  // count goes in and comes out: a walk appends behind the records already held. Passing found as
  // the capacity makes the second walk start with a full array, and its return value must still
  // equal the first walk's, so that value does not depend on records being stored.
  const int32_t found = count;
  EXPECT_EQ(KtPhysicsTriangleList::collideTriangle(l, through, contacts, count, found), walked)
      << "the walk still descends";
  EXPECT_EQ(count, found);
  world->destroyObject(h);
}

TEST_F(TriangleListContactsTest, QuerySpheresTouchingANodeExactlyDoNotOverlapIt) {
  KtPhysicsIndexedTrianglesGeometry* h =
      list({point(0, 0, 0), point(1, 0, 0), point(0, 0, 1)}, {0, 1, 2});
  KtPhysicsTriangleList* l = h->triangles;
  // The node's sphere is set by hand so that the sum is exact: radius 1 at the origin and a query
  // of radius 2 at x = 3 give 1 + 2 = 3, the distance itself. Touching must count as a miss.
  l->nodes[0].centre = point(0, 0, 0);
  l->nodes[0].radius = 1.0f;
  const KtVector4 tri[3] = {point(3, 0, 0), point(3, 1, 0), point(3, 0, 1)};
  KtTriangleContact contacts[4];
  int32_t count = 0;
  EXPECT_EQ(KtPhysicsTriangleList::collideTree(0, l, tri, point(3, 0, 0), 2.0f, contacts, count, 4), 0);
  // The result 1 is not a count of contacts: the query triangle stays at x = 3 while the list's
  // triangle ends at x = 1. It shows that the node was entered once the radii summed to 3.001.
  EXPECT_EQ(KtPhysicsTriangleList::collideTree(0, l, tri, point(3, 0, 0), 2.001f, contacts, count, 4), 1);
  count = 0;
  EXPECT_EQ(KtPhysicsTriangleList::collideSphere(l, point(3, 0, 0), 2.0f, contacts, count, 4), 0);
  world->destroyObject(h);
}

TEST_F(TriangleListContactsTest, RecordsJoinedEndToEndFormContiguousGroups) {
  // Two chains (three and two records) and a lone record, interleaved.
  KtTriangleContact r[6] = {
      segment(point(0, 0, 0), point(1, 0, 0)),    segment(point(10, 0, 0), point(11, 0, 0)),
      segment(point(5, 5, 5), point(5, 6, 5)),    segment(point(2, 0, 0), point(1, 0, 0)),
      segment(point(11, 0, 0), point(11, 0, 1)), segment(point(2, 0, 0), point(2, 0, 1)),
  };
  int32_t sizes[6];
  // cluster sorts the records in place and writes one size per group. Records 0, 3 and 5 form the
  // first chain although record 3 runs backwards, from x = 2 to x = 1, so ends are matched
  // whichever way a record points. Groups come out in the order of their first records, here 0, 1
  // and 2.
  ASSERT_EQ(KtPhysicsContactSet::cluster(r, 6, sizes), 3);
  EXPECT_EQ(sizes[0], 3);
  EXPECT_EQ(sizes[1], 2);
  EXPECT_EQ(sizes[2], 1);
  for (int i = 0; i < 3; ++i) EXPECT_LT(r[i].pointA.x, 3.0f) << "the first chain first";
  for (int i = 3; i < 5; ++i) EXPECT_GE(r[i].pointA.x, 10.0f);
  EXPECT_EQ(r[5].pointA.y, 5.0f);
  // Ends a thousandth of the longer record apart or more stay apart.
  KtTriangleContact gap[2] = {segment(point(0, 0, 0), point(1, 0, 0)), segment(point(1.001f, 0, 0), point(2, 0, 0))};
  // The ends are 0.001 apart and the longer record has length 1, which puts the gap right at the
  // limit. Both records therefore stay groups of their own.
  EXPECT_EQ(KtPhysicsContactSet::cluster(gap, 2, sizes), 2);
}

TEST_F(TriangleListContactsTest, AGroupReducesToItsCentreSpreadAndPlane) {
  // A square loop of side 2 around (0, 1, 0) in the plane y = 1.
  const KtTriangleContact square[4] = {
      segment(point(-1, 1, -1), point(1, 1, -1)), segment(point(1, 1, -1), point(1, 1, 1)),
      segment(point(1, 1, 1), point(-1, 1, 1)), segment(point(-1, 1, 1), point(-1, 1, -1))};
  KtVector4 centre;
  // The centre is the mean of the segments' midpoints, weighted by length. The midpoints here are
  // (0, 1, -1), (1, 1, 0), (0, 1, 1) and (-1, 1, 0) with equal weights, which average to (0, 1,
  // 0).
  KtPhysicsContactSet::groupCentre(square, 4, centre);
  EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
  EXPECT_NEAR(centre.y, 1.0f, 1e-6f);
  EXPECT_EQ(centre.w, 1.0f);
  // Eight end points each sqrt(2) from the centre: sqrt(16) / 8.
  EXPECT_FLOAT_EQ(KtPhysicsContactSet::groupSpread(square, 4, centre), 0.5f);
  KtVector4 normal;
  ASSERT_EQ(KtPhysicsContactSet::reduceGroup(square, 4, centre, normal), 1);
  // The plane fixes the normal only up to its sign, so the check accepts both up and down.
  EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-6f);
  EXPECT_EQ(normal.w, 0.0f);
  // Weights pull the centre; one record or a straight run has no plane.
  KtTriangleContact heavy[2] = {segment(point(0, 0, 0), point(2, 0, 0)), segment(point(2, 0, 0), point(2, 0, 6))};
  KtPhysicsContactSet::groupCentre(heavy, 2, centre);
  // The midpoints are (1, 0, 0) with weight 2 and (2, 0, 3) with weight 6, so the centre is at x =
  // 14 / 8 = 1.75 and z = 18 / 8 = 2.25, much nearer the long record.
  EXPECT_NEAR(centre.x, (1.0f * 2 + 2.0f * 6) / 8.0f, 1e-6f);
  EXPECT_NEAR(centre.z, (0.0f * 2 + 3.0f * 6) / 8.0f, 1e-6f);
  EXPECT_EQ(KtPhysicsContactSet::reduceGroup(heavy, 1, centre, normal), 0);
  const KtTriangleContact straight[2] = {segment(point(0, 0, 0), point(1, 0, 0)), segment(point(1, 0, 0), point(2, 0, 0))};
  KtPhysicsContactSet::groupCentre(straight, 2, centre);
  // All end points lie on the x axis, so infinitely many planes contain them. The caller must test
  // the result before it uses the normal.
  EXPECT_EQ(KtPhysicsContactSet::reduceGroup(straight, 2, centre, normal), 0);
}

TEST_F(TriangleListContactsTest, LineDepthsComeFromTheChordsNearestTheLine) {
  // Along +x from the origin: the box's chord is [0, 1], the list's [0.5, 3].
  KtPhysicsIndexedTrianglesGeometry* l = slab(point(1.75f, 0, 0), direction(1.25f, 1, 1));
  KtPhysicsBoxGeometry* b = box(direction(0.5f, 0.5f, 0.5f));
  const KtMatrix4 boxAt = ktTranslation(0.5f, 0, 0);
  const KtMatrix4 identity;
  // 9 is neither of the two answers, so the checks on 0 and 1 prove that the call wrote flip.
  uint8_t flip = 9;
  // The line runs at z = 0.1 because the slab's two x faces are split along y = z. At y = 0 and z
  // = 0 it would meet the edge shared by two triangles instead of the inside of one. The chords
  // [0, 1] and [0.5, 3] overlap by 0.5, the expected depth.
  EXPECT_FLOAT_EQ(KtPhysics::depthAlongLine(point(0, 0, 0.1f), direction(1, 0, 0), 0.0f, rec(l), identity,
                                            rec(b), boxAt, flip),
                  0.5f);
  EXPECT_EQ(flip, 0);
  // The other way along the same line the list comes first.
  EXPECT_FLOAT_EQ(KtPhysics::depthAlongLine(point(0, 0, 0.1f), direction(-1, 0, 0), 0.0f, rec(l), identity,
                                            rec(b), boxAt, flip),
                  0.5f);
  EXPECT_EQ(flip, 1);
  // A line that crosses a single sheet once misses it.
  KtPhysicsIndexedTrianglesGeometry* sheet = list({point(-1, 0, -1), point(1, 0, -1), point(0, 0, 1)}, {0, 1, 2});
  flip = 7;
  // With one crossing there is no pair of entry and exit, so the sheet has no chord. -FLT_MAX
  // reports that, which no real depth can be mistaken for.
  EXPECT_EQ(KtPhysics::depthAlongLine(point(0, 0.2f, 0), direction(0, -1, 0), 0.0f, rec(sheet), identity,
                                      rec(b), ktTranslation(0, 0.2f, 0), flip),
            -FLT_MAX);
  EXPECT_EQ(flip, 7) << "flip is left alone";
  world->destroyObject(sheet);
  world->destroyObject(b);
  world->destroyObject(l);
}

TEST_F(TriangleListContactsTest, ClustersGiveUpToThreeContactsAndOneRecordGivesNone) {
  // The top lies at y = -0.5 + 0.5 = 0. The offsets 0.13 and 0.07 move the slab off centre, so the
  // box's outline does not run symmetrically over the top face's diagonal.
  KtPhysicsIndexedTrianglesGeometry* l = slab(point(0.13f, -0.5f, 0.07f), direction(3, 0.5f, 3));
  KtPhysicsBoxGeometry* b = box(direction(0.5f, 0.5f, 0.5f));
  const KtMatrix4 identity;
  const KtMatrix4 boxAt = ktTranslation(0, 0.4f, 0);  // 0.1 into the slab
  KtPhysicsContactConstraint out[8];
  ASSERT_EQ(KtPhysics::convexIndexedTriContacts(rec(b), rec(l), out, 8, nullptr, &boxAt, &boxAt, &identity,
                                                &identity, &workspace),
            3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[i].depth, 0.1f, 1e-4f) << i;
    EXPECT_NEAR(std::fabs(out[i].normal.y), 1.0f, 1e-4f) << i;
    EXPECT_NEAR(out[i].point.y, 0.0f, 1e-4f) << i << ": on the slab's top";
  }
  // The box's body-less record is the list's partner here: the normal points at the slab.
  KtPhysicsContactConstraint one[1];
  // The same pair with room for one contact must give the same first point bit for bit, so the
  // checks that follow compare with EXPECT_EQ and no tolerance.
  ASSERT_EQ(KtPhysics::convexIndexedTriContacts(rec(b), rec(l), one, 1, nullptr, &boxAt, &boxAt, &identity,
                                                &identity, &workspace),
            1);
  EXPECT_EQ(one[0].point.x, out[0].point.x) << "capacity 1 writes the first point only";
  EXPECT_EQ(one[0].point.z, out[0].point.z);
  // A lone record is no plane.
  KtTriangleContact lone = segment(point(0, 0, 0), point(1, 0, 0));
  EXPECT_EQ(KtPhysics::clusterContacts(&lone, 1, rec(l), out, 8, rec(b), identity, boxAt, 1), 0);
  // Unplaced, both sit at the origin: the box half in the slab, not in one far below.
  EXPECT_EQ(KtPhysics::convexIndexedTriOverlap(rec(b), rec(l), nullptr, &workspace), 1);
  // This slab spans y from -5.5 to -4.5 and the unplaced box from -0.5 to 0.5, a gap of 4. It is
  // built from a local array, which leaves the corners that l was created from unchanged.
  std::vector<KtVector4> below = boxCorners(point(0, -5, 0), direction(3, 0.5f, 3));
  KtPhysicsIndexedTrianglesGeometry* deep = list(below, kBoxTriangles);
  EXPECT_EQ(KtPhysics::convexIndexedTriOverlap(rec(b), rec(deep), nullptr, &workspace), 0);
  world->destroyObject(deep);
  world->destroyObject(b);
  world->destroyObject(l);
}

TEST_F(TriangleListContactsTest, EveryShapeSunkATenthIntoASlabGetsItsDepthAndTheSlabsNormal) {
  KtPhysicsIndexedTrianglesGeometry* l = slab(point(0.13f, -0.5f, 0.07f), direction(3, 0.5f, 3));
  const KtMatrix4 identity;
  KtPhysicsGeometryDesc g;
  g.shellRadius = 0.0f;
  struct Case {
    const char* name;
    KtPhysicsGeometry* shape;
    float centre;  // the bottom 0.1 below the slab's top
    bool lying;    // axis along x: a capsule's prism reaches only its side
    KtPhysicsContactRoutine routine;
  };
  g.typeParams.vec[0] = direction(0.3f, 0.3f, 0.3f);
  KtPhysicsGeometry* boxShape = world->createBoxGeometry(g, nullptr);
  g.typeParams.f[0] = 0.2f;
  g.typeParams.f[1] = 0.3f;
  KtPhysicsGeometry* capsule = world->createCapsuleGeometry(g);
  // The one descriptor is reused from shape to shape, so the order of these lines matters. Only
  // f[0] is written here; f[1] still holds the capsule's 0.3, which gives the cylinder its bottom
  // 0.3 under its centre.
  g.typeParams.f[0] = 0.3f;
  KtPhysicsGeometry* cylinder = world->createCylinderGeometry(g);
  g.typeParams.f[0] = 0.4f;
  g.typeParams.f[1] = 0.8f;
  // The cone is placed with its centre at y = 0.1 and its base at -0.1, so its origin lies 0.2
  // above the base, a quarter of the 0.8 set in f[1].
  KtPhysicsGeometry* cone = world->createConeGeometry(g);
  g.typeParams.f[0] = 0.3f;
  KtPhysicsGeometry* ball = world->createSphereGeometry(g);
  std::vector<KtVector4> small = boxCorners(point(0, 0, 0), direction(0.3f, 0.3f, 0.3f));
  KtPhysicsGeometry* smallList = list(small, kBoxTriangles);
  // The same cube as a hull.
  const uint32_t hullSize = KtConvexHullData::getBuildSize(8, 12);
  // Dividing by four may drop up to three bytes of the size. The four extra words, 16 bytes, more
  // than make up for it.
  std::vector<uint32_t> hullBlock(hullSize / 4 + 4);
  ASSERT_EQ(KtConvexHullData::build(hullBlock.data(), hullSize, small.data(), 8, kBoxTriangles.data(), 12), KtErr::kOk);
  g.typeParams.p[0] = hullBlock.data();
  g.typeParams.u[2] = hullSize;
  KtPhysicsGeometry* hull = world->createConvexHullGeometry(g);
  // Each row puts the shape's lowest point at y = -0.1: the box and the sphere reach 0.3 below a
  // centre at 0.2, the lying capsule 0.2 below a centre at 0.1. One set of expected values then
  // serves every routine.
  const Case cases[] = {
      {"box", boxShape, 0.2f, false, KtPhysics::convexIndexedTriContacts},
      {"capsule", capsule, 0.1f, true, KtPhysics::convexIndexedTriContacts},
      {"cylinder", cylinder, 0.2f, false, KtPhysics::convexIndexedTriContacts},
      {"cone", cone, 0.1f, false, KtPhysics::convexIndexedTriContacts},
      {"sphere", ball, 0.2f, false, KtPhysics::sphereIndexedTriContacts},
      {"hull", hull, 0.2f, false, KtPhysics::convexIndexedTriContacts},
      {"list", smallList, 0.2f, false, KtPhysics::indexedTriPairContacts},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.shape, nullptr) << c.name;
    KtMatrix4 at = ktTranslation(0.8f, c.centre, -0.8f);  // clear of the top face's diagonal
    // Turns the shape's y axis onto world x and its x axis onto world -y. The two columns have to
    // change together: their cross product is still (0, 0, 1), the untouched third column, so the
    // matrix stays a rotation.
    if (c.lying) {
      at.col[0] = direction(0, -1, 0);
      at.col[1] = direction(1, 0, 0);
    }
    KtPhysicsContactConstraint out[8];
    const int32_t n = c.routine(rec(c.shape), rec(l), out, 8, nullptr, &at, &at, &identity, &identity, &workspace);
    ASSERT_GE(n, 1) << c.name;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(out[i].depth, 0.1f, 0.01f) << c.name << " " << i;
      EXPECT_NEAR(std::fabs(out[i].normal.y), 1.0f, 1e-3f) << c.name << " " << i;
      EXPECT_NEAR(out[i].point.y, 0.0f, 0.01f) << c.name << " " << i;
    }
  }
  for (const Case& c : cases) world->destroyObject(c.shape);
  world->destroyObject(l);
}

TEST_F(TriangleListContactsTest, ABoxInsideAListStillGetsOneContactAlongTheCentreLine) {
  KtPhysicsIndexedTrianglesGeometry* l = slab(point(0, 0, 0), direction(3, 3, 3));
  KtPhysicsBoxGeometry* b = box(direction(0.5f, 0.5f, 0.5f));
  const KtMatrix4 identity;
  const KtMatrix4 boxAt = ktTranslation(0, 1, 0);
  KtPhysicsContactConstraint out[4];
  // The box spans y from 0.5 to 1.5 inside a list from -3 to 3, so no triangles cross and there
  // are no records to group. The contact comes from the fallback along the line between the
  // centres. Downwards the way out would be 1.5 + 3 = 4.5.
  ASSERT_EQ(KtPhysics::convexIndexedTriContacts(rec(b), rec(l), out, 4, nullptr, &boxAt, &boxAt, &identity,
                                                &identity, &workspace),
            1);
  EXPECT_NEAR(out[0].point.y, 0.5f, 1e-5f) << "midway between the centres";
  EXPECT_NEAR(std::fabs(out[0].normal.y), 1.0f, 1e-5f);
  // Chords [-3, 3] and [0.5, 1.5] along +y: the shorter way out is up, 2.5.
  EXPECT_NEAR(out[0].depth, 2.5f, 1e-4f);
  const KtMatrix4 apart = ktTranslation(0, 5, 0);
  // Here the box starts at y = 4.5 and the list ends at 3, so the chords on the centre line do not
  // overlap and the fallback must give nothing.
  EXPECT_EQ(KtPhysics::convexIndexedTriContacts(rec(b), rec(l), out, 4, nullptr, &apart, &apart, &identity,
                                                &identity, &workspace),
            0);
  world->destroyObject(b);
  world->destroyObject(l);
}

TEST_F(TriangleListContactsTest, SweptContactsTestOnlyTheIntermediatePoses) {
  // The number of steps n leaves the poses k / n strictly between start and end: 3 steps over 0.8
  // test 1/3 and 2/3, 4 steps over 5.0 test 1/4, 1/2 and 3/4. With 0 steps there is no pose to
  // test.
  EXPECT_EQ(KtPhysics::indexedTriSweptSteps(0.35f), 0);
  EXPECT_EQ(KtPhysics::indexedTriSweptSteps(0.8f), 3);
  EXPECT_EQ(KtPhysics::indexedTriSweptSteps(5.0f), 4);
  // A small box moving along +x from the origin past a thin wall.
  struct Case {
    float motion;
    float wall;      // the wall's centre on x
    float fraction;  // -1: no swept contact
    uint32_t flag;
  };
  const Case cases[] = {
      {0.35f, 0.175f, -1.0f, 1},     // too short to sub-step
      {0.8f, 0.8f / 3.0f, 1.0f / 3.0f, 1},
      {0.8f, 1.6f / 3.0f, 2.0f / 3.0f, 1},
      {0.8f, 0.8f, -1.0f, 1},        // the end pose is the normal pass's
      {5.0f, 3.75f, 0.75f, 1},
      {5.0f, 2.5f, 0.5f, 1},
      {0.8f, 0.8f / 3.0f, -1.0f, 0},  // flag byte 0
  };
  KtPhysicsBoxGeometry* b = box(direction(0.05f, 0.05f, 0.05f));
  const KtMatrix4 identity;
  for (const Case& c : cases) {
    // Wall and box have half widths 0.02 and 0.05 on x, so they overlap only within 0.07 of each
    // other. The tested poses are at least 0.26 apart, so a wall can meet just one of them, and
    // the 0.013 offset keeps the faces from lining up exactly.
    KtPhysicsIndexedTrianglesGeometry* wall = slab(point(c.wall + 0.013f, 0.01f, 0.02f), direction(0.02f, 1, 1), c.flag);
    const KtMatrix4 from = ktTranslation(0, 0, 0);
    const KtMatrix4 to = ktTranslation(c.motion, 0, 0);
    KtSweptContact out[2];
    const int32_t n = KtPhysics::convexIndexedTriSweptContacts(rec(b), rec(wall), &from, &to, &identity,
                                                               &identity, out, 2, nullptr, &workspace);
    if (c.fraction < 0.0f) {
      EXPECT_EQ(n, 0) << c.motion << " " << c.wall;
    } else {
      ASSERT_EQ(n, 1) << c.motion << " " << c.wall;
      EXPECT_FLOAT_EQ(out[0].fraction, c.fraction) << c.motion << " " << c.wall;
      EXPECT_NEAR(std::fabs(out[0].normal.x), 1.0f, 1e-3f);
    }
    EXPECT_EQ(KtPhysics::convexIndexedTriSweptContacts(rec(b), rec(wall), &from, &to, &identity, &identity, out,
                                                       0, nullptr, &workspace),
              0)
        << "no room";
    // The wall has to go before the next pass, where slab() replaces the corners it was built
    // from.
    world->destroyObject(wall);
  }
  world->destroyObject(b);
}

struct RestResult {
  uint64_t hash = 1469598103934665603ull;
  KtVector4 position[2];
  float speed[2] = {};
};

// A box and a sphere dropped on a fixed slab of triangles, four seconds of steps.
RestResult dropOnList(KtWorkerSet* workers) {
  RestResult result;
  // A null worker set is the run without workers; everything else in the two runs is the same, so
  // a difference in the hash can come only from the threading.
  KtPhysicsWorldDesc desc = ktWorkerWorldDesc(workers);
  KtPhysicsWorld world(desc);
  EXPECT_EQ(world.init(desc), KtErr::kOk);
  const std::vector<KtVector4> corners = boxCorners(point(0.13f, -0.5f, 0.07f), direction(4, 0.5f, 4));
  KtPhysicsGeometryDesc s;
  s.typeParams.p[0] = corners.data();
  s.typeParams.p[1] = kBoxTriangles.data();
  s.typeParams.u[4] = 8;
  s.typeParams.u[5] = 12;
  s.typeParams.f[6] = 100.0f;
  // The flag is set as in the swept rows that do report contacts; with 0 this list would take no
  // part in the swept pass.
  s.typeParams.u[7] = 1;
  s.rayQueryable = 1;
  KtPhysicsFixedObjectDesc f;
  f.geometries[0] = world.createIndexedTrianglesGeometry(s);
  f.geometryCount = 1;
  f.hasTransform = 1;
  KtPhysicsFixedObject* floor = world.createFixedObject(f);
  EXPECT_NE(floor, nullptr);
  KtPhysicsRigidBody* bodies[2] = {ktMakeBox(world, direction(0.25f, 0.25f, 0.25f), ktTranslation(0.4f, 1.0f, -0.3f)),
                                   ktMakeSphere(world, 0.3f, ktTranslation(-1.1f, 1.2f, 0.6f))};
  for (int step = 0; step < 240; ++step) {
    world.step(1.0f / 60.0f);
    world.finishStep();
  }
  for (int i = 0; i < 2; ++i) {
    KtMatrix4 pose;
    bodies[i]->getTransform(pose);
    KtVector4 v;
    bodies[i]->getLinearVelocity(v);
    // Twelve floats a body go into the hash, the x, y and z of each column, with the box before
    // the sphere. The velocity is left out, so equal hashes speak for the poses alone.
    for (const KtVector4& c : pose.col)
      for (float x : {c.x, c.y, c.z}) ktMixFloat(result.hash, x);
    result.position[i] = pose.col[3];
    result.speed[i] = length3(v);
    world.destroyObject(bodies[i]);
  }
  world.destroyObject(floor);
  return result;
}

TEST(TriangleListRest, ABoxAndASphereComeToRestOnAListWithOneHashOnAnyWorkerCount) {
  const RestResult alone = dropOnList(nullptr);
  KtTestWorkers workers(3);
  const RestResult threaded = dropOnList(workers.set());
  // The slab's top is at y = 0, so a body at rest has its centre at its own half height: 0.25 for
  // the box and the radius 0.3 for the sphere.
  const float rest[2] = {0.25f, 0.3f};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(alone.position[i].y, rest[i], 0.05f) << (i == 0 ? "box" : "sphere");
    EXPECT_LT(alone.speed[i], 0.1f) << (i == 0 ? "box" : "sphere");
  }
  EXPECT_EQ(alone.hash, threaded.hash);
  // The fixed value also catches a change that shifts both runs alike, which comparing them with
  // each other would miss. The message prints the new hash.
  EXPECT_EQ(alone.hash, 982865629612898082ull) << alone.hash;
}
} // namespace
