// The step pipeline of a simulation: per-worker integrate lists and island solvers with their
// jobs, the six phases, island building with its unions, scheduling and the post-solve pass.
#include "physics/solver/kt_physics_simulation.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "base/sync/kt_signal.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/solver/kt_physics_island_solver.h"
#include "physics/solver/kt_physics_joint_base.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <algorithm>
#include <new>

// One job integrates one list. run is separate from execute so that the stepping thread can call
// it directly and still set the signal. The wait table holds the signal's address, so a job must
// stay where it was built.
class KtPhysicsIntegratorJob : public KtWorkerJob {
public:
  void execute(KtWorkerThreadTask*) override { run(); }
  void run();
  const char* getName() const { return "PhysicsIntegratorJob"; }

  float dt = 0.0f;
  KtSignal signal{true, false};
  KtPhysicsIntegrateList* work = nullptr;
};

// Same shape as the integrator job, with one solver and its chain of islands per job.
class KtPhysicsSolveJob : public KtWorkerJob {
public:
  void execute(KtWorkerThreadTask*) override { run(); }
  void run();
  const char* getName() const { return "PhysicsSolveJob"; }

  float dt = 0.0f;
  KtSignal signal{true, false};
  KtPhysicsIslandSolver* work = nullptr;
};

namespace {
using namespace KtPhysicsMath;

// Runs on a worker or on the stepping thread. It reads the nominee, which is why advancePhase
// moves that on only after the jobs are waited for.
void integrateList(KtPhysicsIntegrateList& list, float dt, bool storeBounds) {
  KtPhysicsSimulation* sim = list.simulation;
  for (KtPhysicsSimBody* b = list.first; b != nullptr; b = b->nextToIntegrate) {
    KtPhysicsSimBody::integrate(b, dt, sim->nominee, 1);
    if (!storeBounds) continue;
    // The serial broadphase takes these instead of computing them.
    KtVector4 motion = sub(b->referenceFrame.col[3], b->previousReferenceFrame.col[3]);
    // The motion is a displacement over this step, so its w must be 0 and not a leftover of the
    // two positions.
    motion.w = 0.0f;
    for (KtCollisionGeometry* g = b->firstGeometry; g != nullptr; g = g->nextInOwner) {
      if (g->transformRef == nullptr) continue;
      KtCollisionBounds bounds;
      KtCollisionGeometry::computeBounds(g, *g->transformRef, &motion, bounds);
      g->boundsMin = bounds.min;
      g->boundsMax = bounds.max;
      // Set after both bounds are written. A geometry without transformRef is passed over and does
      // not get the flag here.
      g->setFlag(KtCollisionGeometryFlags::boundsReady, true);
    }
  }
}

// The result is kept on the island for finishSolve, which sleeps it on 1 and parks it on 2. In
// both cases the constraint forces are cleared, so none is carried over.
void solveAll(KtPhysicsIslandSolver* solver, float dt) {
  for (KtPhysicsIsland* island = solver->islands; island != nullptr; island = island->nextInSolver) {
    island->result = solver->solveIsland(island, dt);
    if (island->result == 0) continue;
    for (KtPhysicsConstraintRecord* c = island->firstConstraint; c != nullptr; c = c->islandNext) c->clearForce();
  }
}


// A body woken from no list has a one-body island outside the island list: enter it, so a
// later merge unlinks it from a list it really is in.
void ensureListed(KtPhysicsIsland* island, KtPhysicsSimulation* sim) {
  // An island with a predecessor is listed, and the only listed one without a predecessor is the
  // head, so these two tests are enough. Linking it twice would break the list.
  if (island->previousIsland != nullptr || sim->islands == island) return;
  island->nextIsland = sim->islands;
  if (sim->islands != nullptr) sim->islands->previousIsland = island;
  sim->islands = island;
}

// Waits for the job first, since the callers destroy it right afterwards and a worker might still
// be using it.
template <typename Job> void removeSignal(KtWaitable** table, uint32_t& count, Job& job) {
  job.awaitIdle();
  uint32_t at = 0;
  while (at < count && table[at] != &job.signal) ++at;
  if (at == count) {
    KtError::setLast(KtErr::kNotFound);
    return;
  }
  // Closes the gap, as waitTable passes the first count entries: A, B, C without B becomes A, C.
  for (uint32_t k = at + 1; k < count; ++k) table[k - 1] = table[k];
  --count;
}

void waitTable(KtWaitable** table, uint32_t count) {
  if (count == 0) return;
  // Every job listed sets its signal when it ends, or the dispatcher did for an empty one.
  (void)KtWaitable::waitMultiple(table, static_cast<int>(count), 0xffffffffu, true, nullptr);
}
} // namespace

void KtPhysicsIntegratorJob::run() {
  integrateList(*work, dt, true);
  // Comes last: once it is set, the waiting thread goes on to use the bodies and lists of this
  // job.
  signal.set();
}

void KtPhysicsSolveJob::run() {
  solveAll(work, dt);
  signal.set();
}

// Jobs go before the solvers and their signals leave the wait tables before the memory does.
// Pointers and counts are reset, so a second call finds nothing to release.
void KtPhysicsSimulation::releaseWorkers() {
  KtIAllocPool* heap = allocator;
  for (uint32_t i = 0; i < integrateJobCount; ++i) {
    removeSignal(integrateWaitTable, integrateWaitCount, integrateJobs[i]);
    integrateJobs[i].~KtPhysicsIntegratorJob();
  }
  if (integrateJobs != nullptr) (void)heap->deallocate(integrateJobs);    // came from this heap
  if (integrateLists != nullptr) (void)heap->deallocate(integrateLists);  // came from this heap
  integrateJobs = nullptr;
  integrateJobCount = 0;
  integrateLists = nullptr;
  integrateListCount = 0;
  for (uint32_t i = 0; i < solveJobCount; ++i) {
    removeSignal(solveWaitTable, solveWaitCount, solveJobs[i]);
    solveJobs[i].~KtPhysicsSolveJob();
  }
  if (solveJobs != nullptr) (void)heap->deallocate(solveJobs);  // came from this heap
  solveJobs = nullptr;
  solveJobCount = 0;
  for (uint32_t i = 0; i < solverCount; ++i) {
    solvers[i]->~KtPhysicsIslandSolver();
    (void)heap->deallocate(solvers[i]);  // came from this heap
  }
  if (solvers != nullptr) (void)heap->deallocate(solvers);  // came from this heap
  solvers = nullptr;
  solverCount = 0;
}

void KtPhysicsSimulation::rebuildWorkers() {
  KtIAllocPool* heap = allocator;
  const uint32_t integrateWorkers = integrateSet != nullptr ? integrateSet->getWorkerCount() : 0;
  // With a worker set this rebuilds the first time and whenever the worker count has changed;
  // without one it builds a single list once. The raw count is compared, not the capped one, so a
  // set above the cap is not rebuilt each step.
  if ((integrateSet != nullptr && (workersBuilt == 0 || integrateWorkers != seenIntegrateWorkers)) ||
      (integrateSet == nullptr && integrateLists == nullptr)) {
    for (uint32_t i = 0; i < integrateJobCount; ++i) {
      removeSignal(integrateWaitTable, integrateWaitCount, integrateJobs[i]);
      integrateJobs[i].~KtPhysicsIntegratorJob();
    }
    if (integrateJobs != nullptr) (void)heap->deallocate(integrateJobs);  // came from this heap
    if (integrateLists != nullptr) (void)heap->deallocate(integrateLists);  // came from this heap
    integrateJobs = nullptr;
    integrateJobCount = 0;
    integrateLists = nullptr;
    seenIntegrateWorkers = integrateWorkers;
    // A phase waits for at most 32 jobs: more lists would be left unwaited.
    const uint32_t n = std::min(std::max(integrateWorkers, 1u), kPhysicsMaxSimulationJobs);
    multiIntegrate = integrateWorkers > 0 ? 1 : 0;
    integrateLists = static_cast<KtPhysicsIntegrateList*>(heap->allocateAligned(n * sizeof(KtPhysicsIntegrateList), 16));
    // The count follows the allocation, so the loops over the lists do nothing when it failed.
    integrateListCount = integrateLists != nullptr ? n : 0;
    for (uint32_t i = 0; i < integrateListCount; ++i) integrateLists[i] = {nullptr, this};
    if (integrateSet != nullptr && integrateLists != nullptr) {
      integrateJobs = static_cast<KtPhysicsIntegratorJob*>(heap->allocateAligned(n * sizeof(KtPhysicsIntegratorJob), 16));
      for (uint32_t i = 0; integrateJobs != nullptr && i < n; ++i) {
        KtPhysicsIntegratorJob* job = new (&integrateJobs[i]) KtPhysicsIntegratorJob();
        job->work = &integrateLists[i];
        integrateWaitTable[integrateWaitCount++] = &job->signal;
        ++integrateJobCount;
      }
    }
  }
  const uint32_t solveWorkers = solveSet != nullptr ? solveSet->getWorkerCount() : 0;
  // The same rule as for integration, kept apart because the two sets can change size
  // independently.
  if ((solveSet != nullptr && (workersBuilt == 0 || solveWorkers != seenSolveWorkers)) ||
      (solveSet == nullptr && solvers == nullptr)) {
    for (uint32_t i = 0; i < solveJobCount; ++i) {
      removeSignal(solveWaitTable, solveWaitCount, solveJobs[i]);
      solveJobs[i].~KtPhysicsSolveJob();
    }
    if (solveJobs != nullptr) (void)heap->deallocate(solveJobs);  // came from this heap
    solveJobs = nullptr;
    solveJobCount = 0;
    for (uint32_t i = 0; i < solverCount; ++i) {
      solvers[i]->~KtPhysicsIslandSolver();
      (void)heap->deallocate(solvers[i]);  // came from this heap
    }
    if (solvers != nullptr) (void)heap->deallocate(solvers);  // came from this heap
    solvers = nullptr;
    solverCount = 0;
    seenSolveWorkers = solveWorkers;
    const uint32_t n = std::min(std::max(solveWorkers, 1u), kPhysicsMaxSimulationJobs);
    multiSolve = solveWorkers > 0 ? 1 : 0;
    solvers = static_cast<KtPhysicsIslandSolver**>(heap->allocateAligned(n * sizeof(void*), 16));
    KtPhysicsSolverSettings settings = KtPhysicsSolverSettings::fromWords(solverSettings);
    settings.softBodySet = softBodySet;
    // solverCount grows only after a solver is built. If memory runs out part way, the slots
    // beyond it are never read and the jobs below are sized to the solvers that exist.
    for (uint32_t i = 0; solvers != nullptr && i < n; ++i) {
      void* memory = heap->allocateAligned(sizeof(KtPhysicsIslandSolver), 16);
      if (memory == nullptr) break;
      solvers[i] = new (memory) KtPhysicsIslandSolver(settings, this);
      ++solverCount;
    }
    if (solveSet != nullptr && solverCount > 0) {
      solveJobs = static_cast<KtPhysicsSolveJob*>(heap->allocateAligned(solverCount * sizeof(KtPhysicsSolveJob), 16));
      for (uint32_t i = 0; solveJobs != nullptr && i < solverCount; ++i) {
        KtPhysicsSolveJob* job = new (&solveJobs[i]) KtPhysicsSolveJob();
        job->work = solvers[i];
        solveWaitTable[solveWaitCount++] = &job->signal;
        ++solveJobCount;
      }
    }
    // Newly built solvers do not know the observers yet, so the ones held by the simulation are
    // handed over again.
    for (uint32_t i = 0; i < solverCount; ++i) solvers[i]->setObservers(observerCount, observerScales, observerPositions);
  }
  workersBuilt = 1;
}

// A step in progress is not restarted: the call answers its phase and changes nothing. Otherwise
// it ends in phase 1 with integration under way or already done.
uint32_t KtPhysicsSimulation::beginStep(float stepDt) {
  if (phase != 0) return phase;
  dt = stepDt;
  contactsProcessed = 0;
  bodiesProcessed = 0;
  largestIsland = 0;
  overflowIslands = 0;
  collision->clearPairCounter();
  // Done while no step is running, so a changed worker count cannot pull lists or jobs from under
  // a phase.
  rebuildWorkers();
  // Integration dispatch: bodies dealt round-robin, each pushed at the head of its list.
  for (uint32_t i = 0; i < integrateListCount; ++i) integrateLists[i].first = nullptr;
  const bool spread = multiIntegrate != 0 && integrateListCount >= 2;
  uint32_t k = 0;
  for (KtPhysicsSimBody* b = simulationHeads[currentList]; b != nullptr && integrateListCount > 0; b = b->nextInList) {
    KtPhysicsIntegrateList& list = integrateLists[spread ? k % integrateListCount : 0];
    // A link of its own, so the body stays on the simulation list meanwhile. Five bodies A to E
    // over two lists give E, C, A and D, B.
    b->nextToIntegrate = list.first;
    list.first = b;
    ++k;
  }
  // A small scene steps faster without hand-offs: its jobs run here, each on its own list as a
  // worker would run it, so every result is the same.
  inlineJobs = k < kInlineBodies ? 1 : 0;
  if (multiIntegrate != 0 && integrateJobCount > 0) {
    for (uint32_t i = 0; i < integrateJobCount; ++i) {
      KtPhysicsIntegratorJob& job = integrateJobs[i];
      if (job.work->first == nullptr) {
        // The wait in phase 1 is for all signals in the table, so an idle job has to be signalled
        // too or the step would hang.
        job.signal.set();
        continue;
      }
      // The last step's worker may not have let go yet; its late clear of busy would
      // otherwise land on this submission.
      job.awaitIdle();
      // dt and the reset come before the submission. Resetting afterwards could wipe out the
      // signal of a worker that had already finished.
      job.dt = dt;
      (void)job.signal.reset();  // a valid signal cannot fail to reset
      // The inline test comes first, so a small scene never touches the queue. run sets the signal
      // itself, so the later wait is the same in every case.
      if (inlineJobs != 0 || integrateSet->submitJob(&job) != KtErr::kOk) job.run();  // or a full queue: run it here
    }
  } else if (integrateListCount > 0) {
    integrateList(integrateLists[0], dt, false);
  }
  phase = 1;
  return 1;
}

// Carries a whole step through on this call. If one is already open, its phase is returned and
// nothing runs.
uint32_t KtPhysicsSimulation::runStep(float stepDt) {
  if (phase != 0) return phase;
  (void)beginStep(stepDt);  // idle here, so the step begins
  finishStep();
  return 0;
}

void KtPhysicsSimulation::finishStep() {
  while (phase != 0) advancePhase();
}

// Runs one phase per call and moves on to the next, from 1 to 6 and back to 0, so a caller can
// spread a step out. At phase 0 it does nothing.
void KtPhysicsSimulation::advancePhase() {
  switch (phase) {
  case 1: {
    if (multiIntegrate != 0) waitTable(integrateWaitTable, integrateWaitCount);
    // Goes one body further each step and wraps at the end: A, B, C, then A again.
    nominee = (nominee == nullptr || nominee->nextInAll == nullptr) ? allBodies : nominee->nextInAll;
    if (markCursorGeometry != nullptr) markCursorGeometry->setFlag(KtCollisionGeometryFlags::solverMark, false);
    // Walks the geometries of one body, then the next body that has any. With A (g1, g2), B (none)
    // and C (g3) the steps mark g1, g2, g3, then nothing for one step, then g1 again.
    if (markCursorGeometry != nullptr && markCursorGeometry->nextInOwner != nullptr) {
      markCursorGeometry = markCursorGeometry->nextInOwner;
    } else {
      markCursorBody = markCursorBody == nullptr ? allBodies : markCursorBody->nextInAll;
      while (markCursorBody != nullptr && markCursorBody->firstGeometry == nullptr)
        markCursorBody = markCursorBody->nextInAll;
      markCursorGeometry = markCursorBody != nullptr ? markCursorBody->firstGeometry : nullptr;
    }
    if (markCursorGeometry != nullptr) markCursorGeometry->setFlag(KtCollisionGeometryFlags::solverMark, true);
    phase = 2;
    return;
  }
  case 2:
    collision->updateBroadphase();
    phase = 3;
    return;
  case 3:
    collision->collectContacts();
    phase = 4;
    return;
  case 4:
    // The islands are only collected here; they are woken in phase 5, once the collision jobs have
    // ended.
    wakeIslandCount = collision->wakeAndCollect(wakeIslands, kPhysicsMaxWakeIslands);
    phase = 5;
    return;
  case 5: {
    collision->waitForJobs();
    collision->applyMaterialRules();
    // Has to come before buildIslands, so that bodies woken now are already on the current list
    // when the islands are formed.
    for (uint32_t i = 0; i < wakeIslandCount; ++i) KtPhysicsIsland::wake(wakeIslands[i], static_cast<int32_t>(currentList));
    wakeIslandCount = 0;
    buildIslands();
    if (multiSolve == 0 || solveJobCount == 0) {
      // Without solve jobs only the first solver runs, on the calling thread.
      if (solverCount > 0) solveAll(solvers[0], dt);
    } else {
      for (uint32_t i = 0; i < solveJobCount; ++i) {
        KtPhysicsSolveJob& job = solveJobs[i];
        if (job.work->islands == nullptr) {
          // As in beginStep, a solver without islands must still signal, because finishSolve waits
          // for every entry.
          job.signal.set();
          continue;
        }
        job.awaitIdle();  // as for the integrator jobs
        job.dt = dt;
        (void)job.signal.reset();  // a valid signal cannot fail to reset
        if (inlineJobs != 0 || solveSet->submitJob(&job) != KtErr::kOk) job.run();  // or a full queue: run it here
      }
    }
    phase = 6;
    return;
  }
  case 6:
    finishSolve();
    phase = 0;
    return;
  default:
    return;
  }
}

void KtPhysicsSimulation::finishSolve() {
  if (multiSolve != 0 && solveJobCount > 0) waitTable(solveWaitTable, solveWaitCount);
  // Sync flagged bodies, then sleep or park the islands that asked for it.
  for (KtPhysicsIsland* island = islands; island != nullptr;) {
    // Taken before the island is parked or removed, as either may unlink it.
    KtPhysicsIsland* next = island->nextIsland;
    for (KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland)
      if (b->hasState(KtPhysicsBodyStateFlags::syncAfterSolve)) {
        KtPhysicsSimBody::syncTransforms(b, 1);
        b->stateFlags &= static_cast<uint16_t>(~KtPhysicsBodyStateFlags::syncAfterSolve);
      }
    if (island->result == 2)
      KtPhysicsIsland::park(island);
    else if (island->result == 1)
      KtPhysicsIsland::removeFromSimulation(island);
    island = next;
  }
}

void KtPhysicsSimulation::visitSimulatedBodies(const KtMatrix4*) const {
  for (const KtPhysicsSimBody* b = simulationHeads[currentList]; b != nullptr; b = b->nextInList) {
  }
}

// Brings the constraint's bodies onto the target list and into one island, then adds the
// constraint to it. A constraint without body A is ignored.
void KtPhysicsSimulation::uniteConstraint(KtPhysicsConstraintRecord* c, uint32_t target) {
  auto* a = static_cast<KtPhysicsSimBody*>(c->bodyA);
  // A static partner counts as no body, so it never joins islands: two crates on the same static
  // floor stay in separate ones.
  auto* b = c->bStatic == 0 ? static_cast<KtPhysicsSimBody*>(c->bodyB) : nullptr;
  const int32_t t = static_cast<int32_t>(target);
  if (a == nullptr) return;
  if (b != nullptr && a->listIndex == t && b->listIndex == t) {
    KtPhysicsIsland* ia = KtPhysicsIsland::find(a);
    KtPhysicsIsland* ib = KtPhysicsIsland::find(b);
    if (ia != ib) KtPhysicsIsland::merge(ia, ib, this);
    // Looked up again because the merge may have changed which island stands for a.
    KtPhysicsIsland::addConstraint(KtPhysicsIsland::find(a), c);
    return;
  }
  if (b == nullptr && a->listIndex == t) {
    KtPhysicsIsland::addConstraint(KtPhysicsIsland::find(a), c);
    return;
  }
  // At least one body is off the target list here. The moves come first, so the validity flags
  // below are read in the bodies' new state.
  KtPhysicsSimBody::moveToList(a, t);
  if (b != nullptr) KtPhysicsSimBody::moveToList(b, t);
  KtPhysicsIsland* r = a->island.valid != 0 ? KtPhysicsIsland::find(a) : nullptr;
  KtPhysicsIsland* s = (b != nullptr && b->island.valid != 0) ? KtPhysicsIsland::find(b) : nullptr;
  if (r != nullptr) ensureListed(r, this);
  if (s != nullptr) ensureListed(s, this);
  // With no valid island on either side, a's own record starts a new listed one. With one valid
  // side the other body joins it, and two different islands are merged; if both are the same,
  // nothing needs joining.
  if (r == nullptr && s == nullptr) {
    KtPhysicsIsland::initInList(&a->island, a, this);
    if (b != nullptr) KtPhysicsIsland::addBody(&a->island, b);
  } else if (r != s) {
    if (r == nullptr)
      KtPhysicsIsland::addBody(s, a);
    else if (s != nullptr)
      KtPhysicsIsland::merge(r, s, this);
    else if (b != nullptr)
      KtPhysicsIsland::addBody(r, b);
  }
  KtPhysicsIsland::addConstraint(KtPhysicsIsland::find(a), c);
}
