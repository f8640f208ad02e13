// Cooking of triangle soups into the engine's mesh and terrain blocks.
#include "kt_physics_cook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace {
constexpr float kPi = 3.14159265358979f;

// Copies the value in the host's byte order to any offset, aligned or not; the block must already
// be large enough, as nothing grows here.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
void putFloat(std::vector<uint8_t>& b, size_t at, float v) { memcpy(b.data() + at, &v, 4); }

// Starts inside out so that the first point added sets both ends. With no points it stays
// inverted, which callers must replace or test for before using the box.
struct Box3 {
  float min[3] = {1e30f, 1e30f, 1e30f};
  float max[3] = {-1e30f, -1e30f, -1e30f};
  void add(const float* p) {
    for (int k = 0; k < 3; ++k) {
      min[k] = std::min(min[k], p[k]);
      max[k] = std::max(max[k], p[k]);
    }
  }
};

// kd-tree of the mesh writer; children of a node are consecutive.
struct KdNode {
  Box3 bounds;
  // -1 marks a leaf, for which leafFirst and leafCount apply; otherwise axis and split apply and
  // the second child is firstChild + 1.
  int32_t firstChild = -1;
  uint32_t axis = 0;
  float split = 0.0f;
  uint32_t leafFirst = 0;
  uint32_t leafCount = 0;
};

// Holds the soup and options by reference, so both must outlive it. The caller creates nodes[0]
// before the first build, because build fills an existing node and appends only its children.
struct KdBuilder {
  const KtCookSoup& soup;
  const KtCookMeshOptions& options;
  std::vector<KdNode> nodes;
  std::vector<uint32_t> leafIndices;

  const float* corner(uint32_t t, int c) const { return &soup.vertices[3 * soup.indices[3 * t + c]]; }
  float triMin(uint32_t t, uint32_t a) const {
    return std::min({corner(t, 0)[a], corner(t, 1)[a], corner(t, 2)[a]});
  }
  float triMax(uint32_t t, uint32_t a) const {
    return std::max({corner(t, 0)[a], corner(t, 1)[a], corner(t, 2)[a]});
  }

  // Recursively turns node `at` into a leaf or an inner node. `cell` is the space left by the cuts
  // above it, passed by value so that both halves can be trimmed independently.
  void build(uint32_t at, const std::vector<uint32_t>& tris, uint32_t depth, Box3 cell) {
    Box3 b;
    for (uint32_t t : tris)
      for (int c = 0; c < 3; ++c) b.add(corner(t, c));
    // A triangle that crosses a cut is in both children, so its box is trimmed to the cell: one
    // spanning x 0 to 10, cut at 4, contributes 0 to 4 on one side and 4 to 10 on the other.
    for (int k = 0; k < 3 && !tris.empty(); ++k) {
      b.min[k] = std::max(b.min[k], cell.min[k]);
      b.max[k] = std::min(b.max[k], cell.max[k]);
    }
    // Without triangles the box is still inverted, so the cell stands in, as for the root of an
    // empty soup.
    if (tris.empty()) b = cell;
    nodes[at].bounds = b;
    if (tris.size() > options.leafSize && depth < options.maxDepth) {
      // The median of the centres on each axis; the split that leaves the smaller side
      // smallest, counting triangles that go both ways half again.
      uint32_t axis = 0;
      float s = 0.0f;
      float best = 1e30f;
      size_t bestLarger = tris.size();
      for (uint32_t k = 0; k < 3; ++k) {
        std::vector<float> centres;
        for (uint32_t t : tris) centres.push_back((corner(t, 0)[k] + corner(t, 1)[k] + corner(t, 2)[k]) / 3);
        std::nth_element(centres.begin(), centres.begin() + centres.size() / 2, centres.end());
        const float split = centres[centres.size() / 2];
        size_t below = 0;
        size_t above = 0;
        for (uint32_t t : tris) {
          // Both tests include the plane, so a triangle that touches it counts twice. Each
          // triangle passes at least one test, which keeps below + above - tris.size() from
          // wrapping under zero.
          below += triMin(t, k) <= split ? 1 : 0;
          above += triMax(t, k) >= split ? 1 : 0;
        }
        const size_t larger = std::max(below, above);
        // With 100 triangles, a 60/50 split has 10 on both sides and costs 60 + 5 = 65, while
        // 55/55 costs 55 + 5 = 60 and wins.
        const float cost = static_cast<float>(larger) + 0.5f * static_cast<float>(below + above - tris.size());
        if (cost < best) {
          best = cost;
          axis = k;
          s = split;
          bestLarger = larger;
        }
      }
      std::vector<uint32_t> below;
      std::vector<uint32_t> above;
      for (uint32_t t : tris) {
        if (triMin(t, axis) <= s) below.push_back(t);
        if (triMax(t, axis) >= s) above.push_back(t);
      }
      // A split that barely shrinks either side only copies triangles.
      if (bestLarger * 10 < tris.size() * 9) {
        // Nodes are reached by index because this resize, and those in the recursion, can move the
        // vector's storage. Both children are reserved before either is built, which keeps them
        // adjacent.
        const int32_t first = static_cast<int32_t>(nodes.size());
        nodes.resize(nodes.size() + 2);
        nodes[at].firstChild = first;
        nodes[at].axis = axis;
        nodes[at].split = s;
        Box3 lo = cell;
        Box3 hi = cell;
        lo.max[axis] = s;
        hi.min[axis] = s;
        build(static_cast<uint32_t>(first), below, depth + 1, lo);
        build(static_cast<uint32_t>(first) + 1, above, depth + 1, hi);
        return;
      }
    }
    // A triangle cut by several planes is listed in several leaves, so leafIndices can grow longer
    // than the triangle count.
    nodes[at].leafFirst = static_cast<uint32_t>(leafIndices.size());
    nodes[at].leafCount = static_cast<uint32_t>(tris.size());
    leafIndices.insert(leafIndices.end(), tris.begin(), tris.end());
  }
};

// Quadtree of the terrain writer: child i covers the upper x half when bit 0 is set and the
// lower z half when bit 1 is set.
struct QuadNode {
  int32_t firstChild = -1;
  // Filled in leaves only; an inner node's list has been divided among its four children.
  std::vector<uint32_t> tris;
  float rect[4] = {0, 0, 0, 0};  // x0, z0, x1, z1
};

struct QuadBuilder {
  const KtCookSoup& soup;
  const KtCookTerrainOptions& options;
  std::vector<QuadNode> nodes;

  // Compares the triangle's x/z bounding box with the rectangle, not its exact outline. For a
  // quarter ending at x = 5, a triangle over x 5 to 8 is left out, but a wall standing flat at x =
  // 5 is taken by the quarters on both sides.
  bool overlaps(uint32_t t, float x0, float z0, float x1, float z1) const {
    float mnx = 1e30f, mxx = -1e30f, mnz = 1e30f, mxz = -1e30f;
    for (int c = 0; c < 3; ++c) {
      const float* p = &soup.vertices[3 * soup.indices[3 * t + c]];
      mnx = std::min(mnx, p[0]);
      mxx = std::max(mxx, p[0]);
      mnz = std::min(mnz, p[2]);
      mxz = std::max(mxz, p[2]);
    }
    // Touching only along a quarter's edge does not count (the neighbour holds the triangle),
    // unless the triangle is flat in that axis and lies on the edge.
    const bool inX = mnx == mxx ? !(mnx > x1 || mxx < x0) : (mnx < x1 && mxx > x0);
    const bool inZ = mnz == mxz ? !(mnz > z1 || mxz < z0) : (mnz < z1 && mxz > z0);
    return inX && inZ;
  }

  // Takes the list by value so that a leaf can keep it by a move. The limits are tested first, so
  // a node at maxDepth becomes a leaf whatever its size.
  void build(uint32_t at, std::vector<uint32_t> tris, uint32_t depth, float x0, float z0, float x1, float z1) {
    const float rect[4] = {x0, z0, x1, z1};
    std::copy(rect, rect + 4, nodes[at].rect);
    if (tris.size() <= options.leafSize || depth >= options.maxDepth) {
      nodes[at].tris = std::move(tris);
      return;
    }
    const float mx = (x0 + x1) * 0.5f;
    const float mz = (z0 + z1) * 0.5f;
    std::vector<uint32_t> parts[4];
    float rects[4][4];
    bool progress = false;
    for (uint32_t i = 0; i < 4; ++i) {
      // For a square from 0 to 8 on both axes, child 0 gets x 0 to 4 and z 4 to 8, and child 3
      // gets x 4 to 8 and z 0 to 4.
      const float r[4] = {(i & 1) ? mx : x0, (i & 2) ? z0 : mz, (i & 1) ? x1 : mx, (i & 2) ? mz : z1};
      std::copy(r, r + 4, rects[i]);
      // Filtering in order keeps the parts ascending when the caller's list is, which
      // ktEncodeTerrainList depends on.
      for (uint32_t t : tris)
        if (overlaps(t, r[0], r[1], r[2], r[3])) parts[i].push_back(t);
      progress = progress || parts[i].size() < tris.size();
    }
    // When all four quarters would hold the whole list, as with triangles that all span the
    // centre, splitting would only multiply the copies down to maxDepth, so the node stays a leaf.
    if (!progress) {
      nodes[at].tris = std::move(tris);
      return;
    }
    // The four children are appended together, so one index locates them all; `at` stays valid
    // through the resize where a reference would not.
    const int32_t first = static_cast<int32_t>(nodes.size());
    nodes.resize(nodes.size() + 4);
    nodes[at].firstChild = first;
    for (uint32_t i = 0; i < 4; ++i)
      build(static_cast<uint32_t>(first) + i, std::move(parts[i]), depth + 1, rects[i][0], rects[i][1], rects[i][2],
            rects[i][3]);
  }
};

// Rounds v's position in lo..hi to the nearest of `steps` levels. With 65,536 steps over 0 to 10,
// 5 gives 32,768, and 10 gives 65,536, which is clamped to 65,535 to fit 16 bits. A flat range
// returns 0 instead of dividing by zero.
uint32_t quantize(float v, float lo, float hi, uint32_t steps) {
  if (!(hi > lo)) return 0;
  const double q = std::floor((static_cast<double>(v) - lo) / (static_cast<double>(hi) - lo) * steps + 0.5);
  return static_cast<uint32_t>(std::clamp(q, 0.0, static_cast<double>(steps - 1)));
}
} // namespace

uint32_t KtCookSoup::addVertex(float x, float y, float z) {
  vertices.insert(vertices.end(), {x, y, z});
  return vertexCount() - 1;
}

// The indices go in first, so triangleCount() includes the new triangle. The resize then pads
// gaps: after two triangles without materials, adding one with material 5 gives 0, 0, 5.
void KtCookSoup::addTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material) {
  indices.insert(indices.end(), {a, b, c});
  materials.resize(triangleCount() - 1, 0);
  materials.push_back(material);
}

std::vector<uint8_t> ktCookMesh(const KtCookSoup& soup, const KtCookMeshOptions& options) {
  KdBuilder kd{soup, options, {}, {}};
  kd.nodes.resize(1);
  std::vector<uint32_t> all(soup.triangleCount());
  for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  Box3 root;
  // The root covers all vertices, including those no triangle uses.
  for (uint32_t v = 0; v < soup.vertexCount(); ++v) root.add(&soup.vertices[3 * v]);
  if (soup.vertexCount() == 0) root = Box3{{0, 0, 0}, {0, 0, 0}};
  kd.build(0, all, 0, root);

  const uint32_t v = soup.vertexCount();
  const uint32_t t = soup.triangleCount();
  const uint32_t n = static_cast<uint32_t>(kd.nodes.size());
  const uint32_t l = static_cast<uint32_t>(kd.leafIndices.size());
  // The sections follow each other without gaps. One triangle with 3 vertices in a single leaf
  // puts vertices at 32, the triangle at 80, the node at 96, the leaf list at 144 and the surface
  // id at 148, 152 bytes in all.
  const size_t vertexAt = 32;
  const size_t triangleAt = vertexAt + 16 * size_t{v};
  const size_t nodeAt = triangleAt + 16 * size_t{t};
  const size_t leafAt = nodeAt + 48 * size_t{n};
  const size_t surfaceAt = leafAt + 4 * size_t{l};
  // Zero-filled, so words that are not written below, such as the fourth of each vertex, read as
  // 0.
  std::vector<uint8_t> block(surfaceAt + (options.version > 6 ? 4 * size_t{t} : 0), 0);
  put32(block, 0, n);
  put32(block, 4, t);
  put32(block, 8, l);
  put32(block, 12, v);
  put32(block, 16, options.version);
  for (uint32_t i = 0; i < v; ++i)
    for (int k = 0; k < 3; ++k) putFloat(block, vertexAt + 16 * i + 4 * k, soup.vertices[3 * i + k]);
  for (uint32_t i = 0; i < t; ++i) {
    const uint32_t material = i < soup.materials.size() ? soup.materials[i] : 0;
    for (int k = 0; k < 3; ++k) put32(block, triangleAt + 16 * i + 4 * k, soup.indices[3 * i + k]);
    put32(block, triangleAt + 16 * i + 12, material);
    if (options.version > 6) put32(block, surfaceAt + 4 * i, material);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const KdNode& node = kd.nodes[i];
    const size_t at = nodeAt + 48 * size_t{i};
    for (int k = 0; k < 3; ++k) {
      putFloat(block, at + 4 * k, node.bounds.min[k]);
      putFloat(block, at + 12 + 4 * k, node.bounds.max[k]);
    }
    if (node.firstChild >= 0) {
      // The child link is a byte distance from this node: node 2 with its first child at 5 stores
      // 3 * 48 = 144. It is positive because children are appended after their parent.
      put32(block, at + 24, static_cast<uint32_t>((node.firstChild - static_cast<int32_t>(i)) * 48));
      putFloat(block, at + 28, node.split);
      put32(block, at + 32, node.axis);
    } else {
      // A leaf reuses the same words: the byte distance from the node to its list, then the count
      // in place of the split. The third word tells the kinds apart, 0 to 2 being an axis and 4 a
      // leaf.
      const int64_t rel = static_cast<int64_t>(leafAt + 4 * size_t{node.leafFirst}) - static_cast<int64_t>(at);
      put32(block, at + 24, static_cast<uint32_t>(static_cast<int32_t>(rel)));
      put32(block, at + 28, node.leafCount);
      put32(block, at + 32, 4u);
    }
  }
  for (uint32_t i = 0; i < l; ++i) put32(block, leafAt + 4 * i, kd.leafIndices[i]);
  return block;
}

// The first index takes two bytes, high byte first, and the rest are stored as differences, closed
// by 255. The list 3, 10, 300 becomes 0, 3, 7, 254, 36, 255. The input must be ascending, since
// the subtraction is unsigned.
std::vector<uint8_t> ktEncodeTerrainList(const std::vector<uint32_t>& ascending) {
  std::vector<uint8_t> out;
  if (ascending.empty()) return out;
  out.push_back(static_cast<uint8_t>(ascending[0] >> 8));
  out.push_back(static_cast<uint8_t>(ascending[0]));
  for (size_t i = 1; i < ascending.size(); ++i) {
    uint32_t d = ascending[i] - ascending[i - 1];
    // A byte of 254 means "add 254 and read on", so a difference of exactly 254 is written as 254,
    // 0, and 255 stays free as the end mark.
    while (d >= 254) {
      out.push_back(254);
      d -= 254;
    }
    out.push_back(static_cast<uint8_t>(d));
  }
  out.push_back(255);
  return out;
}

std::vector<uint8_t> ktCookTerrain(const KtCookSoup& soup, const KtCookTerrainOptions& options) {
  const uint32_t v = soup.vertexCount();
  const uint32_t t = soup.triangleCount();
  const uint32_t m = static_cast<uint32_t>(options.materialIds.size());
  // A triangle's lowest index is at most 1,023 and the others lie at most 255 above it, so 1,278
  // is the highest index that can be encoded.
  if (v > 1279 || m == 0) return {};
  Box3 b;
  for (uint32_t i = 0; i < v; ++i) b.add(&soup.vertices[3 * i]);
  if (v == 0) b = Box3{{0, 0, 0}, {0, 0, 0}};
  // The given box replaces the measured one for quantizing too, so pieces cooked with the same box
  // turn equal coordinates into equal steps and their common borders meet.
  if (options.useBounds) {
    for (int k = 0; k < 3; ++k)
      if (b.min[k] < options.boundsMin[k] || b.max[k] > options.boundsMax[k]) return {};
    b = Box3{{options.boundsMin[0], options.boundsMin[1], options.boundsMin[2]},
             {options.boundsMax[0], options.boundsMax[1], options.boundsMax[2]}};
  }

  // Edge flags: bit i marks edge i (corner i to i + 1) as shared with a neighbour.
  std::map<std::pair<uint32_t, uint32_t>, int> edgeUse;
  // Edges are keyed by lower and higher index, so direction doesn't matter: triangles 0, 1, 2 and
  // 2, 1, 3 both count edge 1-2. Vertices that merely share a position do not match. The counts
  // must be complete before any flags are read from them.
  for (uint32_t i = 0; i < t; ++i)
    for (int e = 0; e < 3; ++e) {
      const uint32_t a = soup.indices[3 * i + e];
      const uint32_t c = soup.indices[3 * i + (e + 1) % 3];
      ++edgeUse[{std::min(a, c), std::max(a, c)}];
    }

  std::vector<uint8_t> packed(4 * size_t{t});
  for (uint32_t i = 0; i < t; ++i) {
    uint32_t c[3] = {soup.indices[3 * i], soup.indices[3 * i + 1], soup.indices[3 * i + 2]};
    uint8_t flags = 0;
    for (int e = 0; e < 3; ++e)
      if (edgeUse[{std::min(c[e], c[(e + 1) % 3]), std::max(c[e], c[(e + 1) % 3])}] > 1) flags |= 1u << e;
    // Rotate so the lowest index comes first; the winding and the edge order stay.
    while (c[0] > c[1] || c[0] > c[2]) {
      std::rotate(c, c + 1, c + 3);
      flags = static_cast<uint8_t>(((flags >> 1) | (flags << 2)) & 7u);
    }
    if (options.edgeFlags != 0xff) flags = options.edgeFlags & 7u;
    const uint32_t slot = i < soup.materials.size() ? soup.materials[i] : 0;
    // With the lowest index in front the differences can't wrap. The slot has to fit three bits
    // and also name an existing entry of materialIds.
    if (c[0] > 1023 || c[1] - c[0] > 255 || c[2] - c[0] > 255 || slot > 7 || slot >= m) return {};
    // Corners 300, 301, 310 with slot 2 and flags 5 pack as 1 + 8 + 160 = 169, then 44 (the low
    // byte of 300), 1 and 10.
    packed[4 * i] = static_cast<uint8_t>(((c[0] >> 8) & 3u) | (slot << 2) | (uint32_t{flags} << 5));
    packed[4 * i + 1] = static_cast<uint8_t>(c[0]);
    packed[4 * i + 2] = static_cast<uint8_t>(c[1] - c[0]);
    packed[4 * i + 3] = static_cast<uint8_t>(c[2] - c[0]);
  }

  QuadBuilder quad{soup, options, {}};
  quad.nodes.resize(1);
  std::vector<uint32_t> all(t);
  for (uint32_t i = 0; i < t; ++i) all[i] = i;
  quad.build(0, all, 0, b.min[0], b.min[2], b.max[0], b.max[2]);
  // A child index has 15 bits, because the top bit of a node word marks a leaf list.
  if (quad.nodes.size() > 0x7fff) return {};
  std::vector<uint8_t> lists;
  std::vector<uint8_t> nodes(2 * quad.nodes.size());
  for (size_t i = 0; i < quad.nodes.size(); ++i) {
    const QuadNode& q = quad.nodes[i];
    // 0xffff stands for an empty leaf, a clear top bit for the index of the first child, and a set
    // top bit for a leaf's offset in the lists.
    uint32_t word = 0xffff;
    if (q.firstChild >= 0) {
      word = static_cast<uint32_t>(q.firstChild);
    } else if (!q.tris.empty()) {
      // Offset 0x7fff is refused because, with the top bit set, it would read as the empty leaf
      // 0xffff.
      if (lists.size() >= 0x7fff) return {};
      word = 0x8000u | static_cast<uint32_t>(lists.size());
      const std::vector<uint8_t> list = ktEncodeTerrainList(q.tris);
      lists.insert(lists.end(), list.begin(), list.end());
    }
    // Node words are stored high byte first, unlike the header fields, which put32 writes in host
    // order.
    nodes[2 * i] = static_cast<uint8_t>(word >> 8);
    nodes[2 * i + 1] = static_cast<uint8_t>(word);
  }

  auto align4 = [](size_t x) { return (x + 3) & ~size_t{3}; };
  const size_t vertexAt = align4(72 + 4 * size_t{m});
  const size_t triangleAt = vertexAt + 8 * size_t{v};
  const size_t nodeAt = align4(triangleAt + packed.size());
  // Node words take two bytes, so padding may be needed: 5 nodes fill 10 bytes and the lists start
  // 12 bytes after nodeAt.
  const size_t listAt = align4(nodeAt + nodes.size());
  std::vector<uint8_t> block(listAt + lists.size(), 0);
  for (int k = 0; k < 3; ++k) {
    putFloat(block, 4 + 4 * k, b.min[k]);
    putFloat(block, 16 + 4 * k, b.max[k]);
  }
  put32(block, 28, t);
  put32(block, 32, v);
  put32(block, 36, m);
  put32(block, 40, static_cast<uint32_t>(vertexAt));
  put32(block, 48, static_cast<uint32_t>(nodeAt));
  put32(block, 56, static_cast<uint32_t>(triangleAt));
  put32(block, 64, static_cast<uint32_t>(listAt));
  for (uint32_t i = 0; i < m; ++i) put32(block, 72 + 4 * i, options.materialIds[i]);
  for (uint32_t i = 0; i < v; ++i) {
    // x and z get 24 bits and y gets 16, which makes 8 bytes per vertex, each value high byte
    // first. Positions are therefore relative to the bounds in the header and can't be decoded
    // without them.
    const uint32_t qx = quantize(soup.vertices[3 * i], b.min[0], b.max[0], 1u << 24);
    const uint32_t qy = quantize(soup.vertices[3 * i + 1], b.min[1], b.max[1], 1u << 16);
    const uint32_t qz = quantize(soup.vertices[3 * i + 2], b.min[2], b.max[2], 1u << 24);
    uint8_t* p = block.data() + vertexAt + 8 * i;
    p[0] = static_cast<uint8_t>(qx >> 16);
    p[1] = static_cast<uint8_t>(qx >> 8);
    p[2] = static_cast<uint8_t>(qx);
    p[3] = static_cast<uint8_t>(qy >> 8);
    p[4] = static_cast<uint8_t>(qy);
    p[5] = static_cast<uint8_t>(qz >> 16);
    p[6] = static_cast<uint8_t>(qz >> 8);
    p[7] = static_cast<uint8_t>(qz);
  }
  std::copy(packed.begin(), packed.end(), block.begin() + static_cast<std::ptrdiff_t>(triangleAt));
  std::copy(nodes.begin(), nodes.end(), block.begin() + static_cast<std::ptrdiff_t>(nodeAt));
  std::copy(lists.begin(), lists.end(), block.begin() + static_cast<std::ptrdiff_t>(listAt));
  return block;
}

// Triangles share no vertices, so n triangles make 3n vertices and ktCookTerrain can take at most
// 426 of them. Materials cycle through 0, 1, 2, so that cook also needs three material ids.
// Neither extent nor size may be negative, as the distributions need ordered limits.
KtCookSoup ktRandomSoup(uint32_t seed, uint32_t n, float extent, float size) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-extent * 0.5f, extent * 0.5f);
  std::uniform_real_distribution<float> off(-size * 0.5f, size * 0.5f);
  KtCookSoup soup;
  for (uint32_t i = 0; i < n; ++i) {
    const float c[3] = {pos(rng), pos(rng), pos(rng)};
    uint32_t idx[3];
    for (uint32_t& k : idx) k = soup.addVertex(c[0] + off(rng), c[1] + off(rng), c[2] + off(rng));
    soup.addTriangle(idx[0], idx[1], idx[2], i % 3);
  }
  return soup;
}

// Builds rings of vertices first, then joins neighbouring rings. `across` must be at least 1,
// since u divides by it; with no segments the soup is empty.
KtCookSoup ktTrackSoup(float radius, float width, uint32_t segments, uint32_t across) {
  KtCookSoup soup;
  const uint32_t columns = across + 3;  // road points plus a kerb top on each side
  for (uint32_t s = 0; s < segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    // Roll and bank complete whole periods, three and two, over one lap, so the heights agree
    // where the ring closes.
    const float roll = 0.6f * std::sin(3.0f * a);
    const float bank = 0.04f * std::sin(2.0f * a);
    const float cx = std::cos(a);
    const float cz = std::sin(a);
    for (uint32_t c = 0; c < columns; ++c) {
      // The outer columns repeat the road's edge points, and kerb lifts them by 0.5 to make
      // upright walls. For across = 4 the seven columns map to k = 0, 0, 1, 2, 3, 4, 4.
      const uint32_t k = c == 0 ? 0 : (c > across + 1 ? across : c - 1);
      const float u = static_cast<float>(k) / static_cast<float>(across) - 0.5f;
      const float r = radius + u * width;
      const float kerb = (c == 0 || c == columns - 1) ? 0.5f : 0.0f;
      soup.addVertex(cx * r, roll + u * width * bank + kerb, cz * r);
    }
  }
  for (uint32_t s = 0; s < segments; ++s) {
    const uint32_t a0 = s * columns;
    // The modulo joins the last ring to the first without duplicate vertices. Those corners lie
    // far apart in index: 64 segments of 7 columns give 441 against 0, beyond the 255 that
    // ktCookTerrain accepts.
    const uint32_t a1 = ((s + 1) % segments) * columns;
    for (uint32_t c = 0; c + 1 < columns; ++c) {
      // Both halves of a quad share the diagonal from a0 + c + 1 to a1 + c. Material 1 means that
      // a terrain cook needs at least two material ids.
      soup.addTriangle(a0 + c, a1 + c, a0 + c + 1, 1);
      soup.addTriangle(a0 + c + 1, a1 + c, a1 + c + 1, 1);
    }
  }
  return soup;
}

// Rows hold n + 1 points, so the vertex below a is a + n + 1. For n = 2 and cell = 1 the points
// run from -1 to 1, giving 9 vertices and 8 triangles, the first two being 0, 3, 1 and 1, 3, 4.
// With a positive cell the winding gives normals along +y.
KtCookSoup ktGridSoup(uint32_t n, float cell, float y) {
  KtCookSoup soup;
  const float start = -0.5f * cell * static_cast<float>(n);
  for (uint32_t j = 0; j <= n; ++j)
    for (uint32_t i = 0; i <= n; ++i)
      soup.addVertex(start + cell * static_cast<float>(i), y, start + cell * static_cast<float>(j));
  for (uint32_t j = 0; j < n; ++j)
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = j * (n + 1) + i;
      soup.addTriangle(a, a + n + 1, a + 1);
      soup.addTriangle(a + 1, a + n + 1, a + n + 2);
    }
  return soup;
}

// The wanted velocity is 12 along the tangent plus half the radial error towards the centre line,
// so a body 2 m outside is drawn in at 1 m/s. A call closes 5% of the gap: mass 100 at rest on the
// line gets an impulse of 60. Height is left alone.
void ktTrackDriveImpulse(const float position[3], const float velocity[3], float mass, float radius, float out[3]) {
  const float a = std::atan2(position[2], position[0]);
  const float r = std::sqrt(position[0] * position[0] + position[2] * position[2]);
  const float tx = -std::sin(a);
  const float tz = std::cos(a);
  const float pull = -0.5f * (r - radius);
  const float wantX = 12.0f * tx + pull * std::cos(a);
  const float wantZ = 12.0f * tz + pull * std::sin(a);
  out[0] = mass * 0.05f * (wantX - velocity[0]);
  out[1] = 0.0f;
  out[2] = mass * 0.05f * (wantZ - velocity[2]);
}

std::vector<uint8_t> ktCookTriangleTree(const KtCookSoup& soup, uint32_t leafSize, uint32_t maxDepth) {
  Box3 b;
  for (uint32_t i = 0; i < soup.vertexCount(); ++i) b.add(&soup.vertices[3 * i]);
  if (soup.vertexCount() == 0) b = Box3{{0, 0, 0}, {0, 0, 0}};
  // Borrows the terrain's quadtree builder, which reads just these two limits from the options.
  KtCookTerrainOptions options;
  options.leafSize = leafSize;
  options.maxDepth = maxDepth;
  QuadBuilder quad{soup, options, {}};
  quad.nodes.resize(1);
  std::vector<uint32_t> all(soup.triangleCount());
  for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  quad.build(0, all, 0, b.min[0], b.min[2], b.max[0], b.max[2]);
  // Leaf lists are joined in node order. The node loop below adds up `first` in the same order, so
  // the two must stay in step for the references to match.
  std::vector<uint32_t> refs;
  for (const QuadNode& q : quad.nodes) refs.insert(refs.end(), q.tris.begin(), q.tris.end());
  const uint32_t v = soup.vertexCount();
  const uint32_t t = soup.triangleCount();
  const uint32_t n = static_cast<uint32_t>(quad.nodes.size());
  const size_t triangleAt = 48 + 12 * size_t{v};
  const size_t nodeAt = triangleAt + 16 * size_t{t};
  const size_t refAt = nodeAt + 32 * size_t{n};
  std::vector<uint8_t> block(refAt + 4 * refs.size(), 0);
  put32(block, 0, n);
  put32(block, 4, t);
  put32(block, 8, v);
  put32(block, 12, static_cast<uint32_t>(refs.size()));
  for (int k = 0; k < 3; ++k) {
    putFloat(block, 16 + 4 * k, b.min[k]);
    putFloat(block, 28 + 4 * k, b.max[k]);
  }
  for (uint32_t i = 0; i < 3 * v; ++i) putFloat(block, 48 + 4 * size_t{i}, soup.vertices[i]);
  for (uint32_t i = 0; i < t; ++i) {
    for (int k = 0; k < 3; ++k) put32(block, triangleAt + 16 * i + 4 * k, soup.indices[3 * i + k]);
    put32(block, triangleAt + 16 * i + 12, i < soup.materials.size() ? soup.materials[i] : 0);
  }
  uint32_t first = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const QuadNode& q = quad.nodes[i];
    const size_t at = nodeAt + 32 * size_t{i};
    // Child links are plain node indices here, not distances. 0 can mean "no children" because
    // node 0 is the root and can't be a child.
    put32(block, at, q.firstChild > 0 ? static_cast<uint32_t>(q.firstChild) : 0);
    put32(block, at + 4, first);
    put32(block, at + 8, static_cast<uint32_t>(q.tris.size()));
    putFloat(block, at + 12, q.rect[0]);
    putFloat(block, at + 16, q.rect[1]);
    // The rectangle is stored as a corner and a size, not as two corners.
    putFloat(block, at + 20, q.rect[2] - q.rect[0]);
    putFloat(block, at + 24, q.rect[3] - q.rect[1]);
    first += static_cast<uint32_t>(q.tris.size());
  }
  for (size_t i = 0; i < refs.size(); ++i) put32(block, refAt + 4 * i, refs[i]);
  return block;
}

std::vector<uint8_t> ktCookTriangleGrid(const KtCookSoup& soup, int32_t columns, int32_t rows) {
  Box3 b;
  for (uint32_t i = 0; i < soup.vertexCount(); ++i) b.add(&soup.vertices[3 * i]);
  // Also catches a soup without vertices, whose box is still inverted, and keeps the cell sizes
  // below from being zero.
  if (columns <= 0 || rows <= 0 || !(b.max[0] > b.min[0]) || !(b.max[2] > b.min[2])) return {};
  const float cw = (b.max[0] - b.min[0]) / static_cast<float>(columns);
  const float ch = (b.max[2] - b.min[2]) / static_cast<float>(rows);
  std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  for (uint32_t t = 0; t < soup.triangleCount(); ++t) {
    float mnx = 1e30f, mxx = -1e30f, mnz = 1e30f, mxz = -1e30f;
    for (int c = 0; c < 3; ++c) {
      const float* p = &soup.vertices[3 * soup.indices[3 * t + c]];
      mnx = std::min(mnx, p[0]);
      mxx = std::max(mxx, p[0]);
      mnz = std::min(mnz, p[2]);
      mxz = std::max(mxz, p[2]);
    }
    // Every cell whose closed rectangle the triangle's box reaches.
    const int32_t c0 = std::max(0, static_cast<int32_t>(std::floor((mnx - b.min[0]) / cw)) - 1);
    const int32_t c1 = std::min(columns - 1, static_cast<int32_t>(std::floor((mxx - b.min[0]) / cw)) + 1);
    const int32_t r0 = std::max(0, static_cast<int32_t>(std::floor((mnz - b.min[2]) / ch)) - 1);
    const int32_t r1 = std::min(rows - 1, static_cast<int32_t>(std::floor((mxz - b.min[2]) / ch)) + 1);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) {
        const float x0 = b.min[0] + cw * static_cast<float>(c);
        const float z0 = b.min[2] + ch * static_cast<float>(r);
        // The cell range was widened by one on both sides to allow for rounding and shared
        // borders, and this test trims it. With cells 10 wide, a triangle over x 10 to 12 scans
        // columns 0 to 2, keeps 0, which it touches, and 1, and drops 2.
        if (mnx > x0 + cw || mxx < x0 || mnz > z0 + ch || mxz < z0) continue;
        cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)].push_back(t);
      }
  }
  // Rounded up so that a partial block still gets an entry: 10 columns need 3 blocks.
  const int32_t stride = (columns + 3) / 4;
  const int32_t blockRows = (rows + 3) / 4;
  std::vector<uint16_t> table(static_cast<size_t>(stride) * static_cast<size_t>(blockRows), 0xffff);
  std::vector<uint8_t> blocks;
  std::vector<uint8_t> lists;
  for (int32_t br = 0; br < blockRows; ++br)
    for (int32_t bc = 0; bc < stride; ++bc) {
      // A record is a 32-bit base into the lists plus sixteen 16-bit offsets from it, 36 bytes in
      // all. Filling it with 0xff first marks its cells as empty, including those beyond the
      // grid's edge.
      uint8_t record[36];
      std::fill(record, record + 36, 0xff);
      const uint32_t base = static_cast<uint32_t>(lists.size());
      memcpy(record, &base, 4);
      bool any = false;
      for (int32_t k = 0; k < 16; ++k) {
        const int32_t c = bc * 4 + k % 4;
        const int32_t r = br * 4 + k / 4;
        if (c >= columns || r >= rows) continue;
        const std::vector<uint32_t>& list = cells[static_cast<size_t>(r) * static_cast<size_t>(columns) +
                                                  static_cast<size_t>(c)];
        if (list.empty()) continue;
        // The count is stored in one byte, and an offset of 0xffff would read as an empty cell.
        if (list.size() > 255 || lists.size() - base > 0xfffe) return {};
        const uint16_t entry = static_cast<uint16_t>(lists.size() - base);
        memcpy(record + 4 + 2 * k, &entry, 2);
        lists.push_back(static_cast<uint8_t>(list.size()));
        for (uint32_t t : list) {
          // Three bytes per index, high byte first: triangle 70,000 is stored as 1, 17, 112.
          lists.push_back(static_cast<uint8_t>(t >> 16));
          lists.push_back(static_cast<uint8_t>(t >> 8));
          lists.push_back(static_cast<uint8_t>(t));
        }
        any = true;
      }
      // A block without triangles gets no record and keeps 0xffff in the table. For the others the
      // index is taken before the insert, while blocks.size() / 36 is still the new record's own
      // position.
      if (!any) continue;
      table[static_cast<size_t>(br) * static_cast<size_t>(stride) + static_cast<size_t>(bc)] =
          static_cast<uint16_t>(blocks.size() / 36);
      blocks.insert(blocks.end(), record, record + 36);
    }
  const uint32_t v = soup.vertexCount();
  const uint32_t t = soup.triangleCount();
  const size_t triangleAt = 56 + 12 * size_t{v};
  const size_t tableAt = triangleAt + 16 * size_t{t};
  // The table has 2-byte entries and may end between words, so the records, which begin with a
  // 32-bit base, are moved up to a multiple of 4.
  const size_t blockAt = (tableAt + 2 * table.size() + 3) & ~size_t{3};
  const size_t listAt = blockAt + blocks.size();
  std::vector<uint8_t> block(listAt + lists.size(), 0);
  for (int k = 0; k < 3; ++k) {
    putFloat(block, 4 * k, b.min[k]);
    putFloat(block, 12 + 4 * k, b.max[k]);
  }
  put32(block, 24, static_cast<uint32_t>(columns));
  put32(block, 28, static_cast<uint32_t>(rows));
  put32(block, 32, static_cast<uint32_t>(stride));
  put32(block, 36, v);
  put32(block, 40, t);
  put32(block, 44, static_cast<uint32_t>(blocks.size() / 36));
  put32(block, 48, static_cast<uint32_t>(lists.size()));
  for (uint32_t i = 0; i < 3 * v; ++i) putFloat(block, 56 + 4 * size_t{i}, soup.vertices[i]);
  for (uint32_t i = 0; i < t; ++i) {
    for (int k = 0; k < 3; ++k) put32(block, triangleAt + 16 * i + 4 * k, soup.indices[3 * i + k]);
    put32(block, triangleAt + 16 * i + 12, i < soup.materials.size() ? soup.materials[i] : 0);
  }
  memcpy(block.data() + tableAt, table.data(), 2 * table.size());
  std::copy(blocks.begin(), blocks.end(), block.begin() + static_cast<std::ptrdiff_t>(blockAt));
  std::copy(lists.begin(), lists.end(), block.begin() + static_cast<std::ptrdiff_t>(listAt));
  return block;
}
