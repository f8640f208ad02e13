// The collision pass of a step: workspaces and jobs on the worker set "physics", the swept
// pass of fast bodies, the contact pass over the bodies' pairs, and waking touched islands.
#include "physics/collision/kt_physics_collision_system.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "base/sync/kt_signal.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_material_library.h"
#include "physics/solver/kt_physics_island.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <new>

// One collision job: runs its workspace's pairs in the swept or the contact mode.
class KtPhysicsCollisionJob : public KtWorkerJob {
public:
  void execute(KtWorkerThreadTask*) override { run(); }
  void run() {
    if (sweptMode != 0)
      workspace->generateSweptContacts(*system);
    else
      workspace->generateListContacts(*system);
    signal.set();
  }
  const char* getName() const { return "PhysicsCollisionJob"; }
  uint32_t getSize() const { return sizeof(KtPhysicsCollisionJob); }

  uint8_t sweptMode = 0;
  KtSignal signal{false, true};  // manual reset, set while no run is pending
  KtCollisionWorkspace* workspace = nullptr;
  KtPhysicsCollisionSystem* system = nullptr;
};

namespace {
namespace State = KtPhysicsBodyStateFlags;

bool isSimulated(const KtPhysicsSimBody* body) { return body != nullptr && body->listIndex >= 0; }

bool takesStatic(const KtPhysicsSimBody* body) { return body->hasState(State::created); }

// Moved by transform out of the simulation, with its contacts reported but never solved.
bool reportsOnly(const KtPhysicsSimBody* body) {
  return body != nullptr && body->hasState(State::reportsContacts) && !isSimulated(body);
}

float squaredMotion(const KtPhysicsSimBody* body) {
  const KtVector4 d = KtPhysicsMath::sub(body->referenceFrame.col[3], body->previousReferenceFrame.col[3]);
  return KtPhysicsMath::dot3(d, d);
}

// A pair this body's contact pass takes from the given side.
bool takeFromFirst(const KtPhysicsSimBody* body, const KtCollisionGeometry* partner) {
  if (partner->body == body) return false;
  return partner->body != nullptr || takesStatic(body);
}

bool takeFromSecond(const KtPhysicsSimBody* body, const KtCollisionGeometry* partner) {
  if (partner->body == body) return false;
  if (partner->body != nullptr) return !isSimulated(partner->body);
  return takesStatic(body);
}
} // namespace

void KtPhysicsCollisionSystem::destroyJobs() {
  for (uint32_t i = 0; i < m_jobCount; ++i) {
    m_jobs[i].awaitIdle();  // the job must outlive its worker's last store
    KtWaitable* signal = &m_jobs[i].signal;
    uint32_t at = 0;
    while (at < m_jobSignalCount && m_jobSignals[at] != signal) ++at;
    if (at == m_jobSignalCount) {
      KtError::setLast(KtErr::kNotFound);
    } else {
      for (uint32_t k = at + 1; k < m_jobSignalCount; ++k) m_jobSignals[k - 1] = m_jobSignals[k];
      --m_jobSignalCount;
    }
    m_jobs[i].~KtPhysicsCollisionJob();
  }
  KtIAllocPool* heap = simulation->allocator;
  if (m_jobs != nullptr) (void)heap->deallocate(m_jobs);  // came from this heap
  m_jobs = nullptr;
  m_jobCount = 0;
  for (uint32_t i = 0; i < m_workspaceCount; ++i) KtCollisionWorkspace::destroy(m_workspaces[i]);
  if (m_workspaces != nullptr) (void)heap->deallocate(m_workspaces);  // came from this heap
  m_workspaces = nullptr;
  m_workspaceCount = 0;
}

KtErrorCode KtPhysicsCollisionSystem::buildJobs(uint32_t workers) {
  if (m_settings.workerSet == nullptr && m_workspaceCount != 0) return KtErr::kOk;
  destroyJobs();
  // Past 64 jobs a wait could not cover them all, and an unwaited job would race the step.
  uint32_t n = workers < kPhysicsMaxCollisionJobs ? workers : kPhysicsMaxCollisionJobs;
  m_threaded = n > 0 ? 1 : 0;
  if (n == 0) n = 1;
  KtIAllocPool* heap = simulation->allocator;
  m_workspaces = static_cast<KtCollisionWorkspace**>(heap->allocateAligned(n * sizeof(void*), 16));
  KT_FAIL_IF(m_workspaces == nullptr, KtErr::kNoMemory, "no room for %u collision workspaces", n);
  KtCollisionWorkspaceDesc d;
  d.sweptCapacity = m_settings.maxContactPoints / n;
  d.contactsPerPair = m_settings.contextSettings[0];
  d.contactCapacity = m_settings.maxContacts / n;
  d.overlapCapacity = m_settings.contextSettings[1];
  d.triangleSetCapacity = m_settings.contextSettings[2];
  d.triangleSetCount = m_settings.contextSettings[3];
  d.simulation = simulation;
  for (uint32_t i = 0; i < n; ++i) {
    m_workspaces[i] = KtCollisionWorkspace::create(d);
    if (m_workspaces[i] == nullptr) return KtErr::kNoMemory;  // reported; the rest goes with the system
    ++m_workspaceCount;
  }
  if (m_settings.workerSet == nullptr) return KtErr::kOk;
  m_jobs = static_cast<KtPhysicsCollisionJob*>(heap->allocateAligned(n * sizeof(KtPhysicsCollisionJob), 16));
  KT_FAIL_IF(m_jobs == nullptr, KtErr::kNoMemory, "no room for %u collision jobs", n);
  for (uint32_t i = 0; i < n; ++i) {
    KtPhysicsCollisionJob* job = new (&m_jobs[i]) KtPhysicsCollisionJob();
    ++m_jobCount;
    job->workspace = m_workspaces[i];
    job->system = this;
    m_jobSignals[m_jobSignalCount++] = &job->signal;
  }
  return KtErr::kOk;
}

const KtNarrowPhaseEntry& KtPhysicsCollisionSystem::getEntry(int32_t a, int32_t b) const {
  static const KtNarrowPhaseEntry kNone;
  if (a < 0 || b < 0 || a >= kPhysicsGeometryTableSize || b >= kPhysicsGeometryTableSize) return kNone;
  return narrowPhase[a][b];
}

void KtPhysicsCollisionSystem::waitAll() {
  if (m_threaded == 0 || m_jobsRunning == 0) return;
  // Bounded by the jobs themselves: every submitted job sets its signal when it ends.
  (void)KtWaitable::waitMultiple(m_jobSignals, static_cast<int>(m_jobSignalCount), 0xffffffffu, true, nullptr);
  m_jobsRunning = 0;
}

void KtPhysicsCollisionSystem::waitForJobs() {
  if (m_wokeIslands != 0) waitAll();
}

void KtPhysicsCollisionSystem::applyMaterialRules() {
  for (KtPhysicsBroadphasePair* p = m_collectedPairs; p != nullptr; p = p->collectedNext) {
    for (uint16_t k = 0; k < p->contactCount; ++k) {
      KtPhysicsContactConstraint& record = p->contacts[k];
      // a triangle source's contacts carry the triangle's own material
      const KtPhysicsMaterialContactCallback ruleA = KtPhysicsMaterialLibrary::getContactCallback(record.materialA);
      const KtPhysicsMaterialContactCallback ruleB = KtPhysicsMaterialLibrary::getContactCallback(record.materialB);
      // a body moved by transform is told of its contacts but pushes and is pushed by nothing
      const bool unsolved = reportsOnly(p->first->body) || reportsOnly(p->second->body);
      if ((ruleA == nullptr && ruleB == nullptr) || (record.flags & kPhysicsConstraintDisabled) != 0) {
        if (unsolved) record.flags |= kPhysicsConstraintDisabled;
        continue;
      }
      KtPhysicsContact contact;
      KtPhysicsContactConstraint::fillContact(&record, contact);
      // Each material's rule once: two materials sharing a rule would otherwise run it twice.
      if (ruleA != nullptr) ruleA(contact);
      if (ruleB != nullptr && ruleB != ruleA) ruleB(contact);
      // Left out of the solve; the dispatch still reports it, with no limit and the rule's word.
      record.ruleWord = contact.words[0];
      if ((contact.words[0] & 1u) != 0 || unsolved) record.flags |= kPhysicsConstraintDisabled;
    }
  }
}

void KtPhysicsCollisionSystem::resetWorkspaces(bool swept) {
  for (uint32_t i = 0; i < m_workspaceCount; ++i) {
    m_workspaces[i]->pairList = nullptr;
    m_workspaces[i]->pairTail = nullptr;
    if (swept)
      m_workspaces[i]->resetSweptStorage();
    else
      m_workspaces[i]->resetContactStorage();
  }
}

void KtPhysicsCollisionSystem::dealPair(KtPhysicsBroadphasePair* pair, uint32_t& next) {
  KtCollisionWorkspace* w = m_workspaces[m_threaded != 0 ? next : 0];
  next = (next + 1) % m_workspaceCount;
  pair->workspaceNext = nullptr;
  if (w->pairTail != nullptr)
    w->pairTail->workspaceNext = pair;
  else
    w->pairList = pair;
  w->pairTail = pair;
  pair->collectedNext = nullptr;
  if (m_collectedTail != nullptr)
    m_collectedTail->collectedNext = pair;
  else
    m_collectedPairs = pair;
  m_collectedTail = pair;
  ++m_pairCounter;
}

void KtPhysicsCollisionSystem::runWorkspaces(bool swept) {
  if (m_threaded == 0 || m_jobCount == 0) {
    if (swept)
      m_workspaces[0]->generateSweptContacts(*this);
    else
      m_workspaces[0]->generateListContacts(*this);
    return;
  }
  // Few pairs cost less than handing them to a worker and waiting for it (a few microseconds
  // each way): the same jobs then run here, in order, so the contacts are the same either way.
  const bool here = m_pairCounter < kInlinePairs;
  for (uint32_t i = 0; i < m_jobCount; ++i) {
    KtPhysicsCollisionJob& job = m_jobs[i];
    // The previous pass's worker may still be about to clear busy: a clear landing after this
    // submission would let the job be destroyed while queued.
    job.awaitIdle();
    job.sweptMode = swept ? 1 : 0;
    if (job.workspace->pairList == nullptr) {
      job.signal.set();
      continue;
    }
    (void)job.signal.reset();  // a valid signal cannot fail to reset
    if (here || m_settings.workerSet->submitJob(&job) != KtErr::kOk) job.run();  // or a full queue: run it here
  }
  m_jobsRunning = 1;
}

void KtPhysicsCollisionSystem::updateBroadphase() {
  KtMutexLock guard(m_mutex);
  const uint32_t workers = m_settings.workerSet != nullptr ? m_settings.workerSet->getWorkerCount() : 0;
  if (workers != m_lastWorkerCount) {
    m_lastWorkerCount = workers;
    if (buildJobs(workers) != KtErr::kOk) return;  // reported; the step makes no contacts
  }
  KtPhysicsSimulation& sim = *simulation;
  for (KtPhysicsSimBody* b = sim.simulationHeads[sim.currentList]; b != nullptr; b = b->nextInList) updateBody(b, 1);
  if (m_refusedStep != 0) {
    KtLog::outputArgs("ENGINE", "broadphase pair pool full: %u overlaps made no pair\n", m_refusedStep);
    m_refusedStep = 0;
  }
  m_collectedPairs = nullptr;
  m_collectedTail = nullptr;
  if (sim.sweptContacts == 0 || m_workspaceCount == 0) return;
  resetWorkspaces(true);
  uint32_t next = 0;
  for (KtPhysicsSimBody* b = sim.simulationHeads[sim.currentList]; b != nullptr; b = b->nextInList) {
    bool fast = false;
    const float moved = squaredMotion(b);
    for (KtCollisionGeometry* g = b->firstGeometry; g != nullptr && !fast; g = g->nextInOwner) {
      const float limit = 0.75f * g->getSmallestExtent();
      fast = moved > limit * limit;
    }
    if (!fast) continue;
    for (KtCollisionGeometry* g = b->firstGeometry; g != nullptr; g = g->nextInOwner)
      for (int side = 0; side < 2; ++side)
        for (KtPhysicsBroadphasePair* p = side == 0 ? g->firstPairs : g->secondPairs; p != nullptr;
             p = side == 0 ? p->firstNext : p->secondNext) {
          const KtCollisionGeometry* other = side == 0 ? p->second : p->first;
          if (g->hasFlag(KtCollisionGeometryFlags::collisionDisabled) ||
              other->hasFlag(KtCollisionGeometryFlags::collisionDisabled) || other->body == b ||
              (other->body == nullptr && !takesStatic(b)) || p->sweptCount == -1)
            continue;
          p->sweptCount = -1;
          dealPair(p, next);
        }
  }
  if (m_collectedPairs != nullptr) runWorkspaces(true);
}

void KtPhysicsCollisionSystem::applySweptCorrections() {
  KtPhysicsSimBody* hits = nullptr;
  for (KtPhysicsBroadphasePair* p = m_collectedPairs; p != nullptr; p = p->collectedNext) {
    for (int8_t i = 0; i < p->sweptCount; ++i) {
      const KtSweptContact& c = p->sweptContacts[i];
      if (c.accepted == 0) continue;
      const KtNarrowPhaseEntry& entry = getEntry(p->first->type, p->second->type);
      KtCollisionGeometry* first = entry.swapped != 0 ? p->second : p->first;
      KtCollisionGeometry* second = entry.swapped != 0 ? p->first : p->second;
      if (first->body != nullptr && c.point.w != 0.0f) KtPhysicsSimBody::recordSweepHit(first->body, &hits, c.point);
      if (second->body != nullptr && c.normal.w != 0.0f)
        KtPhysicsSimBody::recordSweepHit(second->body, &hits, c.normal);
    }
    p->sweptCount = 0;
    p->sweptContacts = nullptr;
  }
  while (hits != nullptr) KtPhysicsSimBody::resolveSweepHit(hits, &hits);
}

void KtPhysicsCollisionSystem::collectBodyPairs(KtPhysicsSimBody* b, uint32_t& next) {
  for (KtCollisionGeometry* g = b->firstGeometry; g != nullptr; g = g->nextInOwner) {
    for (KtPhysicsBroadphasePair* p = g->firstPairs; p != nullptr; p = p->firstNext)
      if (takeFromFirst(b, p->second)) dealPair(p, next);
    for (KtPhysicsBroadphasePair* p = g->secondPairs; p != nullptr; p = p->secondNext)
      if (takeFromSecond(b, p->first)) dealPair(p, next);
  }
}

void KtPhysicsCollisionSystem::collectReportingPairs(KtPhysicsSimBody* b, uint32_t& next) {
  // Pairs with simulated bodies were taken from their side; two such bodies take theirs once,
  // from the first; sleeping and parked bodies are not met.
  for (KtCollisionGeometry* g = b->firstGeometry; g != nullptr; g = g->nextInOwner) {
    for (KtPhysicsBroadphasePair* p = g->firstPairs; p != nullptr; p = p->firstNext)
      if (p->second->body == nullptr ? takesStatic(b) : p->second->body != b && reportsOnly(p->second->body) && !p->second->body->isParked()) dealPair(p, next);
    for (KtPhysicsBroadphasePair* p = g->secondPairs; p != nullptr; p = p->secondNext)
      if (p->first->body == nullptr && takesStatic(b)) dealPair(p, next);
  }
}

void KtPhysicsCollisionSystem::collectContacts() {
  waitAll();
  applySweptCorrections();
  resetWorkspaces(false);
  m_collectedPairs = nullptr;
  m_collectedTail = nullptr;
  if (m_workspaceCount == 0) return;
  KtPhysicsSimulation& sim = *simulation;
  uint32_t next = 0;
  for (KtPhysicsSimBody* b = sim.simulationHeads[sim.currentList]; b != nullptr; b = b->nextInList)
    collectBodyPairs(b, next);
  for (KtPhysicsSimBody* b = sim.allBodies; b != nullptr; b = b->nextInAll)
    if (reportsOnly(b) && !b->isParked()) collectReportingPairs(b, next);
  m_firstCollected = m_collectedPairs;
  if (m_collectedPairs != nullptr) runWorkspaces(false);
}

uint32_t KtPhysicsCollisionSystem::wakeAndCollect(KtPhysicsIsland** out, uint32_t capacity) {
  waitAll();
  m_wokeIslands = 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < m_workspaceCount; ++i) {
    m_workspaces[i]->pairList = nullptr;
    m_workspaces[i]->pairTail = nullptr;
  }
  for (KtPhysicsBroadphasePair* p = m_collectedPairs; p != nullptr; p = p->collectedNext) {
    if (p->contactCount == 0) continue;
    KtPhysicsSimBody* sleeper = nullptr;
    if (reportsOnly(p->first->body) || reportsOnly(p->second->body)) continue;  // never solved: wakes nothing
    if (p->second->body != nullptr && !isSimulated(p->second->body) && !p->second->body->isParked())
      sleeper = p->second->body;
    else if (p->first->body != nullptr && !isSimulated(p->first->body) && !p->first->body->isParked())
      sleeper = p->first->body;
    if (sleeper == nullptr) continue;
    KtPhysicsIsland* island = KtPhysicsIsland::find(sleeper);
    bool listed = false;
    for (uint32_t k = 0; k < count && !listed; ++k) listed = out[k] == island;
    if (listed || count >= capacity) continue;
    out[count++] = island;
  }
  if (count == 0) return 0;
  m_wokeIslands = 1;
  uint32_t next = 0;
  KtPhysicsBroadphasePair* before = m_collectedTail;
  for (uint32_t k = 0; k < count; ++k)
    for (KtPhysicsSimBody* b = out[k]->firstBody; b != nullptr; b = b->nextInIsland)
      for (KtCollisionGeometry* g = b->firstGeometry; g != nullptr; g = g->nextInOwner) {
        for (KtPhysicsBroadphasePair* p = g->firstPairs; p != nullptr; p = p->firstNext) {
          const KtCollisionGeometry* o = p->second;
          const bool sameIsland = o->body != nullptr && o->body != b && !isSimulated(o->body) &&
                                  KtPhysicsIsland::find(o->body) == out[k];
          if (sameIsland || (o->body == nullptr && takesStatic(b))) dealPair(p, next);
        }
        for (KtPhysicsBroadphasePair* p = g->secondPairs; p != nullptr; p = p->secondNext)
          if (p->first->body == nullptr && takesStatic(b)) dealPair(p, next);
      }
  if (m_collectedTail != before) runWorkspaces(false);
  return count;
}
