// Soft-body hooks of an island solve, inline or as jobs: per-contact limits and batch values.
#include "physics/solver/kt_physics_soft_body_pass.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "base/sync/kt_signal.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <new>

namespace {
// Caps on hook calls for one body in one initialise pass. With 1500 contacts on a body, the inline
// path calls its hook for all of them, while a job stops after the first 1000.
constexpr uint32_t kInlineHookCalls = 10000;
constexpr uint32_t kJobHookCalls = 1000;

// Flipped by every batch pass of every solver, so soft bodies take turns going first.
std::atomic<uint32_t> g_batchReversed{0};

// The contact hook alone decides this. A body that has only a batch hook does not count as soft,
// is not gathered and takes no part in either pass.
bool isSoft(const KtPhysicsSimBody* b) { return b != nullptr && b->softContactHook != nullptr; }

// The second body of a pair contact; a world contact has none.
KtPhysicsSimBody* otherBody(const KtPhysicsContactConstraint* c, const KtPhysicsSimBody* body, bool world) {
  if (world) return nullptr;
  return KtPhysicsSimBody::fromHandle(c->bodyA) == body ? KtPhysicsSimBody::fromHandle(c->bodyB) : KtPhysicsSimBody::fromHandle(c->bodyA);
}

// A world contact is matched on its first body only, because its second handle does not stand for
// a body of the pair.
bool belongsTo(const KtPhysicsContactConstraint* c, const KtPhysicsSimBody* body, bool world) {
  return KtPhysicsSimBody::fromHandle(c->bodyA) == body || (!world && KtPhysicsSimBody::fromHandle(c->bodyB) == body);
}

// Two initialise jobs may lower one contact between soft bodies at once: the smaller wins.
void lowerLimit(KtPhysicsContactConstraint* c, float value) {
  // The field is a plain float, so the atomic view is what lets two jobs write it together. Say it
  // holds 0.8 while one job brings 0.5 and the other 0.3. If 0.3 lands first, the failed exchange
  // reloads current as 0.3, the test 0.5 < 0.3 fails and the loop ends. Relaxed order is enough
  // because no other data is published through this value.
  std::atomic_ref<float> limit(c->softLimit);
  float current = limit.load(std::memory_order_relaxed);
  while (value < current && !limit.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
  }
}
} // namespace

class KtPhysicsSoftBodyInitialiseJob : public KtWorkerJob {
public:
  void execute(KtWorkerThreadTask*) override {
    KtPhysicsSoftBodyPass::runContactHooks(body, contacts, pairCount, worldCount, dt, kJobHookCalls);
    // The signal comes last, since the waiting thread reads the limits as soon as every signal is
    // in.
    signal.set();
  }
  const char* getName() const { return "PhysicsSoftBodyInitilaise"; }

  KtPhysicsSimBody* body = nullptr;
  KtPhysicsContactConstraint* const* contacts = nullptr;
  uint32_t pairCount = 0;
  uint32_t worldCount = 0;
  float dt = 0.0f;
  KtSignal signal{false, false};
};

// One soft body's share of a batch pass. Each job has its own contact and value arrays, so hooks
// running side by side write no common memory. The results reach the contacts later, in merge, on
// the calling thread.
class KtPhysicsSoftBodyJob : public KtWorkerJob {
public:
  void execute(KtWorkerThreadTask*) override {
    run();
    signal.set();
  }
  void run() {
    // Cleared first, so a contact the hook leaves alone contributes zero and not a value from an
    // earlier pass.
    for (uint32_t i = 0; i < count; ++i) values[i] = 0.0f;
    // Only a return of exactly 1 marks the values as usable. After any other result the batch pass
    // skips the merge for this body.
    wrote = body->softBatchHook(body, contacts, count, dt, 0, values, body->softBodyUser) == 1 ? 1 : 0;
  }
  const char* getName() const { return "PhysicsSoftBodyJob"; }

  KtPhysicsSimBody* body = nullptr;
  KtPhysicsContactConstraint* contacts[kPhysicsSoftBatchContacts] = {};
  float values[kPhysicsSoftBatchContacts] = {};
  uint32_t count = 0;
  float dt = 0.0f;
  int32_t wrote = 0;
  KtSignal signal{false, true};  // manual reset, set while idle
};

// The jobs are made once and reused by every batch pass. Without workers no jobs are made, and
// batch then runs the hooks inline because m_jobs is null.
KtPhysicsSoftBodyPass::KtPhysicsSoftBodyPass(KtIAllocPool* heap, KtWorkerSet* workers)
    : m_heap(heap), m_workers(workers) {
  if (workers == nullptr) return;
  void* memory = heap->allocateAligned(kPhysicsMaxSoftBodies * sizeof(KtPhysicsSoftBodyJob), 16);
  if (memory == nullptr) {
    m_ready = false;
    (void)KT_FAIL(KtErr::kNoMemory, "no room for the soft-body jobs");  // isReady answers it
    return;
  }
  m_jobs = static_cast<KtPhysicsSoftBodyJob*>(memory);
  for (uint32_t i = 0; i < kPhysicsMaxSoftBodies; ++i) {
    new (&m_jobs[i]) KtPhysicsSoftBodyJob();
    // Counted right after construction, so the destructor destroys exactly the jobs that exist,
    // even when the loop breaks early.
    ++m_jobCount;
    if (addWait(&m_jobs[i].signal) != KtErr::kOk) break;  // the list holds all 32 with room to spare
  }
}

KtPhysicsSoftBodyPass::~KtPhysicsSoftBodyPass() {
  for (uint32_t i = 0; i < m_jobCount; ++i) {
    // A worker may still hold the job, so wait before taking it apart. The signal must leave the
    // wait list before its destructor runs, or the list would point at a dead object.
    m_jobs[i].awaitIdle();
    removeWait(&m_jobs[i].signal);
    m_jobs[i].~KtPhysicsSoftBodyJob();
  }
  if (m_jobs != nullptr) (void)m_heap->deallocate(m_jobs);  // came from this heap
}

KtErrorCode KtPhysicsSoftBodyPass::addWait(KtWaitable* signal) {
  KT_FAIL_IF(m_waitCount >= 64, KtErr::kOutOfDomain, "soft-body wait list is full");
  m_waitList[m_waitCount++] = signal;
  return KtErr::kOk;
}

void KtPhysicsSoftBodyPass::removeWait(KtWaitable* signal) {
  uint32_t at = 0;
  while (at < m_waitCount && m_waitList[at] != signal) ++at;
  if (at == m_waitCount) {
    KtError::setLast(KtErr::kNotFound);
    return;
  }
  // Closes the gap by shifting, which keeps the remaining signals in their order.
  for (uint32_t k = at + 1; k < m_waitCount; ++k) m_waitList[k - 1] = m_waitList[k];
  --m_waitCount;
}

// The array lists the pair contacts first and the world contacts after them, and the other methods
// tell the two apart by index alone. Only the pointer is kept, so the array must outlive the
// passes. The soft count drops to zero here, so initialise and batch do nothing until
// gatherSoftBodies has run.
void KtPhysicsSoftBodyPass::setContacts(KtPhysicsContactConstraint* const* contacts, uint32_t pairCount,
                                        uint32_t worldCount) {
  m_contacts = contacts;
  m_pairCount = pairCount;
  m_worldCount = worldCount;
  m_softCount = 0;
}

uint32_t KtPhysicsSoftBodyPass::gatherSoftBodies() {
  m_softCount = 0;
  bool dropped = false;
  auto add = [&](KtPhysicsSimBody* b) {
    if (!isSoft(b)) return;
    // Bodies are kept once each, in the order they first appear, and that order later decides who
    // goes first in a batch.
    for (uint32_t i = 0; i < m_softCount; ++i)
      if (m_soft[i] == b) return;
    if (m_softCount == kPhysicsMaxSoftBodies) {
      dropped = true;
      return;
    }
    m_soft[m_softCount++] = b;
  };
  const uint32_t total = m_pairCount + m_worldCount;
  for (uint32_t k = 0; k < total; ++k) {
    add(KtPhysicsSimBody::fromHandle(m_contacts[k]->bodyA));
    if (k < m_pairCount) add(KtPhysicsSimBody::fromHandle(m_contacts[k]->bodyB));
  }
  if (dropped)
    KtLog::outputArgs("ENGINE", "island solver: more than %u soft bodies in an island, the rest run no hooks\n",
                      kPhysicsMaxSoftBodies);
  return m_softCount;
}

// The limit counts hook calls, not contacts looked at, so contacts of other bodies cost nothing
// against it. A contact between two soft bodies is visited once for each of them.
void KtPhysicsSoftBodyPass::runContactHooks(KtPhysicsSimBody* body, KtPhysicsContactConstraint* const* contacts,
                                            uint32_t pairCount, uint32_t worldCount, float dt, uint32_t limit) {
  uint32_t calls = 0;
  const uint32_t total = pairCount + worldCount;
  for (uint32_t k = 0; k < total && calls < limit; ++k) {
    KtPhysicsContactConstraint* c = contacts[k];
    if (!belongsTo(c, body, k >= pairCount)) continue;
    ++calls;
    const float value = body->softContactHook(body, c, dt, body->softBodyUser);
    // FLT_MAX is the hook's way of asking for no limit, so the contact keeps what it has.
    if (value != FLT_MAX) lowerLimit(c, value);
  }
}

void KtPhysicsSoftBodyPass::initialise(float dt) {
  if (m_softCount == 0) return;
  if (m_workers == nullptr) {
    for (uint32_t i = 0; i < m_softCount; ++i)
      runContactHooks(m_soft[i], m_contacts, m_pairCount, m_worldCount, dt, kInlineHookCalls);
    return;
  }
  // One job per soft body on this stack; all of them are waited for before it unwinds.
  KtPhysicsSoftBodyInitialiseJob jobs[kPhysicsMaxSoftBodies];
  KtWaitable* signals[kPhysicsMaxSoftBodies];
  for (uint32_t i = 0; i < m_softCount; ++i) {
    KtPhysicsSoftBodyInitialiseJob& job = jobs[i];
    job.body = m_soft[i];
    job.contacts = m_contacts;
    job.pairCount = m_pairCount;
    job.worldCount = m_worldCount;
    job.dt = dt;
    signals[i] = &job.signal;
    // Running the job here sets its signal as well, so the wait below can count on every entry.
    if (m_workers->submitJob(&job) != KtErr::kOk) job.execute(nullptr);  // a full queue: run it here
  }
  (void)KtWaitable::waitMultiple(signals, static_cast<int>(m_softCount), KtWaitable::kForever, true, nullptr);
  // The signal is raised from inside execute, when the worker has not yet returned from the job.
  // This second wait keeps the array alive until the workers have let go of it.
  for (uint32_t i = 0; i < m_softCount; ++i) jobs[i].awaitIdle();
}

// Collects up to kPhysicsSoftBatchContacts contacts of the body, so out must have that much room.
// Contacts beyond it are left out of this pass, and the flag on either geometry is enough to
// exclude a contact.
uint32_t KtPhysicsSoftBodyPass::gatherBatch(KtPhysicsSimBody* body, KtPhysicsContactConstraint** out) const {
  namespace Flags = KtCollisionGeometryFlags;
  uint32_t n = 0;
  const uint32_t total = m_pairCount + m_worldCount;
  for (uint32_t k = 0; k < total && n < kPhysicsSoftBatchContacts; ++k) {
    KtPhysicsContactConstraint* c = m_contacts[k];
    if (!belongsTo(c, body, k >= m_pairCount)) continue;
    if ((c->geometryA != nullptr && c->geometryA->hasFlag(Flags::exemptRoleB)) ||
        (c->geometryB != nullptr && c->geometryB->hasFlag(Flags::exemptRoleB)))
      continue;
    out[n++] = c;
  }
  return n;
}

void KtPhysicsSoftBodyPass::merge(KtPhysicsSimBody* body, KtPhysicsContactConstraint* const* contacts, uint32_t count,
                                  const float* values) {
  for (uint32_t i = 0; i < count; ++i) {
    KtPhysicsContactConstraint* c = contacts[i];
    // There is no index here to tell pair from world contacts, so the contact itself decides: no
    // second body, or a static one, counts as world.
    const bool world = c->bodyB == nullptr || c->bStatic != 0;
    if (!isSoft(otherBody(c, body, world))) {
      c->adjustment += values[i];
      continue;
    }
    // Between two soft bodies the first value is parked and applied only when the other body's
    // value arrives. With an adjustment of 1.0 and values of -0.8 and -0.5 the sum is -0.3, which
    // is raised to 0. A value whose partner does not arrive in this pass is never applied.
    uint32_t at = 0;
    while (at < m_pairEntries && m_pairContact[at] != c) ++at;
    if (at < m_pairEntries) {
      c->adjustment = std::fmax(0.0f, c->adjustment + m_pairValue[at] + values[i]);
      // The last entry fills the hole, as the order within the table does not matter.
      m_pairContact[at] = m_pairContact[m_pairEntries - 1];
      m_pairValue[at] = m_pairValue[m_pairEntries - 1];
      --m_pairEntries;
    } else if (m_pairEntries < kPhysicsSoftPairEntries) {
      m_pairContact[m_pairEntries] = c;
      m_pairValue[m_pairEntries++] = values[i];
    }  // a full table drops the value
  }
}

void KtPhysicsSoftBodyPass::batch(float dt) {
  if (m_softCount == 0) return;
  // The exchange returns the old value, so the first pass runs forwards and the next one
  // backwards: A, B, C and then C, B, A.
  const bool reversed = g_batchReversed.fetch_xor(1u) != 0;
  KtPhysicsSimBody* order[kPhysicsMaxSoftBodies];
  for (uint32_t i = 0; i < m_softCount; ++i) order[i] = m_soft[reversed ? m_softCount - 1 - i : i];
  m_pairEntries = 0;
  if (m_jobs == nullptr) {
    KtPhysicsContactConstraint* contacts[kPhysicsSoftBatchContacts];
    float values[kPhysicsSoftBatchContacts];
    for (uint32_t i = 0; i < m_softCount; ++i) {
      KtPhysicsSimBody* b = order[i];
      if (b->softBatchHook == nullptr) continue;
      const uint32_t n = gatherBatch(b, contacts);
      for (uint32_t k = 0; k < n; ++k) values[k] = 0.0f;
      if (b->softBatchHook(b, contacts, n, dt, 0, values, b->softBodyUser) == 1) merge(b, contacts, n, values);
    }
    return;
  }
  // All soft bodies of an island fit one group of jobs; the merge keeps the body order.
  KtWaitable* signals[kPhysicsMaxSoftBodies];
  uint32_t used = 0;
  // Bodies without a batch hook take no job, which is why used runs separately from i.
  for (uint32_t i = 0; i < m_softCount && used < m_jobCount; ++i) {
    KtPhysicsSimBody* b = order[i];
    if (b->softBatchHook == nullptr) continue;
    KtPhysicsSoftBodyJob& job = m_jobs[used];
    // The job may still be held by a worker from the previous pass, so its fields and its signal
    // are only touched after this wait.
    job.awaitIdle();
    job.body = b;
    job.count = gatherBatch(b, job.contacts);
    job.dt = dt;
    job.wrote = 0;
    (void)job.signal.reset();  // a valid signal cannot fail to reset
    signals[used++] = &job.signal;
    if (m_workers->submitJob(&job) != KtErr::kOk) job.execute(nullptr);  // a full queue: run it here
  }
  if (used == 0) return;
  (void)KtWaitable::waitMultiple(signals, static_cast<int>(used), KtWaitable::kForever, true, nullptr);
  // Merging starts once all hooks are done and runs on this thread alone, so the pair table and
  // the adjustments need no lock.
  for (uint32_t i = 0; i < used; ++i)
    if (m_jobs[i].wrote != 0) merge(m_jobs[i].body, m_jobs[i].contacts, m_jobs[i].count, m_jobs[i].values);
}
