// Segment casts: the walk over the collision grid's cells and the game-facing queries.
#include "physics/kt_physics_ray_query.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/collision/kt_track_collision_grid.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cmath>

using namespace KtPhysicsMath;

// State of one cast, carried from cell to cell. The segment always runs from start to current, and
// current is pulled back to the hit point each time a geometry is struck, so whatever is found
// later must lie within what is left. That is why cells and lists can be visited in any order and
// the last hit recorded is the one kept.
struct KtRayWalk {
  KtVector4 start;
  KtVector4 end;
  KtVector4 current;
  KtVector4 low;   // bounds of the segment from start to current
  KtVector4 high;
  // Share of the full start-to-end length that current stands at; stays 1 until something is hit.
  float fraction = 1.0f;
  uint32_t group = 0;
  bool staticOnly = false;
  bool done = false;
  KtCollisionGeometry* hit = nullptr;
  KtVector4 normal;
  uint32_t surface = 0;
};

namespace {
// Takes the min and max per axis, so a ray pointing in a negative direction still gets low <=
// high. It has to run after every change to current, because apart() reads only these bounds.
void updateSegmentBounds(KtRayWalk& walk) {
  walk.low = {minOf(walk.start.x, walk.current.x), minOf(walk.start.y, walk.current.y),
              minOf(walk.start.z, walk.current.z), 0.0f};
  walk.high = {maxOf(walk.start.x, walk.current.x), maxOf(walk.start.y, walk.current.y),
               maxOf(walk.start.z, walk.current.z), 0.0f};
}

// A cell holds every geometry within many metres of a ray: most are apart from the segment's
// own bounds, which costs six comparisons to see rather than a slab test.
bool apart(const KtCollisionGeometry& g, const KtRayWalk& walk) {
  return g.boundsMin.x > walk.high.x || g.boundsMax.x < walk.low.x || g.boundsMin.y > walk.high.y ||
         g.boundsMax.y < walk.low.y || g.boundsMin.z > walk.high.z || g.boundsMax.z < walk.low.z;
}
} // namespace

// Walks one linked list through gridNext, with the cheap rejections first and the exact shape test
// last. A null head is an empty cell and leaves the walk as it was.
void KtPhysicsCollisionSystem::castCell(KtCollisionGeometry* head, KtRayWalk& walk) {
  for (KtCollisionGeometry* g = head; g != nullptr && !walk.done; g = g->gridNext) {
    if (apart(*g, walk)) continue;
    if (!g->hasFlag(KtCollisionGeometryFlags::rayQueryable) || !rayFilterAccepts(*g, walk.group)) continue;
    // A geometry attached to a body counts as non-static here, whichever list it was found in.
    if (walk.staticOnly && g->body != nullptr) continue;
    KtCollisionBounds bounds{g->boundsMin, g->boundsMax};
    // The segment's points carry w = 1, so the box is given a w range of -1 to 1 that contains
    // them.
    bounds.min.w = -1.0f;
    bounds.max.w = 1.0f;
    if (KtPhysics::segmentOverlapsBox(walk.start, sub(walk.current, walk.start), bounds) == 0) continue;
    KtVector4 normal;
    float t = 1.0f;
    float depth = 0.0f;
    const KtPhysicsMaterial* material = nullptr;
    if (kPhysicsGeometryRayTests[g->type](g, walk.start, walk.current, normal, t, depth, &material) == 0) continue;
    // The shape test measured t along the shortened segment, not the full one, so the two are
    // multiplied. A first hit at t = 0.5 gives 0.5; a second at t = 0.4 of that half gives 0.2 of
    // the full ray.
    walk.fraction *= t;
    // Recomputed from the original end, since fraction is relative to the whole ray.
    walk.current = add(walk.start, scale(sub(walk.end, walk.start), walk.fraction));
    walk.current.w = 1.0f;
    updateSegmentBounds(walk);
    walk.hit = g;
    walk.normal = normal;
    walk.surface = material != nullptr ? material->name : 0;
    // A hit at the start point leaves a segment of no length, so nothing nearer can exist and all
    // the loops stop.
    if (walk.fraction == 0.0f) walk.done = true;
  }
}

// Returns null on a miss, with outFraction 1 and outSurfaceId 0; outNormal is then left as the
// caller had it.
KtCollisionGeometry* KtPhysicsCollisionSystem::castRay(const KtVector4& start, const KtVector4& end,
                                                       uint32_t groupByte, float& outFraction, KtVector4& outNormal,
                                                       uint32_t& outSurfaceId) {
  // Stage 2 moves geometries between cells: the cast holds the broadphase lock.
  KtMutexLock guard(m_mutex);
  KtRayWalk walk;
  walk.start = {start.x, start.y, start.z, 1.0f};
  walk.end = {end.x, end.y, end.z, 1.0f};
  walk.current = walk.end;
  updateSegmentBounds(walk);
  // The low six bits are the group, so 67 gives group 3; the static-only flag is read from the
  // unmasked argument.
  walk.group = groupByte & 63u;
  walk.staticOnly = (groupByte & kPhysicsRayStaticOnly) != 0;
  const float margin = 20.0f;
  // Cell numbers start at 1, so 1 is taken off before splitting into column and row. With 10
  // columns, cell 24 becomes 23, which is column 3, row 2, and the loop turns it back into 1 + 3 +
  // 2 * 10 = 24.
  const int32_t low = cellOf(minOf(start.x, end.x) - margin, minOf(start.z, end.z) - margin) - 1;
  const int32_t high = cellOf(maxOf(start.x, end.x) + margin, maxOf(start.z, end.z) + margin) - 1;
  const int32_t c0 = low % m_columns;
  const int32_t r0 = low / m_columns;
  const int32_t c1 = high % m_columns;
  const int32_t r1 = high / m_columns;
  for (int32_t c = c0; c <= c1 && !walk.done; ++c)
    for (int32_t r = r0; r <= r1 && !walk.done; ++r) {
      const int32_t cell = 1 + c + r * m_columns;
      castCell(cellHead(m_staticCells, cell), walk);
      castCell(cellHead(m_dynamicCells, cell), walk);
    }
  // List 0 lies outside the numbered cells, so the rectangle above never reaches it and it is
  // walked for every ray, wherever that ray runs.
  if (!walk.done) castCell(cellHead(m_staticCells, 0), walk);
  if (!walk.done) castCell(cellHead(m_dynamicCells, 0), walk);
  outFraction = walk.fraction;
  outSurfaceId = walk.surface;
  if (walk.hit != nullptr) outNormal = walk.normal;
  return walk.hit;
}

namespace {
// On a miss the result describes the far end of the ray with fraction 1 and surface 0, and
// hitNormal is not written, so callers must check hitGeometry before reading it.
void fillResult(KtPhysicsRayResult& out, const KtVector4& start, const KtVector4& end, KtPhysicsGeometry* hit,
                float fraction, const KtVector4& normal, uint32_t surface) {
  out.words[0] = 0;
  out.words[1] = 0;
  out.hitGeometry = hit;
  if (hit == nullptr) {
    out.fraction = 1.0f;
    out.hitPosition = {end.x, end.y, end.z, 1.0f};
    out.surfaceId = 0;
    return;
  }
  out.fraction = fraction;
  // Interpolates along the full ray: start.x 10, end.x 30 and fraction 0.25 give 15.
  out.hitPosition = {start.x + (end.x - start.x) * fraction, start.y + (end.y - start.y) * fraction,
                     start.z + (end.z - start.z) * fraction, 1.0f};
  out.hitNormal = {normal.x, normal.y, normal.z, 0.0f};
  out.surfaceId = surface;
}
} // namespace

// Without a world or a track grid this reports a miss, and out is still filled.
int32_t KtPhysicsRayQuery::castRayStatic(const KtVector4& start, const KtVector4& end, KtPhysicsRayResult& out) const {
  const KtTrackCollisionGrid* grid = world != nullptr ? world->getTrackGrid() : nullptr;
  float fraction = 1.0f;
  KtVector4 normal;
  uint32_t surface = 0;
  // The grid takes the normal before the fraction, the reverse of the world's castRay below.
  KtPhysicsGeometry* hit = grid != nullptr ? grid->castRay(start, end, normal, fraction, surface) : nullptr;
  fillResult(out, start, end, hit, fraction, normal, surface);
  return hit != nullptr ? 1 : 0;
}

int32_t KtPhysicsRayQuery::castRayObjects(const KtVector4& start, const KtVector4& end, KtPhysicsRayResult& out,
                                          uint32_t group) const {
  float fraction = 1.0f;
  KtVector4 normal;
  uint32_t surface = 0;
  KtPhysicsGeometry* hit = world != nullptr ? world->castRay(start, end, group, fraction, normal, surface) : nullptr;
  fillResult(out, start, end, hit, fraction, normal, surface);
  return hit != nullptr ? 1 : 0;
}

// Casts against the track grid and the objects separately and keeps the nearer hit. With the track
// at 0.6 and an object at 0.4 the object's result replaces out; on equal fractions the track's
// stays.
int32_t KtPhysicsRayQuery::castRay(const KtVector4& start, const KtVector4& end, KtPhysicsRayResult& out,
                                   uint32_t group) const {
  KtPhysicsRayResult objects;
  const int32_t staticHit = castRayStatic(start, end, out);
  // The staticHit test is needed besides the comparison: a missed track leaves out.fraction at 1,
  // and an object hit at exactly 1 would not be less than that.
  if (castRayObjects(start, end, objects, group) != 0 && (staticHit == 0 || objects.fraction < out.fraction))
    out = objects;
  return out.hitGeometry != nullptr ? 1 : 0;
}

KtPhysicsGeometry* KtPhysicsRayQuery::castRayNearest(const KtVector4& start, const KtVector4& end,
                                                     KtVector4& outNormal, float& outFraction, uint32_t& outSurfaceId,
                                                     KtPhysicsWorld* world, uint32_t group) {
  return KtPhysics::castRayAll(start, end, outNormal, outFraction, outSurfaceId, world, group);
}

// Unpacks the combined query into separate outputs. On a miss only outFraction is set, to 1;
// outNormal and outSurfaceId keep their earlier values.
KtPhysicsGeometry* KtPhysics::castRayAll(const KtVector4& start, const KtVector4& end, KtVector4& outNormal,
                                         float& outFraction, uint32_t& outSurfaceId, KtPhysicsWorld* world,
                                         uint32_t group) {
  KtPhysicsRayQuery query;
  query.setWorld(world);
  KtPhysicsRayResult result;
  if (query.castRay(start, end, result, group) == 0) {
    outFraction = 1.0f;
    return nullptr;
  }
  outNormal = result.hitNormal;
  outFraction = result.fraction;
  outSurfaceId = result.surfaceId;
  return result.hitGeometry;
}
