// Hull planes and corners against a brute force, and the chassis pieces cut from the damage
// data: the floor, the whole-body piece, the overlap of neighbours and the inset shells.
#include "physics/vehicle/kt_car_damage_description.h"
#include "physics/vehicle/kt_car_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {
// Leaves w out on purpose: points carry 1 there, and letting it in would shift the distances from
// a plane.
float dot3(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A box-like body from -0.6..0.6 across, 0.05..0.6 up and -0.9..0.9 along.
std::unique_ptr<KtCarDamageDescription> boxBody(float clearance) {
  // Left is +x and front is +z. All front, rear and side values agree, which makes the body a
  // plain box whose extents can be predicted. The cuts at 1/3 and 2/3 put the inner walls of a 3 x
  // 3 grid at x = -0.2 and 0.2 and at z = -0.3 and 0.3.
  auto d = std::make_unique<KtCarDamageDescription>();
  d->csCentreX = 0.0f;
  d->csLeftX = 0.6f;
  d->csRightX = -0.6f;
  d->csRoofLeftX = 0.6f;
  d->csRoofRightX = -0.6f;
  d->csBottomY = 0.05f;
  d->csFrontMidY = d->csRearMidY = d->csRoofY = 0.6f;
  d->csFrontCentreZ = d->csFrontLeftZ = d->csFrontRightZ = d->csRoofFrontZ = 0.9f;
  d->csRearCentreZ = d->csRearLeftZ = d->csRearRightZ = d->csRoofRearZ = -0.9f;
  d->groundClearance = clearance;
  d->subdivXPos[0] = 1.0f / 3.0f;
  d->subdivXPos[1] = 2.0f / 3.0f;
  d->subdivZPos[0] = 1.0f / 3.0f;
  d->subdivZPos[1] = 2.0f / 3.0f;
  return d;
}

void bounds(const KtCarHullPiece& p, KtVector4& lo, KtVector4& hi) {
  // Starting inside out means that a piece without vertices keeps lo above hi and fails the
  // comparisons, where a start at 0 could pass for a real extent.
  lo = {1e9f, 1e9f, 1e9f, 1.0f};
  hi = {-1e9f, -1e9f, -1e9f, 1.0f};
  for (uint32_t v = 0; v < p.vertexCount; ++v) {
    const KtVector4& q = p.vertices[v];
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z), 1.0f};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z), 1.0f};
  }
}

TEST(CarHull, PlanesAndCornersOfRandomPointsAgreeWithABruteForce) {
  // A fixed seed repeats the same point sets on each run, so the round printed on failure can be
  // found again.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  for (int round = 0; round < 20; ++round) {
    KtVector4 points[14];
    for (KtVector4& p : points) p = {coordinate(random), coordinate(random), coordinate(random), 1.0f};
    KtVector4 normals[KtCarHull::kMaxPlanes];
    float distances[KtCarHull::kMaxPlanes];
    const uint32_t count = KtCarHull::hullPlanesFromPoints(normals, distances, KtCarHull::kMaxPlanes, points, 14);
    // Fewer than four planes cannot enclose a volume, so the remaining checks of the test would
    // have no meaning.
    ASSERT_GE(count, 4u) << round;
    // every point inside every plane, each plane through three points, no plane twice
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t on = 0;
      for (const KtVector4& p : points) {
        EXPECT_LE(dot3(normals[k], p), distances[k] + 0.01f) << round;
        on += std::fabs(dot3(normals[k], p) - distances[k]) < 0.01f ? 1 : 0;
      }
      EXPECT_GE(on, 3u) << round;
      // For unit normals a dot product of 0.999 is an angle of about 2.6 degrees; two planes
      // closer than that count as the same one.
      for (uint32_t m = 0; m < k; ++m) EXPECT_LT(dot3(normals[k], normals[m]), 0.999f) << round;
    }
    // the corners are exactly the points on three independent planes
    KtCarHullPiece piece;
    KtCarHull::hullVerticesFromPlanes(normals, distances, count, piece);
    uint32_t extreme = 0;
    for (const KtVector4& p : points) {
      uint32_t on = 0;
      // This tolerance is a hundred times tighter than the one above, so that a point merely near
      // a third plane is not demanded as a corner.
      for (uint32_t k = 0; k < count; ++k) on += std::fabs(dot3(normals[k], p) - distances[k]) < 1e-4f ? 1 : 0;
      if (on < 3) continue;
      ++extreme;
      bool found = false;
      for (uint32_t v = 0; v < piece.vertexCount && !found; ++v) {
        const KtVector4& q = piece.vertices[v];
        // The allowance of 0.1, summed over the axes, is wide because merging can move a corner
        // away from the point it came from.
        found = std::fabs(q.x - p.x) + std::fabs(q.y - p.y) + std::fabs(q.z - p.z) < 0.1f;
      }
      EXPECT_TRUE(found) << round;
    }
    EXPECT_GE(piece.vertexCount, 4u);
    EXPECT_GE(piece.vertexCount, std::min(extreme, 4u)) << round;
    for (uint32_t v = 0; v < piece.vertexCount; ++v) {  // every corner inside, on three planes
      uint32_t on = 0;
      for (uint32_t k = 0; k < count; ++k) {
        const float gap = dot3(normals[k], piece.vertices[v]) - distances[k];
        EXPECT_LE(gap, 1e-3f) << round;
        // 0.06 is just over the merge distance, so a merged corner still counts as lying on its
        // planes.
        on += std::fabs(gap) < 0.06f ? 1 : 0;  // corners within 0.05 of each other merge
      }
      EXPECT_GE(on, 3u) << round;
    }
    EXPECT_GE(piece.triangleCount, 4u) << round;
    for (uint32_t t = 0; t < piece.triangleCount; ++t)
      for (uint32_t c = 0; c < 3; ++c) EXPECT_LT(piece.triangles[t][c], piece.vertexCount);
  }
}

TEST(CarHull, TheFloorRisesTo0176UnlessThereIsNoClearance) {
  struct Case {
    float clearance;
    float floor;
  };
  // The body's bottom is at 0.05 and the clearance is added to it: 0.2 gives 0.25, while 0.05
  // would give 0.1 and is raised to 0.176. With -1000 the bottom stays at 0.05.
  for (const Case c : {Case{0.05f, 0.176f}, Case{0.2f, 0.25f}, Case{-1000.0f, 0.05f}}) {
    auto d = boxBody(c.clearance);
    KtCarHullPiece piece;
    KtCarHull::buildPiece(*d, 0, 0, 1, 1, 0.0f, 0.0f, piece);
    KtVector4 lo, hi;
    bounds(piece, lo, hi);
    EXPECT_NEAR(lo.y, c.floor, 1e-4f) << c.clearance;
    EXPECT_NEAR(hi.y, 0.6f, 1e-4f) << c.clearance;  // the roof stays
  }
}

TEST(CarHull, NeighboursOverlapAndOuterPlanesTakeTheShell) {
  auto d = boxBody(-1000.0f);
  KtCarHullPiece left, middle, detail, whole;
  // The first two numbers pick the cell, the next two give the grid. Then come the shell, by which
  // outer planes move in, and the 0.02 by which planes are pushed out again.
  KtCarHull::buildPiece(*d, 0, 1, 3, 3, 0.02f, 0.02f, left);
  KtCarHull::buildPiece(*d, 1, 1, 3, 3, 0.02f, 0.02f, middle);
  KtCarHull::buildPiece(*d, 0, 1, 3, 3, 0.125f, 0.02f, detail);
  KtCarHull::buildPiece(*d, 0, 0, 1, 1, 0.02f, 0.02f, whole);
  KtVector4 lo[4], hi[4];
  bounds(left, lo[0], hi[0]);
  bounds(middle, lo[1], hi[1]);
  bounds(detail, lo[2], hi[2]);
  bounds(whole, lo[3], hi[3]);
  // The wall between the cells is at x = -0.2. Each neighbour passes it by 0.02, reaching -0.18
  // and -0.22, so they overlap by 0.04.
  EXPECT_NEAR(hi[0].x - lo[1].x, 0.04f, 1e-4f);  // cell 0 runs from the right side (-0.6)
  EXPECT_NEAR(lo[0].x, -0.6f, 1e-4f);            // outer plane: +0.02 -0.02
  EXPECT_NEAR(lo[2].x, -0.6f + 0.105f, 1e-4f);   // the detail piece lies 0.105 inside
  EXPECT_NEAR(hi[2].x, hi[0].x, 1e-4f);          // its shared wall does not move in
  EXPECT_NEAR(lo[3].x, -0.6f, 1e-4f);
  EXPECT_NEAR(hi[3].z, 0.9f, 1e-4f);
  // An uncut box has eight corners and six faces of two triangles each.
  EXPECT_EQ(whole.vertexCount, 8u);
  EXPECT_EQ(whole.triangleCount, 12u);
  for (const KtCarHullPiece* p : {&left, &middle, &detail, &whole}) {
    EXPECT_LE(p->vertexCount, KtCarHullPiece::kMaxVertices);
    EXPECT_LE(p->triangleCount, KtCarHullPiece::kMaxTriangles);
    EXPECT_EQ(p->built, 1);
  }
}

TEST(CarHull, ManyPlanesStayWithinThePiecesRoom) {
  // a sphere of 64 planes: its corners and faces would overflow the room
  KtVector4 normals[KtCarHull::kMaxPlanes];
  float distances[KtCarHull::kMaxPlanes];
  for (uint32_t k = 0; k < KtCarHull::kMaxPlanes; ++k) {
    // Successive planes turn by the golden angle while z steps evenly from near 1 to near -1,
    // which spreads them over the sphere. The 64 has to match kMaxPlanes: a larger k would take z
    // beyond -1 and r would become the root of a negative number.
    const float t = static_cast<float>(k) * 2.399963f, z = 1.0f - 2.0f * (static_cast<float>(k) + 0.5f) / 64.0f;
    const float r = std::sqrt(1.0f - z * z);
    normals[k] = {r * std::cos(t), r * std::sin(t), z, 0.0f};
    distances[k] = 1.0f;
  }
  KtCarHullPiece piece;
  KtCarHull::hullVerticesFromPlanes(normals, distances, KtCarHull::kMaxPlanes, piece);
  EXPECT_LE(piece.vertexCount, KtCarHullPiece::kMaxVertices);
  EXPECT_LE(piece.triangleCount, KtCarHullPiece::kMaxTriangles);
  // Keeping within the room must not be achieved by giving up and returning an empty piece.
  EXPECT_GT(piece.triangleCount, 0u);
}
} // namespace
