// The track collision grid: slots per sub-cell in one allocation, queries over top cells.
#include "physics/collision/kt_track_collision_grid.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_object.h"

#include <cstring>

// Leaves the grid without slots, pieces or bounds. The geometries themselves are not freed.
// m_level and m_side keep their old values, which query does not reach once m_count is 0.
void KtTrackCollisionGrid::clear() {
  if (m_slots != nullptr) ktPoolFree(m_allocator, m_slots);
  m_slots = nullptr;
  std::memset(m_cells, 0, sizeof(m_cells));
  m_count = 0;
  m_hasBounds = false;
  m_boundsMin = KtVector4{};
  m_boundsMax = KtVector4{};
}

KtPhysicsFixedObject* KtTrackCollisionGrid::getFixedObject() const {
  return m_count > 0 ? m_geometries[0]->getFixedObject() : nullptr;
}

// Gives a top cell of level L a square of 2^L by 2^L slots, so level 3 takes 64, cut from one
// allocation in row order. A failure leaves m_slots null, which insert refuses and query answers
// with 0.
KtErrorCode KtTrackCollisionGrid::build(const uint8_t levels[kTopCells][kTopCells], KtIAllocPool* allocator) {
  // The old slots came from the allocator stored at that time, so they are freed before
  // m_allocator is replaced below.
  if (m_slots != nullptr) ktPoolFree(m_allocator, m_slots);
  m_slots = nullptr;
  std::memset(m_cells, 0, sizeof(m_cells));
  uint64_t total = 0;
  for (uint32_t r = 0; r < kTopCells; ++r)
    for (uint32_t c = 0; c < kTopCells; ++c) {
      // A higher level would make the unsigned kMaxLevel - level wrap in insert and query.
      KT_FAIL_IF(levels[r][c] > kMaxLevel, KtErr::kInvalid, "track grid: cell level %u", levels[r][c]);
      total += uint64_t{1} << (2 * levels[r][c]);
    }
  KT_FAIL_IF(total > kMaxSlots, KtErr::kInvalid, "track grid: %llu slots, at most %llu",
             static_cast<unsigned long long>(total), static_cast<unsigned long long>(kMaxSlots));
  m_allocator = allocator;
  const uint32_t bytes = static_cast<uint32_t>(total * sizeof(KtPhysicsGeometry*));
  m_slots = static_cast<KtPhysicsGeometry**>(allocator->allocateAligned(bytes, alignof(KtPhysicsGeometry*)));
  KT_FAIL_IF(m_slots == nullptr, KtErr::kNoMemory, "track grid: no room for %llu slots",
             static_cast<unsigned long long>(total));
  std::memset(m_slots, 0, bytes);
  KtPhysicsGeometry** next = m_slots;
  for (uint32_t r = 0; r < kTopCells; ++r)
    for (uint32_t c = 0; c < kTopCells; ++c) {
      m_level[r][c] = levels[r][c];
      m_side[r][c] = 1u << levels[r][c];
      m_cells[r][c] = next;
      next += m_side[r][c] * m_side[r][c];
    }
  return 0;
}

// Records the piece and writes it to the sub-cells its code range touches, both ends included. A
// slot holds one piece, so where ranges meet the later insert wins.
KtErrorCode KtTrackCollisionGrid::insert(KtPhysicsGeometry* geometry, const KtVector4& meshMin,
                                         const KtVector4& meshMax, uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1) {
  KT_FAIL_IF(m_count == kMaxGeometries, KtErr::kInvalid, "track grid: more than %u pieces", kMaxGeometries);
  KT_FAIL_IF(m_slots == nullptr, KtErr::kNotAllowed, "track grid: insert before build");
  m_geometries[m_count++] = geometry;
  // The bounds of the first piece stay until clear; query maps positions with them, whatever later
  // calls pass.
  if (!m_hasBounds) {
    m_boundsMin = meshMin;
    m_boundsMax = meshMax;
    m_hasBounds = true;
  }
  // Codes have 16 bits, so an end of 65536 becomes 65535. A start beyond that fails x0 <= x1 below
  // and no slot is written.
  if (x1 > 0xFFFFu) x1 = 0xFFFFu;
  if (z1 > 0xFFFFu) z1 = 0xFFFFu;
  for (uint32_t tz = z0 / kTopCellCodes; tz <= z1 / kTopCellCodes && x0 <= x1 && z0 <= z1; ++tz)
    for (uint32_t tx = x0 / kTopCellCodes; tx <= x1 / kTopCellCodes; ++tx) {
      const uint32_t shift = kMaxLevel - m_level[tz][tx];
      const uint32_t side = m_side[tz][tx];
      // A range that began before this top cell starts at sub-cell 0. Otherwise, with shift 4, x0
      // 1060 in a cell that starts at code 1024 gives 66 - 64 = 2.
      const uint32_t sx0 = tx * kTopCellCodes >= x0 ? 0 : (x0 >> shift) - ((tx * kTopCellCodes) >> shift);
      const uint32_t sz0 = tz * kTopCellCodes >= z0 ? 0 : (z0 >> shift) - ((tz * kTopCellCodes) >> shift);
      uint32_t sx1 = (x1 >> shift) - ((tx * kTopCellCodes) >> shift);
      uint32_t sz1 = (z1 >> shift) - ((tz * kTopCellCodes) >> shift);
      // A range that runs on into the next top cell is cut at the last sub-cell of this one.
      if (sx1 >= side) sx1 = side - 1;
      if (sz1 >= side) sz1 = side - 1;
      for (uint32_t sz = sz0; sz <= sz1; ++sz)
        for (uint32_t sx = sx0; sx <= sx1; ++sx) m_cells[tz][tx][sz * side + sx] = geometry;
    }
  return 0;
}

// Maps a position to 0..65535 across the bounds: 50 between -100 and 100 gives 150 * 65536 / 200 =
// 49152. Values outside are clamped to the ends, and an empty extent gives 0 instead of a division
// by zero.
uint32_t KtTrackCollisionGrid::toCode(float value, float minimum, float maximum) {
  const float extent = maximum - minimum;
  if (!(extent > 0.0f)) return 0;
  const float code = (value - minimum) * 65536.0f / extent;
  if (!(code > 0.0f)) return 0;  // NaN too
  if (code >= 65535.0f) return 65535;
  return static_cast<uint32_t>(code);
}

// Collects the distinct pieces in the sub-cells under the box. This is a coarse answer, and a box
// outside the bounds is clamped to the edge cells and can still find pieces there. A result equal
// to capacity may have left pieces out.
uint32_t KtTrackCollisionGrid::query(KtPhysicsGeometry** out, uint32_t capacity, float minX, float minZ, float maxX,
                                     float maxZ) const {
  if (m_count == 0 || m_slots == nullptr || capacity == 0) return 0;
  const uint32_t x0 = toCode(minX, m_boundsMin.x, m_boundsMax.x);
  const uint32_t x1 = toCode(maxX, m_boundsMin.x, m_boundsMax.x);
  const uint32_t z0 = toCode(minZ, m_boundsMin.z, m_boundsMax.z);
  const uint32_t z1 = toCode(maxZ, m_boundsMin.z, m_boundsMax.z);
  uint32_t found = 0;
  for (uint32_t tz = z0 / kTopCellCodes; tz <= z1 / kTopCellCodes; ++tz)
    for (uint32_t tx = x0 / kTopCellCodes; tx <= x1 / kTopCellCodes; ++tx) {
      const uint32_t shift = kMaxLevel - m_level[tz][tx];
      const int32_t side = static_cast<int32_t>(m_side[tz][tx]);
      auto sub = [&](uint32_t code, uint32_t origin) {
        const int32_t s = static_cast<int32_t>(code >> shift) - static_cast<int32_t>(origin >> shift);
        return s < 0 ? 0 : (s > side - 1 ? side - 1 : s);
      };
      const int32_t sx0 = sub(x0, tx * kTopCellCodes);
      const int32_t sx1 = sub(x1, tx * kTopCellCodes);
      const int32_t sz0 = sub(z0, tz * kTopCellCodes);
      const int32_t sz1 = sub(z1, tz * kTopCellCodes);
      for (int32_t sz = sz0; sz <= sz1; ++sz)
        for (int32_t sx = sx0; sx <= sx1; ++sx) {
          KtPhysicsGeometry* g = m_cells[tz][tx][sz * side + sx];
          if (g == nullptr) continue;
          bool seen = false;
          // One piece usually fills several slots, so those already found are skipped.
          for (uint32_t i = 0; i < found && !seen; ++i) seen = out[i] == g;
          if (seen) continue;
          out[found++] = g;
          if (found == capacity) return found;
        }
    }
  return found;
}

// Takes the pieces under the segment's x/z box, at most kRayCandidates, runs the exact test on
// each and keeps the nearest hit. Without a hit the outputs stay untouched.
KtPhysicsGeometry* KtTrackCollisionGrid::castRay(const KtVector4& from, const KtVector4& to, KtVector4& outNormal,
                                                 float& outFraction, uint32_t& outSurfaceId) const {
  if (m_count == 0) return nullptr;
  KtPhysicsGeometry* candidates[kRayCandidates];
  const uint32_t n = query(candidates, kRayCandidates, from.x < to.x ? from.x : to.x, from.z < to.z ? from.z : to.z,
                           from.x > to.x ? from.x : to.x, from.z > to.z ? from.z : to.z);
  const KtVector4 a{from.x, from.y, from.z, 1.0f};
  const KtVector4 b{to.x, to.y, to.z, 1.0f};
  KtPhysicsGeometry* best = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    KtCollisionGeometry* g = candidates[i]->getRecord();
    KtVector4 normal;
    float fraction = 1.0f;
    float depth = 0.0f;
    const KtPhysicsMaterial* material = nullptr;
    if (kPhysicsGeometryRayTests[g->type](g, a, b, normal, fraction, depth, &material) == 0) continue;
    // outFraction is read only after a first hit has set it, so its value on entry does not
    // matter. On a tie the earlier candidate stays.
    if (best != nullptr && !(fraction < outFraction)) continue;
    best = candidates[i];
    outNormal = normal;
    outFraction = fraction;
    outSurfaceId = material != nullptr ? material->name : 0;
  }
  return best;
}
