// The static track collision: package checks, cell names, the grid's levels, queries and ray
// casts, and the build through the physics module.
#include "base/core/kt_error.h"
#include "kt_track_package_builder.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/collision/kt_track_collision_grid.h"
#include "physics/collision/kt_track_package.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_physics_ray_query.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {
// Makes track packages in memory and follows them through decoding piece names, opening the
// package, reading piece meshes, filling the grid, and answering queries and ray casts. The bits
// of a name place its piece on a square of 65536 by 65536 codes, and the grid finds candidates by
// turning world positions into the same codes. Faulty input is a good package with a few bytes
// patched, and one height function supplies both the terrain and the heights that hits are
// compared with. The module holds one track at a time, so a new build replaces the last.
float rolling(float x, float z) { return 0.5f * std::sin(x * 0.05f) + 0.5f * std::cos(z * 0.07f); }

// Goes through memcpy because the offset need not be aligned for a uint32_t. The caller must keep
// at + 4 within the vector; nothing is checked here.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Two pieces sharing one flat floor over the whole square; names given.
std::vector<uint8_t> floorPair(const char* first, const char* second, float size = 100.0f) {
  KtTrackPieceSource piece;
  const float h = 0.5f * size;
  piece.vertices = {-h, 0, -h, h, 0, -h, -h, 0, h, h, 0, h};
  // Both triangles are wound so that their normals point up: for 0, 2, 1 the cross product of the
  // edges along +z and +x is +y. The tie test relies on this when it expects normal.y to be 1.
  piece.indices = {0, 2, 1, 1, 2, 3};
  const float lo[3] = {-h, -1, -h};
  const float hi[3] = {h, 1, h};
  const auto cooked = KtTrackPackageBuilder::cookPiece(piece, lo, hi);
  // Both names get the same bytes, so the two floors coincide everywhere and only the cell in each
  // name tells the pieces apart.
  return KtTrackPackageBuilder::package(false, {{first, cooked}, {second, cooked}});
}
} // namespace

TEST(TrackPackage, PieceNamesDecodeToTheirCells) {
  // Each level adds three characters, a separator and then an x bit and a z bit, highest bit
  // first. For tr_10_01 the first level gives x = 0x8000 and the second z = 0x4000. The side
  // halves per level, 0x10000 >> 2 = 0x4000, so after 16 levels it is one code wide and a 17th
  // level has nothing left to divide.
  const struct {
    const char* name;
    KtErrorCode code;
    uint32_t levels, x, z, side;
  } cases[] = {
      {"tr_10_01", 0, 2, 0x8000, 0x4000, 0x4000},
      {"tr", 0, 0, 0, 0, 0x10000},
      {"tr_11", 0, 1, 0x8000, 0x8000, 0x8000},
      {"trx10", 0, 1, 0x8000, 0, 0x8000},  // any character but '1' is a 0 bit
      {"tr_1", KtErr::kInvalid, 0, 0, 0, 0},
      {"t", KtErr::kInvalid, 0, 0, 0, 0},
      {"tr_00_00_00_00_00_00_00_00_00_00_00_00_00_00_00_01", 0, 16, 0, 1, 1},
      {"tr_00_00_00_00_00_00_00_00_00_00_00_00_00_00_00_00_00", KtErr::kInvalid, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    KtTrackCell cell;
    ASSERT_EQ(KtTrackPackage::decodeName(c.name, static_cast<uint32_t>(std::strlen(c.name)), cell), c.code) << c.name;
    // For a refused name only the code is checked, as the contents of the cell are not relied on.
    if (c.code != 0) continue;
    EXPECT_EQ(cell.levels, c.levels) << c.name;
    EXPECT_EQ(cell.x, c.x) << c.name;
    EXPECT_EQ(cell.z, c.z) << c.name;
    EXPECT_EQ(cell.side(), c.side) << c.name;
  }
}

TEST(TrackPackage, BothLayoutsListTheirPieces) {
  for (bool bigFile : {false, true}) {
    const auto data = KtTrackPackageBuilder::terrainPackage(bigFile, 1, 2, 100.0f, rolling);
    KtTrackPackage package;
    ASSERT_EQ(package.open(data.data(), static_cast<uint32_t>(data.size())), 0);
    ASSERT_EQ(package.getCount(), 4u);
    const KtTrackPackageEntry e = package.getEntry(3);
    // The name is built from pointer and length, so it does not depend on a terminating zero in
    // the package.
    EXPECT_EQ(std::string(e.name, e.nameLength), "tr_11");
    KtTrackPieceMesh mesh;
    ASSERT_EQ(mesh.read(e.data, e.size), 0);
    EXPECT_EQ(mesh.boundsMin.x, -50.0f) << "every piece carries the whole square";
    EXPECT_EQ(mesh.boundsMax.z, 50.0f);
    KtTerrainMeshData header;
    std::memcpy(&header, e.data, sizeof(header));
    // Two cells each way need 3 * 3 = 9 vertices and 2 * 2 * 2 = 8 triangles.
    EXPECT_EQ(header.vertexCount, 9u);
    EXPECT_EQ(header.triangleCount, 8u);
  }
  KtTrackPackage other;
  const uint8_t unknown[64] = {'N', 'O', 'P', 'E'};
  EXPECT_EQ(other.open(unknown, sizeof(unknown)), 0);
  EXPECT_EQ(other.getCount(), 0u) << "another magic is a package of no pieces";
}

TEST(TrackPackage, FaultsAreRefusedAgainstTheBlock) {
  const auto good = KtTrackPackageBuilder::terrainPackage(false, 1, 1, 100.0f, rolling);
  const auto bigf = KtTrackPackageBuilder::terrainPackage(true, 1, 1, 100.0f, rolling);
  // Each row overwrites four bytes of a good package. A count of 1000 is under the limit of 1280,
  // so it must be caught by comparing the table with the block size. The offsets near the top of
  // the range catch sums that wrap in 32 bits: 0xFFFFFFF0 + 0x20 comes out as 0x10, which would
  // look as if it lay inside the block.
  const struct {
    const char* what;
    bool bigFile;
    size_t at;
    uint32_t value;
    uint32_t size;  // 0: the whole package
  } cases[] = {
      {"more than 1280 pieces", false, 8, 1281, 0},
      {"a table past the block", false, 8, 1000, 0},
      {"a name offset past the block", false, 32, 0xFFFFFF00u, 0},
      {"a data offset past the block", false, 40, 0xFFFFFFF0u, 0},
      {"a data size past the block", false, 36, 0x7FFFFFFFu, 0},
      {"a header cut short", false, 0, 0x4B41504A, 20},
      {"a BIGF count past the block", true, 4, 900, 0},
      {"a BIGF base past the block", true, 8, 0xFFFFFFF0u, 0},
      {"a BIGF data size past the block", true, 36 + 16, 0x10000000u, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data = c.bigFile ? bigf : good;
    put32(data, c.at, c.value);
    KtCaptureLog log;
    KtTrackPackage package;
    const uint32_t size = c.size != 0 ? c.size : static_cast<uint32_t>(data.size());
    EXPECT_EQ(package.open(data.data(), size), KtErr::kInvalid) << c.what;
    // A refused package must also read as empty, so that a caller who goes on to loop over its
    // entries finds none.
    EXPECT_EQ(package.getCount(), 0u) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
  }
}

TEST(TrackPackage, PieceMeshFaultsAreRefused) {
  KtTrackPieceSource piece;
  piece.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  piece.indices = {0, 2, 1};
  const float lo[3] = {-1, -1, -1};
  const float hi[3] = {1, 1, 1};
  const auto good = KtTrackPackageBuilder::cookPiece(piece, lo, hi);
  ASSERT_FALSE(good.empty());
  // Offsets are into the cooked piece, where the minimum bounds start at 0 and the maximum at 16,
  // so 4 is min y, 16 is max x and 24 is max z. An offset of 0 does not mean min x here; it marks
  // the row that patches the triangle table.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"too many vertices", 32, 0x10000000u},
      {"a triangle past the vertices", 0, 0x0000FF00u /* corner 255 */},
      {"a vertex table past the block", 40, 0xFFFFFF00u},
      {"inverted bounds", 16, 0xC2C80000u /* -100 */},
      {"bounds not finite", 4, 0x7FC00000u},
      {"a flat square", 24, 0xBF800000u /* max z -1 = min z */},
  };
  // Pieces are read from a 16-byte aligned block because the reader refuses any other address, and
  // a fault row must fail for its own reason and not for alignment.
  alignas(16) uint8_t block[512];
  // The 4 bytes kept spare let the same piece be copied again at block + 4 for the alignment
  // check.
  ASSERT_LE(good.size(), sizeof(block) - 4);
  for (const auto& c : cases) {
    std::vector<uint8_t> data = good;
    uint32_t triangles = 0;
    // The header holds the offset of the triangle table at byte 56, so the row with offset 0 is
    // sent there instead of to a fixed place.
    std::memcpy(&triangles, good.data() + 56, 4);
    put32(data, c.at != 0 ? c.at : triangles, c.value);
    std::memcpy(block, data.data(), data.size());
    KtCaptureLog log;
    KtTrackPieceMesh mesh;
    EXPECT_EQ(mesh.read(block, static_cast<uint32_t>(data.size())), KtErr::kInvalid) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what;
  }
  std::memcpy(block, good.data(), good.size());
  KtTrackPieceMesh mesh;
  // The unpatched piece reads well from the same block, which shows that the patches caused the
  // refusals above.
  EXPECT_EQ(mesh.read(block, static_cast<uint32_t>(good.size())), 0);
  EXPECT_EQ(mesh.boundsMin.y, -1.0f);
  std::memcpy(block + 4, good.data(), good.size());
  KtCaptureLog log;
  EXPECT_EQ(mesh.read(block + 4, static_cast<uint32_t>(good.size())), KtErr::kInvalid) << "off a 16-byte boundary";
  EXPECT_EQ(mesh.read(block, 40), KtErr::kInvalid) << "a block cut short";
}

TEST(TrackGrid, CodesAreTruncatedAndClamped) {
  // A code is the position's share of the range times 65536, cut to a whole number: 50 / 100 *
  // 65536 = 0x8000. The upper bound itself would give 65536 and is held to 65535, and -49.9999
  // gives about 0.07, which is cut to 0.
  EXPECT_EQ(KtTrackCollisionGrid::toCode(0.0f, -50.0f, 50.0f), 0x8000u);
  EXPECT_EQ(KtTrackCollisionGrid::toCode(-60.0f, -50.0f, 50.0f), 0u);
  EXPECT_EQ(KtTrackCollisionGrid::toCode(50.0f, -50.0f, 50.0f), 65535u);
  EXPECT_EQ(KtTrackCollisionGrid::toCode(-49.9999f, -50.0f, 50.0f), 0u);
  EXPECT_EQ(KtTrackCollisionGrid::toCode(std::nanf(""), -50.0f, 50.0f), 0u);
  EXPECT_EQ(KtTrackCollisionGrid::toCode(1.0f, 5.0f, 5.0f), 0u) << "empty bounds";
}

class TrackCollision : public KtPhysicsModuleTest {
protected:
  // The bytes are copied into the member first, so they outlive the argument, which is often a
  // temporary, and stay in place for the rest of the test or until the next call.
  KtErrorCode buildFrom(const std::vector<uint8_t>& data) {
    package = data;
    return module.buildTrackCollision(package.data(), static_cast<uint32_t>(package.size()));
  }
  uint32_t fixedObjects() { return world().getFixedObjectPool()->getUsed(); }
  std::vector<uint8_t> package;
};

TEST_F(TrackCollision, ShallowPiecesSpanSeveralTopCellsAtLevelZero) {
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::terrainPackage(false, 2, 4, 100.0f, rolling)), 0);
  const KtTrackCollisionGrid& grid = module.getTrackGrid();
  ASSERT_TRUE(grid.isBuilt());
  EXPECT_EQ(grid.getCount(), 16u);
  // A top cell is 65536 / 32 = 2048 codes wide and these pieces 65536 / 4 = 16384, so no piece is
  // smaller than a cell and none has to be split.
  for (uint32_t r = 0; r < 32; ++r)
    for (uint32_t c = 0; c < 32; ++c) ASSERT_EQ(grid.getLevel(r, c), 0u);
  // piece "tr_00_00" covers codes [0, 0x4000): eight top cells each way
  KtPhysicsGeometry* found[25];
  ASSERT_EQ(grid.query(found, 25, -49.0f, -49.0f, -26.0f, -26.0f), 1u);
  EXPECT_EQ(found[0], grid.getGeometry(0));
  // Each piece lies in 8 * 8 = 64 top cells, so a count of 16 also shows that a piece met in
  // several cells is reported once.
  EXPECT_EQ(grid.query(found, 25, -49.0f, -49.0f, 49.0f, 49.0f), 16u);
  EXPECT_EQ(grid.query(found, 3, -49.0f, -49.0f, 49.0f, 49.0f), 3u) << "a full output returns at once";
  EXPECT_EQ(grid.getFixedObject(), grid.getGeometry(0)->getFixedObject());
}

TEST_F(TrackCollision, DeepPiecesSplitTheirTopCell) {
  // one piece of seven levels in the first top cell: that cell goes to level 2
  KtTrackPieceSource piece;
  piece.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  piece.indices = {0, 2, 1};
  const float lo[3] = {-50, -1, -50};
  const float hi[3] = {50, 1, 50};
  const auto cooked = KtTrackPackageBuilder::cookPiece(piece, lo, hi);
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::package(false, {{"tr_00_00_00_00_00_00_11", cooked}})), 0);
  const KtTrackCollisionGrid& grid = module.getTrackGrid();
  // Seven levels make the piece 65536 >> 7 = 512 codes wide, a quarter of the 2048 of a top cell,
  // and two halvings reach that size. The neighbouring cell holds nothing and stays whole.
  EXPECT_EQ(grid.getLevel(0, 0), 2u);
  EXPECT_EQ(grid.getLevel(0, 1), 0u);
  KtPhysicsGeometry* found[25];
  // the piece is sub-cell (1, 1) of four: codes [512, 1024)
  const float unit = 100.0f / 65536.0f;
  EXPECT_EQ(grid.query(found, 25, -50.0f + 600 * unit, -50.0f + 600 * unit, -50.0f + 700 * unit, -50.0f + 700 * unit), 1u);
  // Codes 100 to 200 are in the same top cell but in sub-cell (0, 0), so the piece must not turn
  // up there.
  EXPECT_EQ(grid.query(found, 25, -50.0f + 100 * unit, -50.0f + 100 * unit, -50.0f + 200 * unit, -50.0f + 200 * unit), 0u);
}

TEST_F(TrackCollision, EachPieceContainsExactlyItsOwnCell) {
  // four pieces of 50 x 50 over a 100 x 100 track
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::terrainPackage(false, 1, 1, 100.0f, rolling)), 0);
  const KtTrackCollisionGrid& grid = module.getTrackGrid();
  ASSERT_EQ(grid.getCount(), 4u);
  // These are the middles of the four cells. Every mesh carries the bounds of the whole track, so
  // only the cell from the name can keep a piece to one of them.
  const KtVector4 centres[4] = {{-25, 0, -25, 1}, {25, 0, -25, 1}, {-25, 0, 25, 1}, {25, 0, 25, 1}};
  for (uint32_t g = 0; g < grid.getCount(); ++g) {
    const auto* terrain = static_cast<const KtCollisionTerrain*>(grid.getGeometry(g)->getRecord());
    uint32_t inside = 0;
    for (const KtVector4& centre : centres) inside += terrain->containsXZ(centre) ? 1 : 0;
    EXPECT_EQ(inside, 1u) << "piece " << g;
    // Both points are off the track, beyond opposite edges in z. The check allows a piece to take
    // in one of them but not both.
    EXPECT_FALSE(terrain->containsXZ({0, 0, 60, 1}) && terrain->containsXZ({0, 0, -60, 1})) << g;
  }
}

TEST_F(TrackCollision, ARayOutsideTheBoundsQueriesTheClampedBorderCells) {
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::terrainPackage(false, 2, 2, 100.0f, rolling)), 0);
  KtPhysicsGeometry* found[25];
  // far off in -x: the column-0 pieces of the row under z = 0 (z code 0x8000: piece row 2)
  ASSERT_EQ(module.getTrackGrid().query(found, 25, -1000.0f, 1.0f, -900.0f, 1.0f), 1u);
  // Pieces are numbered row by row with x running fastest, four to a row, so row 2 and column 0
  // give 2 * 4 + 0 = 8.
  EXPECT_EQ(found[0], module.getTrackGrid().getGeometry(8));
}

TEST_F(TrackCollision, ATieKeepsTheEarlierCandidate) {
  ASSERT_EQ(buildFrom(floorPair("tr_00", "tr_10")), 0);
  const KtTrackCollisionGrid& grid = module.getTrackGrid();
  KtVector4 normal;
  float fraction = 1.0f;
  uint32_t triangle = 0;
  // the segment crosses x = 0 (both pieces' cells) and the shared floor at its middle
  KtPhysicsGeometry* hit = grid.castRay({-1, 1, -10, 1}, {1, -1, -10, 1}, normal, fraction, triangle);
  ASSERT_NE(hit, nullptr);
  // Both floors are struck at the same fraction, so a later candidate replaces the hit only if it
  // is strictly nearer, and the first piece in the package wins.
  EXPECT_EQ(hit, grid.getGeometry(0));
  EXPECT_NEAR(fraction, 0.5f, 1e-5f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
}

TEST_F(TrackCollision, StaticCastsHitTheTrackAsABruteForceDoes) {
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::terrainPackage(false, 3, 4, 200.0f, rolling)), 0);
  const KtTrackCollisionGrid& grid = module.getTrackGrid();
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> across(-99.0f, 99.0f);
  std::uniform_real_distribution<float> lean(-0.3f, 0.3f);
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    // The ground stays between -1 and 1, so a ray from 1.5 down to -1.5 has to cross it. Starting
    // within 99 and leaning at most 0.3, it also stays inside the track's edge at 100.
    const KtVector4 from{across(random), 1.5f, across(random), 1};
    const KtVector4 to{from.x + lean(random), -1.5f, from.z + lean(random), 1};
    KtPhysicsRayResult result;
    const int32_t hit = module.getRayQuery().castRayStatic(from, to, result);
    // brute force over every piece
    float best = 2.0f;
    KtPhysicsGeometry* bestGeometry = nullptr;
    uint32_t bestSurface = 0;  // the tag of the struck triangle's material
    for (uint32_t g = 0; g < grid.getCount(); ++g) {
      KtCollisionGeometry* record = grid.getGeometry(g)->getRecord();
      KtVector4 n;
      float t = 1.0f;
      float depth = 0.0f;
      const KtPhysicsMaterial* material = nullptr;
      if (kPhysicsGeometryRayTests[record->type](record, from, to, n, t, depth, &material) != 0 && t < best) {
        best = t;
        bestGeometry = grid.getGeometry(g);
        bestSurface = material != nullptr ? material->name : 0;
      }
    }
    ASSERT_EQ(hit != 0, bestGeometry != nullptr) << i;
    if (hit == 0) continue;
    ++hits;
    // Compared exactly, not within a tolerance: the grid should only narrow down the candidates
    // and leave the result of the ray test unchanged.
    EXPECT_EQ(result.fraction, best) << i;
    EXPECT_EQ(result.surfaceId, bestSurface) << i;
    // Vertices are 200 / (8 * 4) = 6.25 units apart and the triangles between them are flat, which
    // cuts the curved height by up to about 0.02, so the tolerance has to be wider than that.
    EXPECT_NEAR(result.hitPosition.y, rolling(result.hitPosition.x, result.hitPosition.z), 0.05f) << i;
  }
  EXPECT_EQ(hits, 500) << "every wheel-length ray meets the ground";
}

TEST_F(TrackCollision, ASecondBuildDestroysTheFirst) {
  const uint32_t before = fixedObjects();
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::terrainPackage(false, 1, 2, 100.0f, rolling)), 0);
  // Builds again from a copy, so when buildFrom() below overwrites the member, the bytes behind
  // the track then standing are still untouched.
  std::vector<uint8_t> first = package;
  ASSERT_EQ(module.buildTrackCollision(first.data(), static_cast<uint32_t>(first.size())), 0);
  ASSERT_EQ(buildFrom(KtTrackPackageBuilder::terrainPackage(true, 2, 1, 100.0f, rolling)), 0);
  EXPECT_EQ(fixedObjects(), before + 1) << "the first build's fixed object is gone";
  EXPECT_EQ(module.getTrackGrid().getCount(), 16u);
  EXPECT_EQ(world().getLargeGeometryPool()->getUsed(), 16u) << "only the last build's pieces are in the world";
  KtPhysicsRayResult result;
  EXPECT_EQ(module.getRayQuery().castRayStatic({10, 5, 10, 1}, {10, -5, 10, 1}, result), 1);
  EXPECT_EQ(module.destroyTrackCollision(), 0);
  EXPECT_EQ(fixedObjects(), before);
  EXPECT_FALSE(module.getTrackGrid().isBuilt());
  // The ray that hit before now finds nothing, so static casts have let go of the destroyed track
  // too.
  EXPECT_EQ(module.getRayQuery().castRayStatic({10, 5, 10, 1}, {10, -5, 10, 1}, result), 0);
}

TEST_F(TrackCollision, ARefusedPackageMakesNothing) {
  std::vector<uint8_t> bad = KtTrackPackageBuilder::terrainPackage(false, 1, 1, 100.0f, rolling);
  // Byte 8 holds the piece count, and 1281 is one more than a package may have. The log has to
  // name that number.
  put32(bad, 8, 1281);
  const uint32_t before = fixedObjects();
  KtCaptureLog log;
  EXPECT_EQ(buildFrom(bad), KtErr::kInvalid);
  EXPECT_EQ(fixedObjects(), before);
  EXPECT_FALSE(module.getTrackGrid().isBuilt());
  EXPECT_TRUE(log.contains("1281")) << log.text();
}
