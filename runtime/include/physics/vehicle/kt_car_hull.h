// The convex pieces a car's chassis collides with: planes of a point set, the corners and faces
// of the region planes bound, and the grid of pieces cut from the damage data's hull that
// neighbouring pieces overlap and the shell radius sits on.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

struct KtCarDamageDescription;

// One convex piece: corners (w = 1) and triangles, within fixed room.
struct KtCarHullPiece {
  static constexpr uint32_t kMaxVertices = 384;
  static constexpr uint32_t kMaxTriangles = 80;

  KtVector4 vertices[kMaxVertices];
  uint32_t triangles[kMaxTriangles][3] = {};
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  uint8_t built = 0;
};

namespace KtCarHull {
constexpr uint32_t kMaxPlanes = 64;

// Planes n . p <= d of the hull of the points, each kept once (normals 0.999 apart at most);
// at most maxPlanes. Returns the count.
uint32_t hullPlanesFromPoints(KtVector4* normals, float* distances, uint32_t maxPlanes, const KtVector4* points,
                          uint32_t count);
// The corners of the region the planes bound and the fans of its faces, within the piece's room.
void hullVerticesFromPlanes(const KtVector4* normals, const float* distances, uint32_t planeCount, KtCarHullPiece& piece);

// The floor the hull's bottom is raised to: a ground clearance of -1000 means none.
struct Floor {
  float cap = 2.0f;   // the lowest distance a floor plane of a plane hull keeps
  float lift = 0.0f;  // how far the bottom of a mesh hull rises
};
Floor floorOf(const KtCarDamageDescription& d);

// The piece of cell (i across, j along) of a grid of cellsX x cellsZ, with the outer planes
// moved in by outerInset and every plane out by sharedInset (neighbours overlap by twice that).
void buildPiece(const KtCarDamageDescription& d, uint32_t i, uint32_t j, uint32_t cellsX, uint32_t cellsZ,
                float outerInset, float sharedInset, KtCarHullPiece& piece);
}  // namespace KtCarHull
