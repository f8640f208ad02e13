// Hull planes and corners, and the grid of chassis pieces.
#include "physics/vehicle/kt_car_hull.h"

#include "physics/collision/kt_physics_math.h"
#include "physics/vehicle/kt_car_damage_description.h"

#include <algorithm>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
// floorOf matches this with ==, so just this exact value returns the default Floor; a value merely
// close to it counts as a real clearance.
constexpr float kNoGroundClearance = -1000.0f;
constexpr float kFloorHeight = 0.176f;

// A point where three planes meet, with the indices of those planes. Faces find their corners by
// index rather than by distance, so a corner that was moved afterwards still belongs to its faces.
struct Corner {
  KtVector4 p;
  uint32_t planes[3];
};

float distance3(const KtVector4& a, const KtVector4& b) { return length3(sub(a, b)); }

bool usesPlane(const Corner& c, uint32_t plane) {
  return c.planes[0] == plane || c.planes[1] == plane || c.planes[2] == plane;
}

// The fan of one face: its corners sorted by angle about their mean.
void emitFace(const KtVector4& n, const Corner* corners, uint32_t cornerCount, uint32_t plane, KtCarHullPiece& piece) {
  // These are indices into corners; angle below is indexed by the same corner number, not by
  // position in this list.
  uint32_t ids[KtCarHullPiece::kMaxVertices];
  uint32_t count = 0;
  KtVector4 c{};
  for (uint32_t v = 0; v < cornerCount; ++v) {
    if (!usesPlane(corners[v], plane)) continue;
    ids[count++] = v;
    c = add(c, corners[v].p);
  }
  // A plane the others cut away, or touch at a point or an edge, has fewer than three corners and
  // gives no face.
  if (count < 3) return;
  c = scale(c, 1.0f / static_cast<float>(count));
  // The reference must not run parallel to n, or u would vanish. A floor normal (0, 1, 0) takes
  // the z axis, giving u = (-1, 0, 0) and w = (0, 0, 1). Since u x w points along n, rising angles
  // wind the face counter-clockwise seen from outside.
  const KtVector4 ref = std::fabs(n.y) >= 0.9f ? KtVector4{0.0f, 0.0f, 1.0f, 0.0f} : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  const KtVector4 u = cross(ref, n), w = cross(n, u);
  float angle[KtCarHullPiece::kMaxVertices];
  for (uint32_t k = 0; k < count; ++k) {
    const KtVector4 o = sub(corners[ids[k]].p, c);
    angle[ids[k]] = std::atan2(dot3(o, w), dot3(o, u));
  }
  // Snapped corners share a position and so an angle; breaking the tie by index keeps the order
  // strict and repeatable.
  std::sort(ids, ids + count, [&](uint32_t a, uint32_t b) { return angle[a] < angle[b] || (angle[a] == angle[b] && a < b); });
  uint32_t kept[KtCarHullPiece::kMaxVertices];
  uint32_t keptCount = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (keptCount > 0 && distance3(corners[ids[k]].p, corners[kept[keptCount - 1]].p) < 5e-5f) continue;
    kept[keptCount++] = ids[k];
  }
  // A fan suffices because the face is convex: five corners give (0,1,2), (0,2,3) and (0,3,4).
  // Writing k + 1 < keptCount keeps the unsigned test valid for short lists.
  for (uint32_t k = 1; k + 1 < keptCount && piece.triangleCount < KtCarHullPiece::kMaxTriangles; ++k) {
    uint32_t* t = piece.triangles[piece.triangleCount++];
    t[0] = kept[0];
    t[1] = kept[k];
    t[2] = kept[k + 1];
  }
}

// True when the plane faces a neighbouring cell. With cellsX = 3, cell i = 0 shares its +x side
// and not its -x side; sloping planes below the 0.999 limit count as outer.
bool isBoundary(const KtVector4& n, uint32_t i, uint32_t j, uint32_t cellsX, uint32_t cellsZ) {
  return (n.x > 0.999f && i + 1 < cellsX) || (n.x < -0.999f && i > 0) || (n.z > 0.999f && j + 1 < cellsZ) ||
         (n.z < -0.999f && j > 0);
}
}  // namespace

// Tries the plane through each triple of points and keeps those with no point beyond them. For 16
// points that is 560 triples, each checked against the points, so this suits small sets.
uint32_t KtCarHull::hullPlanesFromPoints(KtVector4* normals, float* distances, uint32_t maxPlanes, const KtVector4* points,
                                     uint32_t count) {
  if (count < 3) return 0;
  KtVector4 c{};
  for (uint32_t i = 0; i < count; ++i) c = add(c, points[i]);
  c = scale(c, 1.0f / static_cast<float>(count));
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t j = i + 1; j < count; ++j)
      for (uint32_t k = j + 1; k < count; ++k) {
        KtVector4 n = cross(sub(points[j], points[i]), sub(points[k], points[i]));
        const float l = length3(n);
        // Collinear or coinciding points span no plane; the negated test also skips a NaN length.
        if (!(l > 0.0f)) continue;
        n = scale(n, 1.0f / l);
        n.w = 0.0f;
        // The mean lies inside the hull, so turning the normal away from it makes it point
        // outwards.
        if (dot3(n, sub(points[i], c)) < 0.0f) n = scale(n, -1.0f);
        const float d = dot3(n, points[i]);
        bool outside = false;
        for (uint32_t m = 0; m < count && !outside; ++m) outside = dot3(n, points[m]) > d + 0.01f;
        // The flag also rejects repeats: a normal within about 2.6 degrees of a kept one is the
        // same face. Distance needs no check, since a convex hull has one supporting plane per
        // direction.
        for (uint32_t m = 0; m < kept && !outside; ++m) outside = dot3(n, normals[m]) >= 0.999f;
        if (outside) continue;
        if (kept == maxPlanes) return kept;
        normals[kept] = n;
        distances[kept++] = d;
      }
  return kept;
}

// Intersects the planes three at a time, keeps the points inside the rest, snaps close corners
// together, fans the faces and then packs the vertices. The piece's old counts are overwritten, so
// it can be reused.
void KtCarHull::hullVerticesFromPlanes(const KtVector4* normals, const float* distances, uint32_t planeCount,
                                   KtCarHullPiece& piece) {
  // On the stack (12 KiB, well inside any thread's 256 KiB minimum): as thread-local storage
  // it was cleared into every thread the program starts, hull builder or not.
  Corner corners[KtCarHullPiece::kMaxVertices];
  uint32_t count = 0;
  piece.vertexCount = piece.triangleCount = 0;
  for (uint32_t i = 0; i < planeCount; ++i)
    for (uint32_t j = i + 1; j < planeCount; ++j)
      for (uint32_t k = j + 1; k < planeCount && count < KtCarHullPiece::kMaxVertices; ++k) {
        const KtVector4 jk = cross(normals[j], normals[k]), ki = cross(normals[k], normals[i]), ij = cross(normals[i], normals[j]);
        const float det = dot3(normals[i], jk);
        if (std::fabs(det) < 1e-6f) continue;  // not independent
        // Cramer's rule for three planes. Normals x, y and z with distances 1, 2 and 3 give det =
        // 1 and p = (1, 2, 3).
        KtVector4 p = scale(add(add(scale(jk, distances[i]), scale(ki, distances[j])), scale(ij, distances[k])), 1.0f / det);
        p.w = 1.0f;
        bool inside = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        for (uint32_t m = 0; m < planeCount && inside; ++m)
          inside = m == i || m == j || m == k || dot3(normals[m], p) <= distances[m] + 1e-4f;
        if (inside) corners[count++] = {p, {i, j, k}};
      }
  // Snapping comes before the faces so that emitFace sees the short edges as closed. It does not
  // chain: corners at 0, 0.04 and 0.08 become 0, 0 and 0.08.
  for (uint32_t v = 1; v < count; ++v)
    for (uint32_t e = 0; e < v; ++e)
      if (distance3(corners[v].p, corners[e].p) < 0.05f) {
        corners[v].p = corners[e].p;
        break;
      }
  for (uint32_t plane = 0; plane < planeCount; ++plane) emitFace(normals[plane], corners, count, plane, piece);
  // the same place once: the last corner takes a duplicate's index, the triangles follow
  uint32_t remap[KtCarHullPiece::kMaxVertices];
  for (uint32_t v = 0; v < count; ++v) remap[v] = v;
  uint32_t live = count;
  // After a swap v stays put, because the corner moved into its place has not been compared yet.
  for (uint32_t v = 1; v < live;) {
    uint32_t same = v;
    for (uint32_t e = 0; e < v && same == v; ++e)
      if (distance3(corners[v].p, corners[e].p) < 5e-5f) same = e;
    if (same == v) {
      ++v;
      continue;
    }
    --live;
    // With five corners and corner 2 equal to corner 0, entries naming 2 now name 0, and entries
    // naming 4 name 2, where corner 4 is moved.
    for (uint32_t u = 0; u < count; ++u) {
      if (remap[u] == v) remap[u] = same;
      else if (remap[u] == live) remap[u] = v;
    }
    corners[v] = corners[live];
  }
  uint32_t kept = 0;
  for (uint32_t t = 0; t < piece.triangleCount; ++t) {
    const uint32_t a = remap[piece.triangles[t][0]], b = remap[piece.triangles[t][1]], c = remap[piece.triangles[t][2]];
    if (a == b || b == c || a == c) continue;  // a sliver the merging closed
    piece.triangles[kept][0] = a;
    piece.triangles[kept][1] = b;
    piece.triangles[kept++][2] = c;
  }
  piece.triangleCount = kept;
  piece.vertexCount = live;
  for (uint32_t v = 0; v < live; ++v) piece.vertices[v] = corners[v].p;
}

// The cap is the distance of a plane facing down, hence the minus sign. Bottom 0.1 with clearance
// 0.05 gives 0.15, raised to 0.176: cap -0.176, lift 0.076.
KtCarHull::Floor KtCarHull::floorOf(const KtCarDamageDescription& d) {
  Floor f;
  if (d.groundClearance == kNoGroundClearance) return f;
  const float height = std::max(d.csBottomY + d.groundClearance, kFloorHeight);
  f.cap = -height;
  f.lift = height - d.csBottomY;
  return f;
}

// Cuts one grid cell out of the chassis hull. Planes come ready from the description or from 16
// corner points; the cell walls are added, and without ready planes the corners are then fitted to
// the mesh and the planes found anew.
void KtCarHull::buildPiece(const KtCarDamageDescription& d, uint32_t i, uint32_t j, uint32_t cellsX, uint32_t cellsZ,
                           float outerInset, float sharedInset, KtCarHullPiece& piece) {
  KtVector4 normals[kMaxPlanes];
  float distances[kMaxPlanes];
  uint32_t count = 0;
  const Floor floor = floorOf(d);
  if (d.simpleCollActive != 0) {
    for (uint32_t p = 0; p < d.planeCount && count < kMaxPlanes; ++p) {
      const KtVector4& plane = d.planes[p];
      normals[count] = {plane.x, plane.y, plane.z, 0.0f};
      distances[count] = plane.w;
      const bool isFloor = plane.y < -0.99f && std::fabs(plane.x) < 0.017f && std::fabs(plane.z) < 0.017f;
      // A smaller distance on a downward plane raises the floor: -0.1 becomes -0.176, so the piece
      // starts at y = 0.176.
      if (isFloor && distances[count] > floor.cap) distances[count] = floor.cap;
      ++count;
    }
  } else {
    const KtVector4 corners[16] = {
        {d.csCentreX, d.csBottomY, d.csFrontCentreZ, 1.0f}, {d.csCentreX, d.csFrontMidY, d.csFrontCentreZ, 1.0f},
        {d.csLeftX, d.csBottomY, d.csFrontLeftZ, 1.0f},     {d.csLeftX, d.csFrontMidY, d.csFrontLeftZ, 1.0f},
        {d.csRightX, d.csBottomY, d.csFrontRightZ, 1.0f},   {d.csRightX, d.csFrontMidY, d.csFrontRightZ, 1.0f},
        {d.csCentreX, d.csBottomY, d.csRearCentreZ, 1.0f},  {d.csCentreX, d.csRearMidY, d.csRearCentreZ, 1.0f},
        {d.csLeftX, d.csBottomY, d.csRearLeftZ, 1.0f},      {d.csLeftX, d.csRearMidY, d.csRearLeftZ, 1.0f},
        {d.csRightX, d.csBottomY, d.csRearRightZ, 1.0f},    {d.csRightX, d.csRearMidY, d.csRearRightZ, 1.0f},
        {d.csRoofLeftX, d.csRoofY, d.csRoofFrontZ, 1.0f},   {d.csRoofLeftX, d.csRoofY, d.csRoofRearZ, 1.0f},
        {d.csRoofRightX, d.csRoofY, d.csRoofRearZ, 1.0f},   {d.csRoofRightX, d.csRoofY, d.csRoofFrontZ, 1.0f}};
    count = hullPlanesFromPoints(normals, distances, kMaxPlanes, corners, 16);
  }
  // the cell's walls, split fractions running from the right to the left and rear to front
  const float x0 = d.csRightX, xSpan = d.csLeftX - d.csRightX;
  const float z0 = d.csRearCentreZ, zSpan = d.csFrontCentreZ - d.csRearCentreZ;
  auto wall = [&](KtVector4 n, float d_) {
    if (count == kMaxPlanes) return;
    normals[count] = n;
    distances[count++] = d_;
  };
  // Neighbours read the same fraction and so share a wall. With the right side at -0.8, the left
  // at 0.8 and a first fraction of 0.25, cell 0 ends and cell 1 starts at x = -0.4.
  if (i > 0) wall({-1.0f, 0.0f, 0.0f, 0.0f}, -(x0 + d.subdivXPos[std::min(i - 1, 2u)] * xSpan));
  if (i + 1 < cellsX) wall({1.0f, 0.0f, 0.0f, 0.0f}, x0 + d.subdivXPos[std::min(i, 2u)] * xSpan);
  if (j > 0) wall({0.0f, 0.0f, -1.0f, 0.0f}, -(z0 + d.subdivZPos[std::min(j - 1, 2u)] * zSpan));
  if (j + 1 < cellsZ) wall({0.0f, 0.0f, 1.0f, 0.0f}, z0 + d.subdivZPos[std::min(j, 2u)] * zSpan);
  hullVerticesFromPlanes(normals, distances, count, piece);

  if (d.simpleCollActive == 0) {
    const float h = d.csRoofY - d.csBottomY;
    const float k = h != 0.0f ? floor.lift / h : 0.0f;
    for (uint32_t v = 0; v < piece.vertexCount; ++v) {
      KtVector4& p = piece.vertices[v];
      KtVector4 onMesh;
      if (d.collisionMesh.closestPoint(p, onMesh)) p = {onMesh.x, onMesh.y, onMesh.z, 1.0f};
      // the floor rises by the lift, the roof stays
      if (h != 0.0f) p.y = d.csBottomY + h * (k + (p.y - d.csBottomY) / h * (1.0f - k));
    }
    // The moved vertices no longer lie on the old planes, so those are replaced, cell walls
    // included.
    count = hullPlanesFromPoints(normals, distances, kMaxPlanes, piece.vertices, piece.vertexCount);
    auto flatten = [&](const KtVector4& axis, float limit, bool keepY) {
      for (uint32_t p = 0; p < count; ++p) {
        const KtVector4 n = normals[p];
        const bool hit = keepY ? dot3(n, axis) > limit : std::fabs(n.y) < limit;
        if (!hit) continue;
        KtVector4 flat = keepY && axis.y == 0.0f ? KtVector4{n.x, 0.0f, n.z, 0.0f} : axis;
        if (!keepY) flat = {n.x, 0.0f, n.z, 0.0f};
        const float l = length3(flat);
        if (!(l > 0.0f)) continue;
        flat = scale(flat, 1.0f / l);
        // The turned plane is pushed out to the farthest vertex; with its old distance it could
        // cut into the piece.
        float most = -3.4028235e38f;
        for (uint32_t v = 0; v < piece.vertexCount; ++v) most = std::max(most, dot3(flat, piece.vertices[v]));
        normals[p] = flat;
        distances[p] = most;
      }
    };
    if (d.flattenBottom != 0) flatten({0.0f, -1.0f, 0.0f, 0.0f}, 0.7071f, true);
    if (d.flattenBack != 0 && j == 0) flatten({0.0f, 0.0f, -1.0f, 0.0f}, 0.9063f, true);
    if (d.flattenFront != 0 && j == 2) flatten({0.0f, 0.0f, 1.0f, 0.0f}, 0.7071f, false);
  }
  // With sharedInset 0.01 and outerInset 0.04, walls between cells move out by 0.01 and the other
  // planes move in by 0.03.
  for (uint32_t p = 0; p < count; ++p) {
    distances[p] += sharedInset;
    if (!isBoundary(normals[p], i, j, cellsX, cellsZ)) distances[p] -= outerInset;
  }
  hullVerticesFromPlanes(normals, distances, count, piece);
  // Set even for a cell that ended up without corners, so vertexCount has to be checked as well.
  piece.built = 1;
}
