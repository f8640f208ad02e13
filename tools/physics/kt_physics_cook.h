// Writers of the cooked physics blocks (triangle meshes with their kd-tree, terrain with its
// quadtree and delta-coded lists) from triangle soups, and the soups the fixtures and the
// benchmarks cook: random triangles and a closed kart track.
#pragma once

#include <cstdint>
#include <vector>

struct KtCookSoup {
  std::vector<float> vertices;      // x, y, z per vertex
  std::vector<uint32_t> indices;    // three per triangle
  std::vector<uint32_t> materials;  // one per triangle; missing entries are 0

  uint32_t vertexCount() const { return static_cast<uint32_t>(vertices.size() / 3); }
  uint32_t triangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
  uint32_t addVertex(float x, float y, float z);
  void addTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material = 0);
};

struct KtCookMeshOptions {
  uint32_t version = 7;      // above 6 the per-triangle surface ids follow the leaf lists
  uint32_t leafSize = 16;    // a node with this many triangles or fewer becomes a leaf
  uint32_t maxDepth = 40;
};

// Cooked triangle mesh: header, vertices, triangles, kd-tree nodes, leaf lists, surface ids
// (the material id again). The vector's storage is 16-byte aligned.
std::vector<uint8_t> ktCookMesh(const KtCookSoup& soup, const KtCookMeshOptions& options = {});

struct KtCookTerrainOptions {
  std::vector<uint32_t> materialIds = {0};  // the material slot of a triangle is soup.materials[i]
  uint32_t leafSize = 6;
  uint32_t maxDepth = 12;
  // The 3-bit field stored with every triangle; 0xff sets bit i where edge i (corner i to
  // i + 1) is shared with another triangle.
  uint8_t edgeFlags = 0xff;
  // When set, the block's bounds (and the quadtree's root) are these, which must hold every
  // vertex: pieces of one terrain share its square.
  bool useBounds = false;
  float boundsMin[3] = {};
  float boundsMax[3] = {};
};

// Cooked terrain (compact encoding). Empty when the soup does not fit it: more than 1,279
// vertices, a triangle whose corners lie more than 255 apart, a material slot above 7.
std::vector<uint8_t> ktCookTerrain(const KtCookSoup& soup, const KtCookTerrainOptions& options = {});

// Static triangle set over an x/z quadtree: header, vertices, triangles (surface word = the
// material id), nodes with their rectangles, leaf references.
std::vector<uint8_t> ktCookTriangleTree(const KtCookSoup& soup, uint32_t leafSize = 8, uint32_t maxDepth = 12);
// Static triangle set bucketed in columns x rows cells of 4 x 4 blocks with byte lists. Empty
// when a cell would hold more than 255 triangles.
std::vector<uint8_t> ktCookTriangleGrid(const KtCookSoup& soup, int32_t columns, int32_t rows);

// The compact list encoding of ascending triangle indices (first index below 65,536).
std::vector<uint8_t> ktEncodeTerrainList(const std::vector<uint32_t>& ascending);

// n random triangles of edge up to `size` inside a cube of side `extent`, seeded.
KtCookSoup ktRandomSoup(uint32_t seed, uint32_t n, float extent, float size);
// A closed track: a ring of radius `radius` and `width`, cut into `segments` x `across`
// quads (two triangles each), gently banked and rolling, with low kerb walls on both sides.
KtCookSoup ktTrackSoup(float radius, float width, uint32_t segments, uint32_t across);
// A flat grid of (n x n) quads of size `cell` centred on the origin at height y.
KtCookSoup ktGridSoup(uint32_t n, float cell, float y);

// The driver of the track runs: the impulse that steers a body of the given mass towards 12 m/s
// along the ring of ktTrackSoup (radius `radius`), pulling it back to the centre line.
void ktTrackDriveImpulse(const float position[3], const float velocity[3], float mass, float radius, float out[3]);
