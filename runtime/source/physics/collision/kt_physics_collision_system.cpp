// The collision filter and the broadphase entry points of a simulation.
#include "physics/collision/kt_physics_collision_system.h"

#include "base/core/kt_error.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <cstring>

KtPhysicsCollisionSystem::KtPhysicsCollisionSystem(KtPhysicsSimulation* owner) : simulation(owner) {
  memset(groupRows, 0xff, sizeof(groupRows));
}

KtPhysicsCollisionSystem::~KtPhysicsCollisionSystem() = default;

namespace {
bool isListed(const KtCollisionGeometry* g, const KtCollisionEndpoint* head) {
  return head == &g->endpoints[0] || g->endpoints[0].previous != nullptr;
}

void storeBounds(KtCollisionGeometry* g) {
  if (g->transformRef == nullptr) return;  // a terrain without a world matrix keeps its bounds
  KtCollisionBounds bounds;
  KtCollisionGeometry::computeBounds(g, *g->transformRef, nullptr, bounds);
  g->boundsMin = bounds.min;
  g->boundsMax = bounds.max;
}
} // namespace

void KtPhysicsCollisionSystem::insertGeometry(KtCollisionGeometry* g) {
  KtMutexLock guard(m_mutex);
  if (isListed(g, m_head)) return;
  storeBounds(g);
  // Membership is kept on the x-lower endpoint chain.
  KtCollisionEndpoint& e = g->endpoints[0];
  e.previous = nullptr;
  e.next = m_head;
  if (m_head != nullptr) m_head->previous = &e;
  m_head = &e;
  ++m_geometryCount;
}

void KtPhysicsCollisionSystem::removeGeometry(KtCollisionGeometry* g) {
  KtMutexLock guard(m_mutex);
  if (!isListed(g, m_head)) return;
  KtCollisionEndpoint& e = g->endpoints[0];
  if (e.previous != nullptr)
    e.previous->next = e.next;
  else
    m_head = e.next;
  if (e.next != nullptr) e.next->previous = e.previous;
  e.next = nullptr;
  e.previous = nullptr;
  g->gridCell = -1;
  --m_geometryCount;
}

bool KtPhysicsCollisionSystem::contains(const KtCollisionGeometry* g) const { return isListed(g, m_head); }

void KtPhysicsCollisionSystem::updateFixedObject(KtPhysicsFixedObjectRecord* fixedObject) {
  KtMutexLock guard(m_mutex);
  for (KtCollisionGeometry* g = fixedObject->firstGeometry; g != nullptr; g = g->nextInOwner) storeBounds(g);
}

void KtPhysicsCollisionSystem::updateBody(KtPhysicsSimBody* body) {
  KtMutexLock guard(m_mutex);
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) storeBounds(g);
}

void KtPhysicsCollisionSystem::releaseTriangleCache(KtCollisionGeometry* g, KtPhysicsTriangleCache* cache) {
  for (KtPhysicsTriangleCache** link = &g->triangleCaches; *link != nullptr; link = &(*link)->next) {
    if (*link != cache) continue;
    *link = cache->next;
    cache->next = nullptr;
    cache->key = nullptr;
    return;
  }
}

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

uint64_t KtPhysicsCollisionSystem::effectiveMask(const KtCollisionGeometry& g) const {
  // Geometries only carry groups below 64: creation and setCollisionGroup refuse the rest.
  return g.collisionMask | (g.groupRowMask & groupRows[g.collisionGroup & 63u]);
}

bool KtPhysicsCollisionSystem::allowsPair(const KtCollisionGeometry& p, const KtCollisionGeometry& q) const {
  if (p.groupRowMask == ~0ull && ((effectiveMask(q) >> (p.collisionGroup & 63u)) & 1u) != 0) return true;
  if (q.groupRowMask == ~0ull && ((effectiveMask(p) >> (q.collisionGroup & 63u)) & 1u) != 0) return true;
  return (p.collisionMask & q.collisionMask) != 0;
}

bool KtPhysicsCollisionSystem::rayFilterAccepts(const KtCollisionGeometry& g, uint32_t group) const {
  return group < kPhysicsGroupCount && ((effectiveMask(g) >> group) & 1u) != 0;
}
