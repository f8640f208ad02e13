// The collision system's broadphase: the filter rows, sweep-and-prune endpoint lists on three
// axes, the pair pool, and the x/z grid of static and moving geometries.
#include "physics/collision/kt_physics_collision_system.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/jobs/kt_worker_set.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {
// Any axis other than 0 or 1 reads z, so callers pass 0 to 2.
float lowerOf(const KtCollisionGeometry* g, int axis) {
  return axis == 0 ? g->boundsMin.x : (axis == 1 ? g->boundsMin.y : g->boundsMin.z);
}
float upperOf(const KtCollisionGeometry* g, int axis) {
  return axis == 0 ? g->boundsMax.x : (axis == 1 ? g->boundsMax.y : g->boundsMax.z);
}
float componentOf(const KtVector4& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
// The conditional yields the chosen member itself rather than a copy, so the assignment writes
// into v.
void setComponent(KtVector4& v, int axis, float value) { (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value; }

// Touching boxes count as overlapping: a maximum of 2 against a minimum of 2 passes. The endpoint
// lists sort a lower end before an equal upper end for the same reason, and the two rules must
// stay in step.
bool overlaps(const KtCollisionGeometry* a, const KtCollisionGeometry* b) {
  return !(a->boundsMin.x > b->boundsMax.x || a->boundsMin.y > b->boundsMax.y || a->boundsMin.z > b->boundsMax.z ||
           b->boundsMin.x > a->boundsMax.x || b->boundsMin.y > a->boundsMax.y || b->boundsMin.z > a->boundsMax.z);
}

void boundsAt(const KtCollisionGeometry* g, const KtVector4* motion, KtCollisionBounds& out) {
  // The stored bounds are the starting value, so a geometry with neither a transform nor a type
  // inside the table keeps the box it already has.
  out.min = g->boundsMin;
  out.max = g->boundsMax;
  if (g->transformRef != nullptr) {
    KtCollisionGeometry::computeBounds(g, *g->transformRef, motion, out);
  } else if (g->type >= 0 && g->type < kPhysicsGeometryTableSize) {
    kPhysicsGeometryBounds[g->type](g, nullptr, out);
  }
}
} // namespace

KtPhysicsCollisionSystem::KtPhysicsCollisionSystem(KtPhysicsSimulation* owner, const KtPhysicsCollisionSettings& s)
    : simulation(owner), m_settings(s) {
  // Filling every byte with 0xff sets all 64 bits of each row, so at first every group collides
  // with every other, itself included.
  memset(groupRows, 0xff, sizeof(groupRows));
  fillNarrowPhase();
  // Cell sizes become divisors here and in cellOf, so zero, negative and NaN sizes are replaced by
  // 1 and written back to the settings.
  const float cx = s.cellSizeX > 0.0f ? s.cellSizeX : 1.0f;
  const float cz = s.cellSizeZ > 0.0f ? s.cellSizeZ : 1.0f;
  m_settings.cellSizeX = cx;
  m_settings.cellSizeZ = cz;
  // The extra 1 gives the far edge a column of its own: a range of 0 to 100 with cells of 10 makes
  // 11 columns.
  const float columns = (s.gridMaxX - s.gridMinX) / cx + 1.0f;
  const float rows = (s.gridMaxZ - s.gridMinZ) / cz + 1.0f;
  // A NaN or out-of-range count fails these comparisons and falls back to a single column, which
  // also keeps the cast to an integer in range.
  m_columns = columns >= 1.0f && columns < 4096.0f ? static_cast<int32_t>(columns) : 1;
  m_rows = rows >= 1.0f && rows < 4096.0f ? static_cast<int32_t>(rows) : 1;
}

KtErrorCode KtPhysicsCollisionSystem::init() {
  KtIAllocPool* heap = simulation->allocator;
  // One cell more than the grid needs: cell 0 is for geometries without a useful position, and
  // grid cells start at 1.
  const uint32_t cells = static_cast<uint32_t>(m_columns * m_rows + 1);
  m_staticCells = static_cast<KtCollisionGeometry**>(heap->allocateAligned(cells * sizeof(void*), 16));
  m_dynamicCells = static_cast<KtCollisionGeometry**>(heap->allocateAligned(cells * sizeof(void*), 16));
  KT_FAIL_IF(m_staticCells == nullptr || m_dynamicCells == nullptr, KtErr::kNoMemory, "no room for the collision grid");
  // The cell arrays are left uncleared here. Each block of kCellBlock cells has one bit per array
  // telling whether it has been zeroed; static blocks take the first m_cellBlocks bits and dynamic
  // blocks the next. With 20 blocks that is 40 bits, hence 2 words.
  m_cellBlocks = (cells + kCellBlock - 1) / kCellBlock;
  const uint32_t words = (2 * m_cellBlocks + 31) / 32;
  m_clearedBlocks = static_cast<uint32_t*>(heap->allocateAligned(words * sizeof(uint32_t), 16));
  KT_FAIL_IF(m_clearedBlocks == nullptr, KtErr::kNoMemory, "no room for the collision grid");
  memset(m_clearedBlocks, 0, words * sizeof(uint32_t));
  const uint32_t pairCount = m_settings.maxBroadPhaseCollisions;
  if (pairCount > 0) {
    m_pairs = static_cast<KtPhysicsBroadphasePair*>(
        heap->allocateAligned(pairCount * static_cast<uint32_t>(sizeof(KtPhysicsBroadphasePair)), 16));
    KT_FAIL_IF(m_pairs == nullptr, KtErr::kNoMemory, "no room for %u broadphase pairs", pairCount);
    // Records are made as the pairs first need them (m_builtPairs), so the worst-case array
    // commits only the memory the busiest step used.
  }
  const uint32_t newCount = m_settings.maxNewContacts;
  if (newCount > 0) {
    m_newContacts = static_cast<KtPhysicsContactConstraint*>(
        heap->allocateAligned(newCount * static_cast<uint32_t>(sizeof(KtPhysicsContactConstraint)), 16));
    KT_FAIL_IF(m_newContacts == nullptr, KtErr::kNoMemory, "no room for %u new contacts", newCount);
    // constructed as the contacts first reach them (m_builtContacts)
  }
  m_lastWorkerCount = m_settings.workerSet != nullptr ? m_settings.workerSet->getWorkerCount() : 0;
  return buildJobs(m_lastWorkerCount);
}

KtPhysicsCollisionSystem::~KtPhysicsCollisionSystem() {
  destroyJobs();
  KtIAllocPool* heap = simulation->allocator;
  // Geometries still entered lose their pairs' records with the pool.
  for (KtPhysicsBroadphasePair* p = m_activePairs; p != nullptr; p = p->listNext) {
    // Several pairs can share a geometry, in which case its head is simply cleared again.
    // Geometries outlive the pool, so a head left set would point into freed memory.
    p->first->firstPairs = nullptr;
    p->second->secondPairs = nullptr;
  }
  if (m_newContacts != nullptr) {
    // Only the first m_builtContacts entries were ever constructed; the rest of the array is raw
    // memory and must not be destroyed.
    for (uint32_t i = 0; i < m_builtContacts; ++i) m_newContacts[i].~KtPhysicsContactConstraint();
    (void)heap->deallocate(m_newContacts);  // came from this heap
  }
  if (m_pairs != nullptr) (void)heap->deallocate(m_pairs);                // came from this heap
  if (m_staticCells != nullptr) (void)heap->deallocate(m_staticCells);    // came from this heap
  if (m_dynamicCells != nullptr) (void)heap->deallocate(m_dynamicCells);  // came from this heap
  if (m_clearedBlocks != nullptr) (void)heap->deallocate(m_clearedBlocks);  // came from this heap
}

// Both insertion paths set the flag and removeGeometry clears it, so membership needs no list
// walk.
bool KtPhysicsCollisionSystem::contains(const KtCollisionGeometry* g) const { return g->inBroadphase != 0; }

// Read cells through this function, not by indexing the array, because a block whose bit is clear
// holds indeterminate pointers.
KtCollisionGeometry* KtPhysicsCollisionSystem::cellHead(const KtCollisionGeometry* const* cells, int32_t cell) const {
  const uint32_t bit = static_cast<uint32_t>(cell) / kCellBlock + (cells == m_dynamicCells ? m_cellBlocks : 0);
  // a block never entered holds whatever the heap left there, and no geometry
  return (m_clearedBlocks[bit / 32] >> (bit % 32)) & 1u ? const_cast<KtCollisionGeometry*>(cells[cell]) : nullptr;
}

// Zeroes the block around a cell on first use and records that in the bitmap. A second clearing
// would drop the geometries already linked there, hence the early return.
void KtPhysicsCollisionSystem::readyCell(KtCollisionGeometry** cells, int32_t cell) {
  const uint32_t block = static_cast<uint32_t>(cell) / kCellBlock;
  const uint32_t bit = block + (cells == m_dynamicCells ? m_cellBlocks : 0);
  if ((m_clearedBlocks[bit / 32] >> (bit % 32)) & 1u) return;
  const uint32_t total = static_cast<uint32_t>(m_columns * m_rows + 1);
  const uint32_t first = block * kCellBlock;
  // The last block may be shorter than kCellBlock, so the length is cut at the end of the array.
  memset(cells + first, 0, std::min<uint32_t>(kCellBlock, total - first) * sizeof(void*));
  m_clearedBlocks[bit / 32] |= 1u << (bit % 32);
}

// Positions outside the grid land in its border cells. With a minimum of 0, cells of 10 and 11
// columns, x = 25 gives column 2 and z = -3 gives row 0, so the result is cell 1 + 2 + 0 = 3.
int32_t KtPhysicsCollisionSystem::cellOf(float x, float z) const {
  auto index = [](float v, float minimum, float size, int32_t count) {
    const float q = std::floor((v - minimum) / size);
    if (!(q > 0.0f)) return 0;  // negative quotients and NaN
    // The comparison is made in floating point before the cast, since casting a huge quotient to
    // int32_t would be undefined.
    return q >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(q);
  };
  const int32_t column = index(x, m_settings.gridMinX, m_settings.cellSizeX, m_columns);
  const int32_t row = index(z, m_settings.gridMinZ, m_settings.cellSizeZ, m_rows);
  return 1 + column + row * m_columns;
}

// Cell 0 holds shapes that are not filed by position, and -1 keeps terrain out of the grid
// altogether. findNeighbour refuses both values, so these types take the full list walk on
// insertion.
int32_t KtPhysicsCollisionSystem::gridCellFor(const KtCollisionGeometry* g, bool) const {
  switch (g->type) {
  case kPhysicsGeometryPlane:
  case kPhysicsGeometryTriangleSet:
  case kPhysicsGeometryGridTriangleSet:
  case kPhysicsGeometryTriangleList:
  case kPhysicsGeometryWideTerrain:
  case kPhysicsGeometryMesh:  // kept in cell 0 on bodies too, so rays still find it
    return 0;
  case kPhysicsGeometryTerrain:
    return -1;
  default:
    break;
  }
  // Without a transform the geometry is filed at the origin; otherwise the translation column
  // decides, not the centre of the bounds.
  if (g->transformRef == nullptr) return cellOf(0.0f, 0.0f);
  return cellOf(g->transformRef->col[3].x, g->transformRef->col[3].z);
}

// Static and moving geometries live in separate arrays, chosen by whether there is a body. If that
// changed since the last placement, the geometry first leaves the array recorded in gridDynamic,
// because unlinking it against the other array would use the wrong list head.
void KtPhysicsCollisionSystem::placeInGrid(KtCollisionGeometry* g, int32_t cell) {
  const bool dynamic = g->body != nullptr;
  if (g->gridCell >= 0 && (g->gridDynamic != 0) != dynamic)
    KtCollisionGeometry::setGridCell(g, -1, g->gridDynamic != 0 ? m_dynamicCells : m_staticCells);
  // The block must be zeroed before linking, or the new entry would be chained to an indeterminate
  // head pointer.
  if (cell >= 0) readyCell(dynamic ? m_dynamicCells : m_staticCells, cell);
  KtCollisionGeometry::setGridCell(g, cell, dynamic ? m_dynamicCells : m_staticCells);
  g->gridDynamic = dynamic ? 1 : 0;
}

// Walks from the head, so the cost grows with the list. Given 3 lower, 5 lower, 5 upper and 8
// upper, a new lower 5 goes before the 5 upper, while a new upper 5 goes just before the 8.
void KtPhysicsCollisionSystem::linkEndpoint(KtCollisionEndpoint* e, int axis) {
  KtCollisionEndpoint* previous = nullptr;
  KtCollisionEndpoint* next = m_sweepHeads[axis];
  // Before the first greater value; a lower endpoint also before an upper one of equal value.
  while (next != nullptr && (next->value < e->value || (next->value == e->value && (e->isLower == 0 || next->isLower != 0)))) {
    previous = next;
    next = next->next;
  }
  e->previous = previous;
  e->next = next;
  if (previous != nullptr)
    previous->next = e;
  else
    m_sweepHeads[axis] = e;
  if (next != nullptr) next->previous = e;
}

void KtPhysicsCollisionSystem::unlinkEndpoint(KtCollisionEndpoint* e, int axis) {
  if (e->previous != nullptr)
    e->previous->next = e->next;
  else if (m_sweepHeads[axis] == e)
    m_sweepHeads[axis] = e->next;
  if (e->next != nullptr) e->next->previous = e->previous;
  e->next = nullptr;
  e->previous = nullptr;
}

// Restores the sort order after a value change by swapping the endpoint with one neighbour at a
// time, and turns the crossings into pair changes. At most one of the two loops moves it, and
// small motions cost few swaps.
void KtPhysicsCollisionSystem::moveEndpoint(KtCollisionEndpoint* e, int axis, float v) {
  e->value = v;
  KtCollisionGeometry* g = e->geometry;
  // Touching intervals overlap: a lower endpoint stays before an upper one of equal value.
  while (e->previous != nullptr &&
         (v < e->previous->value || (v == e->previous->value && e->isLower != 0 && e->previous->isLower == 0))) {
    KtCollisionEndpoint* p = e->previous;
    // Two ends of the same kind can swap without changing any overlap. When an upper end moves
    // left past a lower one the intervals separate and the pair goes; when a lower end moves left
    // past an upper one they meet on this axis. addPair then tests all three axes. Values at or
    // beyond kPhysicsParkedEndpoint add nothing.
    if (p->isLower != e->isLower) {
      if (p->isLower != 0)
        removePair(g, p->geometry);
      else if (v < kPhysicsParkedEndpoint)
        addPair(g, p->geometry);
    }
    // Step back past p.
    KtCollisionEndpoint* before = p->previous;
    p->next = e->next;
    if (e->next != nullptr) e->next->previous = p;
    p->previous = e;
    e->next = p;
    e->previous = before;
    if (before != nullptr)
      before->next = e;
    else
      m_sweepHeads[axis] = e;
  }
  while (e->next != nullptr && (v > e->next->value || (v == e->next->value && e->isLower == 0 && e->next->isLower != 0))) {
    KtCollisionEndpoint* p = e->next;
    // The mirror case: a lower end moving right past an upper one separates the intervals, and an
    // upper end passing a lower one may join them. An endpoint can also cross the other end of its
    // own geometry, which is harmless because removePair finds no such pair and addPair rejects a
    // == b.
    if (p->isLower != e->isLower) {
      if (e->isLower != 0)
        removePair(g, p->geometry);
      else if (v < kPhysicsParkedEndpoint)
        addPair(g, p->geometry);
    }
    KtCollisionEndpoint* before = e->previous;
    KtCollisionEndpoint* after = p->next;
    if (before != nullptr)
      before->next = p;
    else
      m_sweepHeads[axis] = p;
    p->previous = before;
    p->next = e;
    e->previous = p;
    e->next = after;
    if (after != nullptr) after->previous = e;
  }
}

void KtPhysicsCollisionSystem::moveToBounds(KtCollisionGeometry* g, const KtVector4& min, const KtVector4& max) {
  for (int axis = 0; axis < 3; ++axis) {
    // Both bounds of an axis are stored before its endpoints move, since addPair tests overlap on
    // the stored bounds. Later axes still hold old values, so a pair refused now is offered again
    // when the last separating axis crosses.
    setComponent(g->boundsMin, axis, componentOf(min, axis));
    setComponent(g->boundsMax, axis, componentOf(max, axis));
    moveEndpoint(&g->endpoints[axis * 2], axis, componentOf(min, axis));
    moveEndpoint(&g->endpoints[axis * 2 + 1], axis, componentOf(max, axis));
  }
  g->boundsMin.w = min.w;
  g->boundsMax.w = max.w;
}

// Looks for an entered geometry in the same array, nearest cells first, whose effective mask
// contains every bit of g's mask. A narrower mask would not do: the neighbour's pair list is about
// to be copied, and it would lack partners that g accepts.
KtCollisionGeometry* KtPhysicsCollisionSystem::findNeighbour(const KtCollisionGeometry* g, int32_t cell) const {
  if (cell <= 0) return nullptr;
  KtCollisionGeometry* const* cells = g->body != nullptr ? m_dynamicCells : m_staticCells;
  const uint64_t mask = effectiveMask(*g);
  auto search = [&](int32_t column, int32_t row) -> KtCollisionGeometry* {
    for (KtCollisionGeometry* w = cellHead(cells, 1 + column + row * m_columns); w != nullptr; w = w->gridNext)
      if (w != g && (effectiveMask(*w) & mask) == mask) return w;
    return nullptr;
  };
  // Inverts cellOf: with 11 columns, cell 3 gives column 2 and row 0.
  const int32_t c = (cell - 1) % m_columns;
  const int32_t r = (cell - 1) / m_columns;
  if (KtCollisionGeometry* w = search(c, r)) return w;
  // Rings grow until all four sides have left the grid. In a single row of 4 columns, starting at
  // column 0, rings 1 to 3 are searched. Clamping makes border cells repeat, which costs time but
  // does not change the result.
  for (int32_t ring = 1; c - ring >= 0 || c + ring < m_columns || r - ring >= 0 || r + ring < m_rows; ++ring) {
    const int32_t left = std::max(c - ring, 0);
    const int32_t right = std::min(c + ring, m_columns - 1);
    const int32_t top = std::max(r - ring, 0);
    const int32_t bottom = std::min(r + ring, m_rows - 1);
    for (int32_t column = left; column <= right; ++column) {
      if (KtCollisionGeometry* w = search(column, top)) return w;
      if (KtCollisionGeometry* w = search(column, bottom)) return w;
    }
    for (int32_t row = top + 1; row < bottom; ++row) {
      if (KtCollisionGeometry* w = search(left, row)) return w;
      if (KtCollisionGeometry* w = search(right, row)) return w;
    }
  }
  return nullptr;
}

void KtPhysicsCollisionSystem::insertBeside(KtCollisionGeometry* g, KtCollisionGeometry* w, int32_t cell) {
  // Takes the neighbour's exact box for the moment, so the endpoints placed next to its own are in
  // order and addPair's overlap test gives the answers it would give for the neighbour.
  g->boundsMin = w->boundsMin;
  g->boundsMax = w->boundsMax;
  for (int k = 0; k < 6; ++k) {
    KtCollisionEndpoint& e = g->endpoints[k];
    KtCollisionEndpoint& beside = w->endpoints[k];
    e.geometry = g;
    e.isLower = k % 2 == 0 ? 1 : 0;
    e.value = beside.value;
    // Each endpoint goes directly after its counterpart, which has the same value and kind, so the
    // order holds and no list head changes.
    e.previous = &beside;
    e.next = beside.next;
    if (beside.next != nullptr) beside.next->previous = &e;
    beside.next = &e;
  }
  g->inBroadphase = 1;
  ++m_geometryCount;
  // Partners that overlap w without a pair with it are left to the endpoint moves.
  for (KtPhysicsBroadphasePair* p = w->firstPairs; p != nullptr; p = p->firstNext) addPair(g, p->second);
  for (KtPhysicsBroadphasePair* p = w->secondPairs; p != nullptr; p = p->secondNext) addPair(g, p->first);
  addPair(g, w);
  // The real box is computed only after the neighbour's pairs are copied. Moving the endpoints
  // from the borrowed place to the real one then drops copied pairs that no longer touch and finds
  // new ones.
  KtCollisionBounds b;
  boundsAt(g, nullptr, b);
  placeInGrid(g, cell);
  moveToBounds(g, b.min, b.max);
}

void KtPhysicsCollisionSystem::insertGeometry(KtCollisionGeometry* g) {
  // The public entry points take the mutex once; insertBeside, addPair and the endpoint helpers
  // rely on it being held and do not lock themselves.
  KtMutexLock guard(m_mutex);
  if (contains(g)) return;
  const int32_t cell = gridCellFor(g, false);
  // Many objects made in one area: each takes a neighbour's place instead of walking the lists.
  if (KtCollisionGeometry* w = findNeighbour(g, cell)) {
    insertBeside(g, w, cell);
    return;
  }
  KtCollisionBounds b;
  boundsAt(g, nullptr, b);
  g->boundsMin = b.min;
  g->boundsMax = b.max;
  placeInGrid(g, cell);
  for (int axis = 0; axis < 3; ++axis)
    for (int end = 0; end < 2; ++end) {
      KtCollisionEndpoint& e = g->endpoints[axis * 2 + end];
      e.geometry = g;
      e.isLower = end == 0 ? 1 : 0;
      e.value = end == 0 ? lowerOf(g, axis) : upperOf(g, axis);
      linkEndpoint(&e, axis);
    }
  g->inBroadphase = 1;
  ++m_geometryCount;
  // Every geometry whose x interval overlaps the new one lies before the new upper x endpoint.
  for (KtCollisionEndpoint* e = m_sweepHeads[0]; e != &g->endpoints[1] && e != nullptr; e = e->next) {
    // Visiting lower ends only meets each geometry once.
    if (e->isLower == 0 || e->geometry == g) continue;
    const KtCollisionGeometry* other = e->geometry;
    // Starting before the new upper end is not enough, so intervals that ended earlier are
    // skipped. For a new x range of 4 to 6, one of 1 to 3 is dropped and one of 5 to 9 goes on to
    // addPair, which checks y and z.
    if (other->boundsMax.x >= kPhysicsParkedEndpoint || other->boundsMax.x < g->boundsMin.x) continue;
    addPair(e->geometry, g);
  }
}

void KtPhysicsCollisionSystem::removeGeometry(KtCollisionGeometry* g) {
  KtMutexLock guard(m_mutex);
  if (!contains(g)) return;
  while (g->firstPairs != nullptr) unlinkPair(g->firstPairs);
  while (g->secondPairs != nullptr) unlinkPair(g->secondPairs);
  // The pairs are gone by this point, so the endpoints can be taken out directly without reporting
  // crossings.
  for (int axis = 0; axis < 3; ++axis)
    for (int end = 0; end < 2; ++end) {
      unlinkEndpoint(&g->endpoints[axis * 2 + end], axis);
    }
  g->inBroadphase = 0;
  KtCollisionGeometry::setGridCell(g, -1, g->gridDynamic != 0 ? m_dynamicCells : m_staticCells);
  --m_geometryCount;
}

void KtPhysicsCollisionSystem::updateFixedObject(KtPhysicsFixedObjectRecord* fixedObject) {
  KtMutexLock guard(m_mutex);
  for (KtCollisionGeometry* g = fixedObject->firstGeometry; g != nullptr; g = g->nextInOwner) {
    if (!contains(g)) continue;
    KtCollisionBounds b;
    boundsAt(g, nullptr, b);
    placeInGrid(g, gridCellFor(g, false));
    moveToBounds(g, b.min, b.max);
  }
}

void KtPhysicsCollisionSystem::updateBody(KtPhysicsSimBody* body, int32_t swept) {
  KtMutexLock guard(m_mutex);
  KtVector4 motion{};
  if (swept != 0) {
    // The sweep is the translation since the previous frame; rotation does not enter into it.
    motion = KtPhysicsMath::sub(body->referenceFrame.col[3], body->previousReferenceFrame.col[3]);
    motion.w = 0.0f;
  }
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) {
    if (!contains(g)) continue;
    KtCollisionBounds b;
    if (g->hasFlag(KtCollisionGeometryFlags::boundsReady)) {
      // The flag is good for one update. The stored box is already new, but the endpoints still
      // hold old values, so moveToBounds has to run all the same.
      g->setFlag(KtCollisionGeometryFlags::boundsReady, false);  // the integrator stored them
      b.min = g->boundsMin;
      b.max = g->boundsMax;
    } else {
      boundsAt(g, swept != 0 ? &motion : nullptr, b);
    }
    placeInGrid(g, gridCellFor(g, true));
    moveToBounds(g, b.min, b.max);
  }
}

void KtPhysicsCollisionSystem::addPair(KtCollisionGeometry* a, KtCollisionGeometry* b) {
  // Two static geometries both have a null body, so one comparison covers both cases.
  if (a == b || a->body == b->body) return;  // one body, or two static geometries
  if (!allowsPair(*a, *b) || !overlaps(a, b)) return;
  // The same two geometries can be reported by crossings on several axes, and a second record
  // would outlive the removal of the first.
  if (findPair(a, b) != nullptr) return;
  // Released records first, then unused ones in address order: the order one free list chained
  // through the whole array would give.
  KtPhysicsBroadphasePair* p = m_freePairs;
  if (p == nullptr && m_pairs != nullptr && m_builtPairs < m_settings.maxBroadPhaseCollisions) {
    p = new (&m_pairs[m_builtPairs++]) KtPhysicsBroadphasePair();
  } else if (p != nullptr) {
    // The next free record must be read before the reset below wipes the link.
    m_freePairs = p->listNext;
  }
  if (p == nullptr) {
    // With the pool exhausted the pair is dropped and counted; the caller is not told.
    ++m_refusedStep;  // logged once per step by the broadphase update
    ++m_refusedTotal;
    return;
  }
  // The lower id comes first, so ids 7 and 3 give the same record whichever way the arguments
  // arrive, and findPair has one list to search.
  KtCollisionGeometry* first = a->id <= b->id ? a : b;
  KtCollisionGeometry* second = first == a ? b : a;
  *p = KtPhysicsBroadphasePair();
  p->first = first;
  p->second = second;
  // Each record sits in three doubly linked lists: all active pairs, the first geometry's and the
  // second geometry's. It is pushed at the head of each.
  p->listNext = m_activePairs;
  if (m_activePairs != nullptr) m_activePairs->listPrev = p;
  m_activePairs = p;
  p->firstNext = first->firstPairs;
  if (first->firstPairs != nullptr) first->firstPairs->firstPrev = p;
  first->firstPairs = p;
  p->secondNext = second->secondPairs;
  if (second->secondPairs != nullptr) second->secondPairs->secondPrev = p;
  second->secondPairs = p;
  ++m_activePairCount;
}

KtPhysicsBroadphasePair* KtPhysicsCollisionSystem::findPair(const KtCollisionGeometry* a,
                                                            const KtCollisionGeometry* b) const {
  const KtCollisionGeometry* first = a->id <= b->id ? a : b;
  const KtCollisionGeometry* second = first == a ? b : a;
  for (KtPhysicsBroadphasePair* p = first->firstPairs; p != nullptr; p = p->firstNext)
    if (p->second == second) return p;
  // Equal ids (geometries outside a simulation) may sit either way round.
  for (KtPhysicsBroadphasePair* p = second->firstPairs; p != nullptr && a->id == b->id; p = p->firstNext)
    if (p->second == first) return p;
  return nullptr;
}

void KtPhysicsCollisionSystem::removePair(KtCollisionGeometry* a, KtCollisionGeometry* b) {
  KtPhysicsBroadphasePair* p = findPair(a, b);
  if (p != nullptr) unlinkPair(p);
}

// A null previous link means the record heads that list, so the head pointer is moved instead.
// Clearing the record before it joins the free list leaves no stale links for its next user.
void KtPhysicsCollisionSystem::unlinkPair(KtPhysicsBroadphasePair* p) {
  if (p->firstPrev != nullptr)
    p->firstPrev->firstNext = p->firstNext;
  else
    p->first->firstPairs = p->firstNext;
  if (p->firstNext != nullptr) p->firstNext->firstPrev = p->firstPrev;
  if (p->secondPrev != nullptr)
    p->secondPrev->secondNext = p->secondNext;
  else
    p->second->secondPairs = p->secondNext;
  if (p->secondNext != nullptr) p->secondNext->secondPrev = p->secondPrev;
  if (p->listPrev != nullptr)
    p->listPrev->listNext = p->listNext;
  else
    m_activePairs = p->listNext;
  if (p->listNext != nullptr) p->listNext->listPrev = p->listPrev;
  *p = KtPhysicsBroadphasePair();
  p->listNext = m_freePairs;
  m_freePairs = p;
  --m_activePairCount;
}

void KtPhysicsCollisionSystem::releaseTriangleCache(KtCollisionGeometry* g, KtPhysicsTriangleCache* cache) {
  // Walking the address of each link lets the first entry be removed like the others. The cache is
  // detached and its key cleared, but it is not freed here, and a cache not on the list is left
  // alone.
  for (KtPhysicsTriangleCache** link = &g->triangleCaches; *link != nullptr; link = &(*link)->next) {
    if (*link != cache) continue;
    *link = cache->next;
    cache->next = nullptr;
    cache->key = nullptr;
    return;
  }
}

// Writes both rows so the relation stays symmetric. Any flag other than 1 separates the groups.
// Only the rows change here; pairs already made are not revisited.
KtErrorCode KtPhysicsCollisionSystem::setGroupsCollide(uint32_t a, uint32_t b, uint32_t flag) {
  KT_FAIL_IF(a >= kPhysicsGroupCount || b >= kPhysicsGroupCount, KtErr::kInvalid,
             "collision groups %u and %u: the filter has 64", a, b);
  if (flag == 1) {
    groupRows[a] |= 1ull << b;
    groupRows[b] |= 1ull << a;
  } else {
    groupRows[a] &= ~(1ull << b);
    groupRows[b] &= ~(1ull << a);
  }
  return KtErr::kOk;
}

KtErrorCode KtPhysicsCollisionSystem::setGroupRow(uint32_t g, uint32_t bits) {
  KT_FAIL_IF(g >= kPhysicsGroupCount, KtErr::kInvalid, "collision group %u: the filter has 64", g);
  // Replaces the whole row of g, where setGroupsCollide alters one bit in each of two rows.
  groupRows[g] = bits;
  return KtErr::kOk;
}

uint32_t KtPhysicsCollisionSystem::groupsCollide(uint32_t a, uint32_t b) const {
  if (a >= kPhysicsGroupCount || b >= kPhysicsGroupCount) {
    (void)KT_FAIL(KtErr::kInvalid, "collision groups %u and %u: the filter has 64", a, b);  // answered as 0
    return 0;
  }
  return (groupRows[a] >> b) & 1u;
}

// The geometry's own mask is joined with the part of its group's row that groupRowMask lets
// through. A mask of 0001, a full groupRowMask and a row of 0110 give 0111; a groupRowMask of 0
// leaves the own mask alone.
uint64_t KtPhysicsCollisionSystem::effectiveMask(const KtCollisionGeometry& g) const {
  // Geometries only carry groups below 64: creation and setCollisionGroup refuse the rest.
  return g.collisionMask | (g.groupRowMask & groupRows[g.collisionGroup & 63u]);
}

// A geometry with a full groupRowMask is matched by group: in group 2, it pairs with anything
// whose effective mask has bit 2. Either direction is enough. Otherwise the two own masks must
// share a bit.
bool KtPhysicsCollisionSystem::allowsPair(const KtCollisionGeometry& p, const KtCollisionGeometry& q) const {
  if (p.groupRowMask == ~0ull && ((effectiveMask(q) >> (p.collisionGroup & 63u)) & 1u) != 0) return true;
  if (q.groupRowMask == ~0ull && ((effectiveMask(p) >> (q.collisionGroup & 63u)) & 1u) != 0) return true;
  return (p.collisionMask & q.collisionMask) != 0;
}

bool KtPhysicsCollisionSystem::rayFilterAccepts(const KtCollisionGeometry& g, uint32_t group) const {
  // The range test comes first because shifting a 64-bit value by 64 or more is undefined.
  return group < kPhysicsGroupCount && ((effectiveMask(g) >> group) & 1u) != 0;
}

void KtPhysicsCollisionSystem::addContact(KtCollisionGeometry* a, KtCollisionGeometry* b, const KtVector4& point,
                                          const KtVector4& normal, float separation, uint8_t tag, uint8_t hardMode) {
  // Contacts beyond the limit are dropped without an error.
  if (m_newContactCount >= m_settings.maxNewContacts) return;
  KtPhysicsContactConstraint* c = &m_newContacts[m_newContactCount];
  // m_builtContacts is the highest count reached so far. Slots below it were constructed in an
  // earlier use and are only initialised again.
  if (m_newContactCount == m_builtContacts) {
    new (c) KtPhysicsContactConstraint();
    ++m_builtContacts;
  }
  KtPhysicsContactConstraint::init(c, a, b, point, normal, separation, tag, hardMode);
  if (c->bodyA != nullptr) {
    // The point is stored relative to body A's previous position: a contact at x = 12 with the
    // body at 10 becomes 2. Without a body A it stays as given.
    const KtVector4& start = static_cast<KtPhysicsSimBody*>(c->bodyA)->previousReferenceFrame.col[3];
    c->point.x -= start.x;
    c->point.y -= start.y;
    c->point.z -= start.z;
  }
  ++m_newContactCount;
}

void KtPhysicsCollisionSystem::clearNewContacts() {
  // The contacts are reset but remain constructed, so m_builtContacts keeps its value and the
  // destructor still destroys them.
  for (uint32_t i = 0; i < m_newContactCount; ++i) m_newContacts[i].reset(1);
  m_newContactCount = 0;
}
