// The body damage lattice: fill, build, settle, interpolation, impact grading, and the parts.
#include "physics/vehicle/kt_car_body_damage.h"

#include "base/core/kt_log.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/vehicle/kt_car_damage_description.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace KtPhysicsMath;

namespace {
// Impact levels from 0 to 150 miles per hour in steps of 10.
constexpr float kImpactLevels[16] = {0.093f, 0.103f, 0.153f, 0.202f, 0.25f,  0.314f, 0.347f, 0.393f,
                                     0.408f, 0.498f, 0.504f, 0.527f, 0.563f, 0.597f, 0.597f, 0.597f};

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A convex face as a loop of corners, of which only the first n are set.
struct Polygon {
  static constexpr int kMax = 24;
  KtVector4 v[kMax];
  int n = 0;
};

// Keeps the part of each face with p[axis] * sign <= limit * sign and closes the cut with a cap.
// A solid wholly on the kept side is left as it is, even with a face lying in the plane: a cap
// there would count that face twice.
int clipSolid(Polygon* faces, int count, int axis, float limit, float sign) {
  // The sign picks the side to keep: 1 keeps what lies below the limit, -1 what lies above. With
  // limit 2 and sign -1, a corner at 3 gives -1 and is inside. Corners exactly on the plane count
  // as neither.
  bool anyInside = false, anyOutside = false;
  for (int f = 0; f < count; ++f)
    for (int i = 0; i < faces[f].n; ++i) {
      const float d = ((&faces[f].v[i].x)[axis] - limit) * sign;
      anyInside = anyInside || d < 0.0f;
      anyOutside = anyOutside || d > 0.0f;
    }
  if (!anyOutside) return count;
  // Nothing lies strictly inside, so at most a flat face touches the plane and no volume is left.
  if (!anyInside) return 0;
  KtVector4 cut[Polygon::kMax * 2];
  int cutCount = 0;
  int out = 0;
  for (int f = 0; f < count; ++f) {
    // The copy is needed because kept faces are written back into the same array. Each face yields
    // at most one, so out never overtakes f.
    const Polygon in = faces[f];
    Polygon kept;
    for (int i = 0; i < in.n; ++i) {
      const KtVector4& a = in.v[i];
      const KtVector4& b = in.v[(i + 1) % in.n];
      const float da = ((&a.x)[axis] - limit) * sign;
      const float db = ((&b.x)[axis] - limit) * sign;
      if (da <= 0.0f && kept.n < Polygon::kMax) kept.v[kept.n++] = a;
      // Both signs must be strict, so an edge that ends on the plane adds no second point. With
      // distances -1 and 3 the cut lies at -1 / -4, a quarter of the way from a to b.
      if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
        const KtVector4 p = add(a, scale(sub(b, a), da / (da - db)));
        if (kept.n < Polygon::kMax) kept.v[kept.n++] = p;
        if (cutCount < Polygon::kMax * 2) cut[cutCount++] = p;
      } else if (da == 0.0f && cutCount < Polygon::kMax * 2) {
        // A corner in the plane is also a corner of the cap.
        cut[cutCount++] = a;
      }
    }
    // Fewer than three corners enclose no area, so the face is dropped.
    if (kept.n >= 3) faces[out++] = kept;
  }
  // Fewer than three cut points make no cap, and the caller's array has room for 12 faces.
  if (cutCount < 3 || out >= 12) return out;
  // the cap: the cut points in order around their centre within the plane
  KtVector4 centre{};
  for (int i = 0; i < cutCount; ++i) centre = add(centre, cut[i]);
  centre = scale(centre, 1.0f / static_cast<float>(cutCount));
  const int u = (axis + 1) % 3, w = (axis + 2) % 3;
  // Neighbouring faces share an edge and so report the same cut point twice. Sorting by angle puts
  // such twins side by side, where they only add triangles of no area to the cap.
  std::sort(cut, cut + cutCount, [&](const KtVector4& a, const KtVector4& b) {
    return atan2f((&a.x)[w] - (&centre.x)[w], (&a.x)[u] - (&centre.x)[u]) <
           atan2f((&b.x)[w] - (&centre.x)[w], (&b.x)[u] - (&centre.x)[u]);
  });
  Polygon cap;
  for (int i = 0; i < cutCount && cap.n < Polygon::kMax; ++i) cap.v[cap.n++] = cut[i];
  faces[out++] = cap;
  return out;
}
} // namespace

// Returns the volume shared by a box, turned any way, and an axis-aligned cell. The half axes
// reach from the centre to the middle of each side, so their lengths are half the box's edges.
float KtCarBodyDamage::boxCellOverlap(const KtVector4& cellMin, const KtVector4& cellMax, const KtVector4& centre,
                                      const KtVector4 halfAxes[3]) {
  // the box as six quads, then clipped by the cell's six planes
  Polygon faces[12];
  KtVector4 corner[8];
  for (int c = 0; c < 8; ++c) {
    KtVector4 p = centre;
    // Bit k of the corner number picks the side along axis k, so corner 5 is plus, minus, plus.
    // The quad table below relies on this numbering.
    for (int k = 0; k < 3; ++k) p = add(p, scale(halfAxes[k], (c >> k) & 1 ? 1.0f : -1.0f));
    p.w = 0.0f;
    corner[c] = p;
  }
  static const int kQuads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (int f = 0; f < 6; ++f) {
    faces[f].n = 4;
    for (int i = 0; i < 4; ++i) faces[f].v[i] = corner[kQuads[f][i]];
  }
  // Six faces and at most one cap for each of the six planes make 12, which is the size of the
  // array.
  int count = 6;
  for (int axis = 0; axis < 3 && count > 0; ++axis) {
    count = clipSolid(faces, count, axis, (&cellMax.x)[axis], 1.0f);
    count = clipSolid(faces, count, axis, (&cellMin.x)[axis], -1.0f);
  }
  // A closed solid has at least four faces, so anything less holds no volume.
  if (count < 4) return 0.0f;
  // The mean of all corners lies inside a convex solid, so tetrahedra from it to the faces fill
  // the solid without overlapping.
  KtVector4 inside{};
  int points = 0;
  for (int f = 0; f < count; ++f)
    for (int i = 0; i < faces[f].n; ++i, ++points) inside = add(inside, faces[f].v[i]);
  inside = scale(inside, 1.0f / static_cast<float>(points));
  float volume = 0.0f;
  for (int f = 0; f < count; ++f) {
    const Polygon& p = faces[f];
    for (int i = 1; i + 1 < p.n; ++i) {
      // The absolute value makes the winding of a face irrelevant, which matters because caps are
      // sorted without regard to it. A unit cube gives 12 triangles of 1/12 each, so 1.
      const float t = dot3(sub(p.v[0], inside), cross(sub(p.v[i], inside), sub(p.v[i + 1], inside))) / 6.0f;
      volume += fabsf(t);
    }
  }
  return volume;
}

// Leaves the object without a lattice: m_present is 0, so displacePoint returns its point
// unchanged and handleImpact the default softness until configure succeeds.
void KtCarBodyDamage::init() {
  memset(static_cast<void*>(m_links), 0, sizeof(m_links));
  memset(static_cast<void*>(m_nodes), 0, sizeof(m_nodes));
  memset(m_nodeBytes, 0, sizeof(m_nodeBytes));
  m_linkCount = 0;
  m_nx = m_ny = m_nz = 0;
  m_spacing = 1.0f;
  m_origin = m_boundsMin = m_boundsMax = KtVector4{};
  m_scaleOwnGroup = 0.75f;
  m_scaleOther = 0.75f;
  m_impactLevel = m_coolDown = m_coolDownStart = 0.0f;
  m_marker = -1;
  m_state = 0;
  m_present = m_secondState = m_impactActive = m_rebuildRequest = 0;
  memset(m_quadrant, 0, sizeof(m_quadrant));
  memset(m_history, 0, sizeof(m_history));
  m_historyIndex = 0;
  memset(m_switches, 0, sizeof(m_switches));
  m_description = nullptr;
}

// Both checks come before any member is written, so a failed call leaves the old lattice in place.
// The description is kept by pointer and must outlive its use here. The links are emptied, and
// strengths and crush limits come only from build.
KtErrorCode KtCarBodyDamage::configure(const KtCarDamageDescription* description, const KtVector4& origin, float spacing,
                                       uint32_t nx, uint32_t ny, uint32_t nz) {
  const uint64_t nodes = static_cast<uint64_t>(nx) * ny * nz;
  KT_FAIL_IF(nodes == 0 || nodes > kMaxNodes, KtErr::kOutOfRange, "body damage: a lattice of %u x %u x %u nodes", nx, ny, nz);
  // Written as a negation so that a spacing that is not a number fails too.
  KT_FAIL_IF(!(spacing > 0.0f), KtErr::kInvalid, "body damage: node spacing %g", static_cast<double>(spacing));
  m_description = description;
  m_nx = nx;
  m_ny = ny;
  m_nz = nz;
  m_spacing = spacing;
  m_origin = {origin.x, origin.y, origin.z, 1.0f};  // w: a fresh node's condition
  m_boundsMin = m_origin;
  // There is one gap fewer than nodes: 5 nodes at a spacing of 0.5 span 2.0.
  m_boundsMax = add(m_origin, scale(direction(static_cast<float>(nx - 1), static_cast<float>(ny - 1),
                                              static_cast<float>(nz - 1)), spacing));
  m_linkCount = 0;
  m_present = 1;
  fillLattice();
  return KtErr::kOk;
}

KtErrorCode KtCarBodyDamage::addLink(uint32_t a, uint32_t b) {
  KT_FAIL_IF(m_linkCount >= kMaxLinks, KtErr::kOutOfRange, "body damage: more than %u links", kMaxLinks);
  KT_FAIL_IF(a >= getNodeCount() || b >= getNodeCount(), KtErr::kOutOfRange, "body damage: link %u-%u outside %u nodes",
             a, b, getNodeCount());
  // The rest length is taken from where the nodes are now, so nodes should be in place before they
  // are linked. The indices are stored in 16 bits.
  m_links[m_linkCount++] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                            length3(sub(m_nodes[a].current, m_nodes[b].current))};
  return KtErr::kOk;
}

// Each node links only to its next neighbour along each axis, so no edge is added twice. A 3 x 2 x
// 2 lattice gets 8 + 6 + 6 = 20 links. On failure the links added so far stay.
KtErrorCode KtCarBodyDamage::linkNeighbours() {
  m_linkCount = 0;
  for (uint32_t i = 0; i < m_nz; ++i)
    for (uint32_t j = 0; j < m_ny; ++j)
      for (uint32_t k = 0; k < m_nx; ++k) {
        const uint32_t here = index(k, j, i);
        if (k + 1 < m_nx)
          if (KtErrorCode code = addLink(here, index(k + 1, j, i))) return code;
        if (j + 1 < m_ny)
          if (KtErrorCode code = addLink(here, index(k, j + 1, i))) return code;
        if (i + 1 < m_nz)
          if (KtErrorCode code = addLink(here, index(k, j, i + 1))) return code;
      }
  return KtErr::kOk;
}

void KtCarBodyDamage::fillLattice() {
  for (uint32_t i = 0; i < m_nz; ++i)
    for (uint32_t j = 0; j < m_ny; ++j)
      for (uint32_t k = 0; k < m_nx; ++k) {
        KtCarBodyNode& n = m_nodes[index(k, j, i)];
        n.rest = add(m_origin, scale(direction(static_cast<float>(k), static_cast<float>(j), static_cast<float>(i)), m_spacing));
        n.current = n.rest;
        // With no crush allowance, settle pins every node to its rest position until build has set
        // the limits.
        n.crush = KtVector4{};
        m_nodeBytes[index(k, j, i)] = 255;
      }
}

void KtCarBodyDamage::reset() {
  m_marker = -1;
  if (m_present != 0) {
    fillLattice();
    if (m_state == 1) {
      // fillLattice has just cleared the crush limits, so build must set them again before settle
      // clamps the nodes against them.
      m_state = 0;
      build();
      settle();
    }
    memset(m_switches, 1, sizeof(m_switches));
    // settle does the same, but it runs only in state 1. The clamp keeps a rest length between a
    // fifth of the spacing and twice the spacing.
    for (uint32_t l = 0; l < m_linkCount; ++l) {
      KtCarBodyLink& link = m_links[l];
      const float length = length3(sub(m_nodes[link.a].current, m_nodes[link.b].current));
      link.restLength = clampf(length, 0.2f * m_spacing, 2.0f * m_spacing);
    }
    m_impactLevel = 0.0f;
    m_coolDown = 0.0f;
  }
  m_impactActive = 0;
  memset(m_quadrant, 0, sizeof(m_quadrant));
  m_rebuildRequest = 0;  // whole again: the car rebuilds with its reset
}

// Derives each node's strength and crush limits from the strength boxes. While it runs, the
// current position serves as the accumulator, with overlap volume in x and weighted damage in y,
// so nobody may read positions until the last loop restores them.
void KtCarBodyDamage::build() {
  if (m_present == 0 || m_description == nullptr) return;
  const KtCarDamageDescription& d = *m_description;
  const uint32_t count = getNodeCount();
  for (uint32_t n = 0; n < count; ++n) m_nodes[n].current = m_nodes[n].crush = KtVector4{};
  const float s = m_spacing;
  for (uint32_t i = 0; i + 1 < m_nz; ++i)
    for (uint32_t j = 0; j + 1 < m_ny; ++j)
      for (uint32_t k = 1; k < m_nx; ++k) {
        // k starts at 1 and names the upper corner, so the cell runs from k - 1 to k. Rest
        // positions are used since current holds sums at this point.
        const KtVector4 lo = m_nodes[index(k - 1, j, i)].rest;
        const KtVector4 hi = m_nodes[index(k, j + 1, i + 1)].rest;
        float v = 0.0f, dmg = 0.0f, c = 0.0f, cy = 0.0f, cz = 0.0f;
        for (uint32_t b = 0; b < d.strengthBoxCount; ++b) {
          const KtDamageStrengthBox& box = d.strengthBoxes[b];
          // The size goes in as half lengths, measured from the box centre to each side.
          const KtVector4 half[3] = {scale(box.transform.col[0], box.size.x), scale(box.transform.col[1], box.size.y),
                                     scale(box.transform.col[2], box.size.z)};
          const float o = boxCellOverlap(lo, hi, box.transform.col[3], half);
          // Overlapping boxes all count, which makes the result an average weighted by volume.
          // Overlaps of 0.5 with damage 4 and 0.25 with damage 8 give 4 / 0.75, about 5.3, at a
          // multiple of 1.
          v += o;
          dmg += o * box.damage;
          c += o * box.crush;
          cy += o * box.crush * box.crY;
          cz += o * box.crush * box.crZ;
        }
        const KtVector4 first = {v, dmg * d.damageMultiple, 0.0f, s * s * s};
        const KtVector4 second = scale(direction(c, cy, cz), d.maxCompressionFactor);
        // All eight corners receive the full sums of the cell, so an inner node averages over the
        // eight cells around it. Corner 6 is k - 1, j + 1, i + 1.
        for (uint32_t corner = 0; corner < 8; ++corner) {
          KtCarBodyNode& n = m_nodes[index(k - 1 + (corner & 1), j + ((corner >> 1) & 1), i + ((corner >> 2) & 1))];
          n.current = add(n.current, first);
          n.crush = add(n.crush, second);
        }
      }
  for (uint32_t n = 0; n < count; ++n) {
    KtCarBodyNode& node = m_nodes[n];
    const float v = node.current.x;
    // A node that no box reaches gets strength 0 and keeps zero crush limits. dent and
    // strengthNear both skip such nodes.
    if (v > 0.0f) {
      node.crush = {clampf(node.crush.x / v, 0.0f, 10.0f), clampf(node.crush.y / v, 0.0f, 10.0f),
                    clampf(node.crush.z / v, 0.0f, 10.0f), 1.0f};
      node.strength = clampf(node.current.y / v, 0.0f, 10.0f);
    } else {
      node.strength = 0.0f;
    }
    node.current = node.rest;
  }
}

// Brings nodes back within their crush limits, lowers their condition by the strain of their links
// and takes the new link lengths as rest lengths. The clamp comes first because the strain is
// measured on the clamped positions.
void KtCarBodyDamage::settle() {
  const uint32_t count = getNodeCount();
  float strain[kMaxNodes] = {};
  uint32_t links[kMaxNodes] = {};
  for (uint32_t n = 0; n < count; ++n) {
    KtCarBodyNode& node = m_nodes[n];
    float* c = &node.current.x;
    const float* r = &node.rest.x;
    const float* e = &node.crush.x;
    for (uint32_t a = 0; a < 3; ++a) c[a] = clampf(c[a], r[a] - e[a], r[a] + e[a]);
  }
  const float start = m_description != nullptr ? m_description->normalMapDistanceStart : 0.0f;
  const float scaleBy = m_description != nullptr ? m_description->normalMapDistanceScale : 20.0f;
  for (uint32_t l = 0; l < m_linkCount; ++l) {
    const KtCarBodyLink& link = m_links[l];
    const float length = length3(sub(m_nodes[link.a].current, m_nodes[link.b].current));
    // With spacing 0.5, start 0.02 and scale 20, a link of length 0.56 gives (0.06 - 0.02) * 20 =
    // 0.8. If it is the node's only link, the condition is capped at 0.2. Links within the start
    // distance count as negative and offset strained ones.
    const float e = (fabsf(length - m_spacing) - start) * scaleBy;
    strain[link.a] += e;
    strain[link.b] += e;
    ++links[link.a];
    ++links[link.b];
  }
  for (uint32_t n = 0; n < count; ++n) {
    float& w = m_nodes[n].current.w;
    const float limit = links[n] != 0 ? std::max(0.0f, 1.0f - strain[n] / static_cast<float>(links[n])) : 1.0f;
    // The minimum means settling never raises a condition; a refilled lattice starts at the
    // origin's w again.
    w = std::min(w, limit);
  }
  for (uint32_t l = 0; l < m_linkCount; ++l) {
    KtCarBodyLink& link = m_links[l];
    link.restLength = clampf(length3(sub(m_nodes[link.a].current, m_nodes[link.b].current)), 0.2f * m_spacing, 2.0f * m_spacing);
  }
}

// Pushes the nodes within one spacing of the point, fading linearly with distance. Links and
// conditions are left as they are until settle runs.
void KtCarBodyDamage::dent(const KtVector4& localPoint, const KtVector4& push, float level) {
  const float s = m_spacing;
  const uint32_t count = getNodeCount();
  for (uint32_t n = 0; n < count; ++n) {
    KtCarBodyNode& node = m_nodes[n];
    if (node.strength <= 0.0f) continue;
    const float d = length3(sub(node.current, localPoint));
    if (d >= s) continue;
    // build keeps strength at 10 or below, so the last factor is at most 1. At level 0.5, half a
    // spacing away and strength 10, the node takes a quarter of the push.
    const float weight = level * (1.0f - d / s) * node.strength / 10.0f;
    float* c = &node.current.x;
    const float* r = &node.rest.x;
    const float* e = &node.crush.x;
    const float* p = &push.x;
    for (uint32_t a = 0; a < 3; ++a) {
      const float moved = clampf(c[a] + p[a] * weight, r[a] - e[a], r[a] + e[a]);
      // A node already at its limit does not move and so asks for no rebuild.
      if (moved != c[a]) m_rebuildRequest = 1;
      c[a] = moved;
    }
  }
}

void KtCarBodyDamage::coolDown(float dt) {
  if (m_coolDown > 0.0f) m_coolDown -= dt;
  if (m_coolDown <= 0.0f) {
    // The level holds while the timer runs and then halves once per call, whatever dt is. From
    // 0.597 it takes ten calls to fall below 0.001 and become 0.
    m_impactLevel *= 0.5f;
    if (m_impactLevel < 0.001f) m_impactLevel = 0.0f;
    m_marker = -1;
  }
}

// Moves on to the oldest slot and clears it. handleImpact raises only the current slot, so a peak
// counts until the ring has come round to it again.
void KtCarBodyDamage::advanceImpactHistory() {
  m_historyIndex = (m_historyIndex + 1) % kHistory;
  m_history[m_historyIndex] = 0.0f;
}

float KtCarBodyDamage::largestHistory() const {
  float m = m_history[0];
  for (float h : m_history) m = h > m ? h : m;
  return m;
}

// Two thresholds keep this from flickering. A peak above 3 arms it, values in between change
// nothing, and the fall below 0.5 measures the dents once. Peaks of 4, 2 and 0.3 therefore measure
// only at 0.3.
void KtCarBodyDamage::updateImpactState() {
  const float m = largestHistory();
  if (m > 3.0f) m_impactActive = 1;
  if (!(m < 0.5f && m_impactActive != 0)) return;
  m_impactActive = 0;
  float largest[4] = {};
  for (uint32_t i = 0; i < m_nz; ++i)
    for (uint32_t j = 0; j < m_ny; ++j)
      for (uint32_t k = 0; k < m_nx; ++k) {
        const KtCarBodyNode& n = m_nodes[index(k, j, i)];
        const KtVector4 d = sub(n.current, n.rest);
        // front or back half along z, then left or right along x, as impacts look them up
        const uint32_t q = (2 * i / m_nz) * 2 + (2 * k / m_nx);
        // Squared distances are enough to find the largest, so the root is taken once per quadrant
        // at the end. With 5 nodes along z, the first three fall in the lower half.
        largest[q] = std::max(largest[q], dot3(d, d));
      }
  for (uint32_t q = 0; q < 4; ++q) m_quadrant[q] = sqrtf(largest[q]);
}

// Moves a point by the blended displacement of the eight nodes around it. The cell is found on the
// undeformed grid, so the point must be given in undamaged coordinates. Points outside the lattice
// take the displacement of its edge.
KtVector4 KtCarBodyDamage::displacePoint(const KtVector4& point) const {
  if (m_present == 0) return point;
  const uint32_t n[3] = {m_nx, m_ny, m_nz};
  uint32_t cell[3];
  float frac[3];
  for (uint32_t a = 0; a < 3; ++a) {
    // Stopping just short of the last node keeps the upper neighbour in range: 5 nodes give 3.999,
    // so cell 3 and neighbour 4.
    const float top = n[a] > 1 ? static_cast<float>(n[a] - 2) + 0.999f : 0.0f;
    const float x = clampf(((&point.x)[a] - (&m_origin.x)[a]) / m_spacing, 0.0f, top);
    cell[a] = static_cast<uint32_t>(x);
    frac[a] = x - static_cast<float>(cell[a]);
  }
  KtVector4 moved = point;
  for (uint32_t corner = 0; corner < 8; ++corner) {
    float weight = 1.0f;
    uint32_t at[3];
    for (uint32_t a = 0; a < 3; ++a) {
      const uint32_t up = (corner >> a) & 1;
      weight *= up != 0 ? frac[a] : 1.0f - frac[a];
      // On an axis with a single node the upper neighbour has no weight but is still read, so its
      // index has to be held in range.
      at[a] = std::min(cell[a] + up, n[a] - 1);
    }
    const KtCarBodyNode& node = m_nodes[index(at[0], at[1], at[2])];
    const KtVector4 d = sub(node.current, node.rest);
    moved = {moved.x + d.x * weight, moved.y + d.y * weight, moved.z + d.z * weight, moved.w};
  }
  return moved;
}

float KtCarBodyDamage::impactLevelForSpeed(float speed) {
  const float mph = speed * 2.232f;
  // The negated test also sends a speed that is not a number to the top level.
  if (!(mph < 150.0f)) return kImpactLevels[15];
  const float x = mph > 0.0f ? mph / 10.0f : 0.0f;
  // A speed of 40 gives 89.28 and x = 8.928, so the result lies between entries 8 and 9: 0.408 +
  // 0.09 * 0.928, about 0.49. The cap of 14 keeps entry i + 1 inside the table.
  const int32_t i = std::min(static_cast<int32_t>(x), 14);
  const float f = x - static_cast<float>(i);
  return kImpactLevels[i] + (kImpactLevels[i + 1] - kImpactLevels[i]) * f;
}

float KtCarBodyDamage::strengthNear(const KtVector4& p) const {
  const float s = m_spacing;
  float sum = 0.0f, weights = 0.0f, nearest = FLT_MAX, nearestStrength = 0.0f;
  const uint32_t count = getNodeCount();
  for (uint32_t n = 0; n < count; ++n) {
    const KtCarBodyNode& node = m_nodes[n];
    if (node.strength == 0.0f) continue;
    const KtVector4 d = sub(node.current, p);
    const float d2 = dot3(d, d);
    // Closer nodes weigh more. At spacing 1, strength 8 at a squared distance of 0.25 and strength
    // 4 at 0.75 give 8 * 0.75 + 4 * 0.25 = 7, over a weight of 1.
    if (d2 < s * s) {
      sum += node.strength * (s * s - d2);
      weights += s * s - d2;
    }
    if (d2 < nearest) {
      nearest = d2;
      nearestStrength = node.strength;
    }
  }
  // With no strong node in range the nearest one answers, and the result is 0 if no node has
  // strength.
  return weights > 0.0f ? sum / weights : nearestStrength;
}

float KtCarBodyDamage::handleImpact(const KtCarBodyImpact& impact, bool* flagContact) {
  if (flagContact != nullptr) *flagContact = false;
  // Recorded before the early returns, so updateImpactState sees the speed even when the default
  // softness is handed back.
  float& slot = m_history[m_historyIndex];
  if (impact.impactSpeed > slot) slot = impact.impactSpeed;
  if (m_present == 0 || m_secondState != 0) return impact.defaultSoftness;
  const KtVector4 middle = scale(add(m_boundsMin, m_boundsMax), 0.5f);
  // Must number the quadrants as updateImpactState does: 2 for the upper half along z, plus 1 for
  // the upper half along x.
  const uint32_t quadrant = (impact.localPoint.z > middle.z ? 2u : 0u) + (impact.localPoint.x > middle.x ? 1u : 0u);
  if (largestHistory() < 0.00001f * m_quadrant[quadrant]) return impact.defaultSoftness;
  const float strength = strengthNear(impact.localPoint);
  // A car mass of 1200 and a strength of 6 give 3000. The default also stands in where no strength
  // is found, which avoids dividing by zero.
  const float base = strength > 0.0f ? 15.0f * impact.carMass / strength : impact.defaultSoftness;
  const float level = impactLevelForSpeed(impact.impactSpeed);
  // Only a new peak restarts the timer, so weaker hits do not prolong the cool-down.
  if (level > m_impactLevel) {
    m_impactLevel = level;
    m_coolDown = m_coolDownStart;
  }
  // Faster impacts have a higher level and so a lower softness. A base of 3000 at level 0.5
  // becomes 6000, and the initial scale of 0.75 makes it 4500.
  float softness = level != 0.0f ? base / level : base;
  // A result equal to the default is passed on unscaled, and the contact is not flagged.
  if (softness != impact.defaultSoftness) {
    if (impact.sameGroup) {
      softness *= m_scaleOwnGroup;
      if (flagContact != nullptr) *flagContact = true;
    } else {
      softness *= m_scaleOther;
    }
  }
  return softness;
}

void KtCarParts::init() {
  count = 0;
  for (Part& p : parts) p = Part{};
  for (float& v : values) v = 0.1f;
}

bool KtCarParts::anyComingOff() const {
  // The second bound keeps the loop inside the array even if count is larger than it.
  for (uint32_t i = 0; i < count && i < kMaxParts; ++i)
    if (parts[i].state == 2 || parts[i].state == 3) return true;
  return false;
}

void KtCarParts::stepAll() {
  for (uint32_t i = 0; i < count && i < kMaxParts; ++i) {
    Part& p = parts[i];
    const int32_t before = p.state;
    if (p.state == 2 || p.state == 3) ++p.state;
    // Only the step from 2 to 3 reports a change. A part in state 2 goes to 3 with changed set,
    // then to 4 with it clear, and stays at 4. anyComingOff is true for it until it reaches 4.
    p.changed = p.state != before && p.state != 4 ? 1 : 0;
  }
}
