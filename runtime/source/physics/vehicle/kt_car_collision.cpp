// The car's collision geometries: hull pieces, boxes, queues and the contact mode.
#include "physics/vehicle/kt_car_collision.h"

#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/vehicle/kt_car_body_damage.h"
#include "physics/vehicle/kt_car_damage_description.h"

#include <algorithm>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
// These are indices into m_groups, not group numbers. With the default table of init, entry 5
// holds group 6.
constexpr uint32_t kPieceGroup = 5, kBoxGroup = 0, kTriggerAGroup = 8, kTriggerBGroup = 1, kWheelAreaGroup = 9,
                   kWheelGroup = 6;

void setLocalTranslation(KtPhysicsGeometry* g, const KtVector4& t) {
  if (g == nullptr) return;
  KtCollisionGeometry* r = g->getRecord();
  r->localTransform = KtMatrix4{};
  r->localTransform.col[3] = {t.x, t.y, t.z, 1.0f};
  r->setFlag(KtCollisionGeometryFlags::hasLocalTransform, true);
}

void grow(KtVector4& low, KtVector4& high, const KtVector4& p) {
  low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z), 1.0f};
  high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z), 1.0f};
}
}  // namespace

// The world and the description are kept as pointers and used again by each rebuild, so they must
// outlive this object's work. groups is copied and needs 12 entries when given. No geometry is
// made here.
void KtCarCollision::init(KtPhysicsWorld* world, const KtCarDamageDescription* description, const int32_t* groups,
                          const KtVector4& centreOffset) {
  m_world = world;
  m_description = description;
  for (uint32_t i = 0; i < 12; ++i) m_groups[i] = groups != nullptr ? groups[i] : static_cast<int32_t>(i + 1);
  m_centreOffset = centreOffset;
  m_isolated = 1;
}

// Hands out the current heap front to back, each offset rounded up to 16: with 20 bytes used, a
// request for 100 starts at 32 and leaves 132 used. Single blocks are not given back; rebuild
// restarts the whole heap. A request that does not fit returns null and changes nothing.
void* KtCarCollision::allocate(size_t size) {
  const size_t at = (m_heapUsed + 15u) & ~size_t{15};
  if (at + size > kHeapSize) return nullptr;
  m_heapUsed = static_cast<uint32_t>(at + size);
  return m_heaps[m_heap] + at;
}

void KtCarCollision::queueDestroy(uint32_t slot, KtPhysicsGeometry* geometry) {
  if (m_destroyCount < kSlotCount * 2) m_destroy[m_destroyCount++] = {slot, geometry};
  else m_world->destroyObject(geometry);  // attached to nothing: it may go at once
}

// Empties the slot at once, though the old geometry lives on until flush, and leaves at most one
// pending attach for the slot. A null geometry therefore means removal only.
void KtCarCollision::queueAttach(uint32_t slot, KtPhysicsGeometry* geometry) {
  if (m_slots[slot] != nullptr) queueDestroy(slot, m_slots[slot]);
  m_slots[slot] = nullptr;
  // a second rebuild before the queues were flushed replaces what the first one queued
  for (uint32_t i = 0; i < m_attachCount; ++i) {
    if (m_attach[i].slot != slot) continue;
    queueDestroy(slot, m_attach[i].geometry);
    // The last entry fills the gap, so the queue does not keep its order.
    m_attach[i] = m_attach[--m_attachCount];
    break;
  }
  if (geometry != nullptr) m_attach[m_attachCount++] = {slot, geometry};
}

void KtCarCollision::queueGeometryRemoval() {
  for (uint32_t s = 0; s < kSlotCount; ++s) queueAttach(s, nullptr);
}

void KtCarCollision::buildHullPieces() {
  const KtCarDamageDescription& d = *m_description;
  // m_regular[0] stands for both sets of nine. Once cut they serve every later rebuild, and only
  // the damage is applied anew, on copies of the corners.
  if (m_regular[0].built == 0) {
    // the pieces are always cut for a 3 x 3 grid (and the whole body), whatever the grid
    for (uint32_t j = 0; j < 3; ++j)
      for (uint32_t i = 0; i < 3; ++i) KtCarHull::buildPiece(d, i, j, 3, 3, kIsolatedShell, kShell, m_detail[3 * j + i]);
    for (uint32_t j = 0; j < 3; ++j)
      for (uint32_t i = 0; i < 3; ++i) KtCarHull::buildPiece(d, i, j, 3, 3, kShell, kShell, m_regular[3 * j + i]);
  }
  if (m_whole.built == 0) KtCarHull::buildPiece(d, 0, 0, 1, 1, kShell, kShell, m_whole);
}

// low and high keep growing from piece to piece, so the caller must start them inverted. They and
// the stored corners have lift taken off, which the geometry's local transform puts back. A null
// result leaves the piece's slot empty.
KtPhysicsGeometry* KtCarCollision::makePiece(const KtCarHullPiece& piece, const KtCarBodyDamage* damage, float lift,
                                             float shell, KtVector4& low, KtVector4& high) {
  if (piece.vertexCount < 4 || piece.triangleCount < 4) return nullptr;
  float lowest = 3.4028235e38f;
  for (uint32_t v = 0; v < piece.vertexCount; ++v) lowest = std::min(lowest, piece.vertices[v].y);
  KtVector4 moved[KtCarHullPiece::kMaxVertices];
  for (uint32_t v = 0; v < piece.vertexCount; ++v) {
    KtVector4 p = piece.vertices[v];
    if (damage != nullptr && damage->isPresent()) p = damage->displacePoint(p);
    p.y = std::max(p.y, lowest);  // a dent never pushes the floor down
    p = {p.x + m_centreOffset.x, p.y + m_centreOffset.y - lift, p.z + m_centreOffset.z, 1.0f};
    moved[v] = p;
    grow(low, high, p);
  }
  const uint32_t size = KtConvexHullData::getBuildSize(piece.vertexCount, piece.triangleCount);
  void* block = allocate(size);
  if (block == nullptr ||
      KtConvexHullData::build(block, size, moved, piece.vertexCount, &piece.triangles[0][0], piece.triangleCount) != KtErr::kOk) {
    (void)KT_FAIL(KtErr::kNoMemory, "car: a hull piece of %u corners has no room in the geometry heap", piece.vertexCount);
    return nullptr;
  }
  KtPhysicsGeometryDesc g;
  // The hull data stays in the car's own heap, so that memory must not be reused while the
  // geometry exists.
  g.typeParams.p[0] = block;
  g.typeParams.u[2] = size;
  g.tag = KtPhysics::makeTag("CAR_");
  g.collisionGroup = static_cast<uint32_t>(m_groups[kPieceGroup]);
  g.shellRadius = shell;
  g.hasDebugColour = 1;
  g.debugColour = kDebugColour;
  g.localTransform.col[3] = {0.0f, lift, 0.0f, 1.0f};
  g.hasLocalTransform = 1;
  return m_world->createConvexGeometry(g);
}

KtPhysicsBoxGeometry* KtCarCollision::makeBox(const KtVector4& low, const KtVector4& high, uint32_t groupEntry,
                                              float shell, uint32_t tag, bool trigger) {
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = {(high.x - low.x) / 2.0f, (high.y - low.y) / 2.0f, (high.z - low.z) / 2.0f, 1.0f};
  g.tag = tag;
  g.collisionGroup = static_cast<uint32_t>(m_groups[groupEntry]);
  g.shellRadius = shell;
  g.sensor = trigger ? 1 : 0;
  g.hasDebugColour = 1;
  g.debugColour = kDebugColour;
  g.localTransform.col[3] = {(high.x + low.x) / 2.0f, (high.y + low.y) / 2.0f, (high.z + low.z) / 2.0f, 1.0f};
  g.hasLocalTransform = 1;
  return m_world->createBoxGeometry(g, nullptr);
}

// Only fills the queues; the body keeps its old geometries until flush. wheelPositions may be
// null, which leaves out all wheel boxes, but when it is given, all three wheel arrays need four
// entries.
void KtCarCollision::rebuild(const KtCarBodyDamage* damage, const KtVector4* wheelPositions, const float* wheelRadii,
                             const float* wheelWidths) {
  if (m_world == nullptr || m_description == nullptr) return;
  const KtCarDamageDescription& d = *m_description;
  queueGeometryRemoval();
  // This restarts the heap that the last rebuild switched to, not the one it filled.
  m_heapUsed = 0;
  m_cellsX = static_cast<uint32_t>(std::max(d.subdivX, 1));
  m_cellsZ = static_cast<uint32_t>(std::max(d.subdivZ, 1));
  const bool whole = m_cellsX == 1 && m_cellsZ == 1;
  if (!whole && (m_cellsX != 3 || m_cellsZ != 3)) {
    // the pieces exist for 3 x 3 cells only
    KtLog::warning("physics", "car: a hull grid of %u x %u is built from its 3 x 3 pieces", m_cellsX, m_cellsZ);
    m_cellsX = m_cellsZ = 3;
  }
  buildHullPieces();
  // The middle height of the hull after the centre offset. With a roof at 1.4, a bottom at 0.2 and
  // an offset of -0.5, lift is 0.3 and the stored corners run from -0.6 to 0.6, evenly about zero.
  const float lift = (d.csRoofY + d.csBottomY) / 2.0f + m_centreOffset.y;
  const float shell = getShell();
  const uint32_t tag = KtPhysics::makeTag("CAR_");
  KtVector4 low = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
  KtVector4 high = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};
  bool anyPiece = false;
  {
    KtMutexLock lock(m_world->getMutex());  // several cars may build at once
    const uint32_t cells = whole ? 1 : kCells;
    for (uint32_t c = 0; c < cells; ++c) {
      // A 1 x 1 grid fills slot 0 alone; the other piece slots stay empty after the removal above.
      const KtCarHullPiece& piece = whole ? m_whole : (m_isolated != 0 ? m_detail[c] : m_regular[c]);
      KtPhysicsGeometry* g = makePiece(piece, damage, lift, shell, low, high);
      anyPiece = anyPiece || g != nullptr;
      queueAttach(c, g);
    }
    if (anyPiece) {
      // the box reaches at least 0.2 below the centre of mass
      low.y = std::min(low.y, m_centreOffset.y - 0.2f);
      // The bounds were gathered with lift taken off. The boxes have no such shift in their
      // corners, so it is added back here.
      const KtVector4 lifted[2] = {{low.x, low.y + lift, low.z, 1.0f}, {high.x, high.y + lift, high.z, 1.0f}};
      queueAttach(kBox, makeBox(lifted[0], lifted[1], kBoxGroup, shell, tag, false));
      queueAttach(kTriggerA, makeBox(lifted[0], lifted[1], kTriggerAGroup, shell, tag, true));
      queueAttach(kTriggerB, makeBox(lifted[0], lifted[1], kTriggerBGroup, shell, tag, true));
    }
    const uint32_t wheelTag = KtPhysics::makeTag("CARW");
    // Values 1 and 2 give one box around all four wheels as well as the single boxes below; other
    // non-zero values give the single boxes only.
    if (wheelPositions != nullptr && (d.wheelsRequireBoxes == 1 || d.wheelsRequireBoxes == 2)) {
      KtVector4 wl = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f}, wh = scale(wl, -1.0f);
      for (uint32_t w = 0; w < 4; ++w) {
        const KtVector4& p = wheelPositions[w];
        grow(wl, wh, {p.x - wheelWidths[w] / 2.0f, p.y - wheelRadii[w], p.z - wheelRadii[w], 1.0f});
        grow(wl, wh, {p.x + wheelWidths[w] / 2.0f, p.y + wheelRadii[w], p.z + wheelRadii[w], 1.0f});
      }
      if (wh.x - wl.x >= 0.2f && wh.y - wl.y >= 0.2f && wh.z - wl.z >= 0.2f)
        queueAttach(kWheelArea, makeBox(wl, wh, kWheelAreaGroup, kShell, wheelTag, false));
    }
    if (wheelPositions != nullptr && d.wheelsRequireBoxes != 0) {
      for (uint32_t w = 0; w < 4; ++w) {
        const float r = wheelRadii[w], width = wheelWidths[w];
        // s is taken out of the box and given back as its shell radius. With r = 0.33 and width =
        // 0.22, s is 0.165 - 0.02 = 0.145 and the half extents are 0.19, 0.0925 and 0.185; adding
        // s again gives 0.335 across and the full 0.33 along. The 0.02 keeps the box from becoming
        // flat.
        const float s = std::max(0.0f, std::min(r / 2.0f, (width + 0.45f) / 2.0f) - 0.02f);
        const KtVector4 half = {(width + 0.45f) / 2.0f - s, (r - s) / 2.0f, r - s, 0.0f};
        const KtVector4 c = {wheelPositions[w].x, wheelPositions[w].y + r / 2.0f, wheelPositions[w].z, 1.0f};
        queueAttach(kWheel0 + w, makeBox(sub(c, half), add(c, half), kWheelGroup, s, wheelTag, false));
      }
    }
  }
  m_heap ^= 1;  // the replaced geometries keep their data until they are gone
}

// Carries out what rebuild queued: old geometries are destroyed before new ones are attached, so
// the two sets are not on the body together. Slots are filled only here. Without a body the
// pending geometries are destroyed too, which is how destroy uses it.
void KtCarCollision::flush(KtPhysicsRigidBody* body) {
  if (m_world == nullptr) return;
  for (uint32_t i = 0; i < m_destroyCount; ++i) m_world->destroyObject(m_destroy[i].geometry);
  m_destroyCount = 0;
  if (body != nullptr) {
    KtMutexLock lock(m_world->getMutex());
    for (uint32_t i = 0; i < m_attachCount; ++i) {
      KtPhysicsSimBody::attachGeometry(body->getRecord(), m_attach[i].geometry->getRecord(), 1);
      const uint32_t slot = m_attach[i].slot;
      m_slots[slot] = m_attach[i].geometry;
      m_slots[slot]->userData = m_userData;
      // The two triggers and the wheel area are not among the slots named here.
      if (m_callback != nullptr && (slot < kCells || slot == kBox || slot >= kWheel0))
        m_slots[slot]->setContactCallback(m_callback, m_callbackUser);
    }
  } else {
    for (uint32_t i = 0; i < m_attachCount; ++i) m_world->destroyObject(m_attach[i].geometry);
  }
  m_attachCount = 0;
}

// Reaches the attached geometries only; those still queued get the word in flush.
void KtCarCollision::setUserData(uintptr_t word) {
  m_userData = word;
  for (KtPhysicsGeometry* g : m_slots)
    if (g != nullptr) g->userData = word;
}

void KtCarCollision::destroy() {
  queueGeometryRemoval();
  flush(nullptr);
}

// The distances are squared: the mode changes below 8 and above 10, and in between it stays as it
// was, so a car hovering near one limit does not flip at each call. True means a change, but the
// hull follows only at the next rebuild, which picks the pieces by m_isolated.
bool KtCarCollision::updateContactMode(float nearestSquared) {
  const uint8_t was = m_isolated;
  if (nearestSquared < 64.0f) m_isolated = 0;
  else if (nearestSquared > 100.0f) m_isolated = 1;
  return was != m_isolated;
}

void KtCarCollision::placeWheel(uint32_t wheel, const KtVector4& position) {
  if (wheel < 4) setLocalTranslation(m_slots[kWheel0 + wheel], position);
}

// The offset is added to the place of trigger A, not to trigger B's own, so repeated calls do not
// add up.
void KtCarCollision::placeLeadingTrigger(const KtVector4& offset) {
  KtPhysicsGeometry* g = m_slots[kTriggerB];
  if (g == nullptr) return;
  KtCollisionGeometry* r = g->getRecord();
  const KtVector4 base = m_slots[kTriggerA] != nullptr ? m_slots[kTriggerA]->getRecord()->localTransform.col[3] : KtVector4{};
  r->localTransform.col[3] = {base.x + offset.x, base.y + offset.y, base.z + offset.z, 1.0f};
  r->setFlag(KtCollisionGeometryFlags::hasLocalTransform, true);
}

// Counts attached pieces, so it gives 0 between a rebuild and its flush.
uint32_t KtCarCollision::getPieceCount() const {
  uint32_t n = 0;
  for (uint32_t c = 0; c < kCells; ++c) n += m_slots[c] != nullptr ? 1 : 0;
  return n;
}
