// The module system's life: creation on the owning threads, resolution, initialisation,
// per-tick calls, context changes and shutdown in reverse order.
#include "base/module/kt_module_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module.h"
#include "base/module/kt_module_thread.h"
#include "base/module/kt_module_update_list.h"
#include "base/thread/kt_thread.h"
#include "base/thread/kt_thread_argument.h"
#include "kt_module_system_thread_plan.h"

#include <new>

namespace {

// Logs the failure, with an empty text for a null detail, and records the code for the error
// scopes around it.
KtErrorCode failModule(KtErrorCode code, const char* what, const char* detail) {
  KtLog::warning("ENGINE", "KtModuleSystem: %s '%s'\n", what, detail ? detail : "");
  return KtError::setLast(code);
}

// A refused entry: logged and recorded, and the caller's error scope carries the code out, so
// reading goes on with the next entry.
void skipModule(KtErrorCode code, const char* what, const char* detail) { (void)failModule(code, what, detail); }

// What a call on the executor carries through the thread entry's 32-bit argument.
struct ExecutorCall {
  KtModuleSystem* system;
  KtErrorCode (*call)(KtModuleSystem*, void*);
  void* argument;
};

// Runs on the executor thread. Its return value becomes the exit code that runOnExecutor() hands
// back, and a slot without a packet answers kInvalid.
int32_t executorEntry(KtSignal*, int32_t slot) {
  auto* call = static_cast<ExecutorCall*>(KtThreadArgument::take(slot));
  return call ? call->call(call->system, call->argument) : KtErr::kInvalid;
}

// Visits the plans from last to first until the walk is back at the sentinel. The link to the
// previous node is read after fn returns, so fn may change a plan but must not remove it from the
// list.
template <class Fn>
void forEachReverse(KtPooledList<KtModuleSystem::ModulePlan>& plans, Fn fn) {
  for (KtListLink* at = plans.sentinel()->prev; at != plans.sentinel(); at = at->prev)
    fn(static_cast<KtPooledList<KtModuleSystem::ModulePlan>::Node*>(at)->element());
}

[[nodiscard]] KtErrorCode callPreInitialise(KtModuleSystem*, KtModuleSystem::ModulePlan& plan) { return plan.module->preInitialise(); }
[[nodiscard]] KtErrorCode callResolve(KtModuleSystem* system, KtModuleSystem::ModulePlan& plan) {
  return plan.module->resolveModules(system);
}
[[nodiscard]] KtErrorCode callInitialise(KtModuleSystem*, KtModuleSystem::ModulePlan& plan) { return plan.module->initialise(); }
[[nodiscard]] KtErrorCode callDeactivate(KtModuleSystem*, KtModuleSystem::ModulePlan& plan) { return plan.module->deactivate(); }
[[nodiscard]] KtErrorCode callShutdown(KtModuleSystem*, KtModuleSystem::ModulePlan& plan) { return plan.module->shutdown(); }

} // namespace

KtModuleSystem::KtModuleSystem(KtIAllocPool* pool)
    : m_pool(pool), m_contexts(pool), m_syncList(pool), m_threadLists(pool), m_manualThreads(pool),
      m_independentThreads(pool), m_listPlans{PlanList(pool), PlanList(pool), PlanList(pool)}, m_syncPlans(pool),
      m_threadPlans{KtVector<ThreadPlan*>(pool), KtVector<ThreadPlan*>(pool)}, m_plans(pool) {
  // Vectors start with no room to grow; these grow on demand without a bound.
  // capacity 0 allocates nothing: cannot fail
  (void)m_threadLists.setCapacity(0, KtVector<KtModuleUpdateList*>::kUnbounded);
  // capacity 0 allocates nothing: cannot fail
  (void)m_manualThreads.setCapacity(0, KtVector<KtModuleSystemManualThread*>::kUnbounded);
  // capacity 0 allocates nothing: cannot fail
  (void)m_independentThreads.setCapacity(0, KtVector<KtModuleSystemIndependentThread*>::kUnbounded);
  // capacity 0 allocates nothing: cannot fail
  for (PlanList& list : m_listPlans) (void)list.setCapacity(0, PlanList::kUnbounded);
  (void)m_syncPlans.setCapacity(0, PlanList::kUnbounded);  // capacity 0 allocates nothing: cannot fail
  // capacity 0 allocates nothing: cannot fail
  for (KtVector<ThreadPlan*>& plans : m_threadPlans) (void)plans.setCapacity(0, KtVector<ThreadPlan*>::kUnbounded);
}

KtModuleSystem::~KtModuleSystem() {
  (void)shutdown();  // tear-down goes on whatever a part answers
  // start() frees the thread plans once the threads are made; this call covers a system that was
  // never started.
  freeThreadPlans();
  // a block of this pool: only a foreign pointer is refused
  for (Context& context : m_contexts) (void)m_pool->deallocate(context.name);
  m_contexts.clear();
}

// Finds created modules only: a plan whose module is still null is passed over. createModules()
// relies on this to notice a name already in use.
KtModule* KtModuleSystem::findModule(const char* name) {
  if (name == nullptr) return nullptr;
  KtFixedString<64> key(name);
  for (ModulePlan& plan : m_plans)
    if (plan.module != nullptr && plan.name.equals(key.c_str())) return plan.module;
  return nullptr;
}

// Runs the call on the executor thread and waits for that thread to end, then returns the call's
// own code. m_executor must not be null; both callers test it first.
KtErrorCode KtModuleSystem::runOnExecutor(KtErrorCode (*call)(KtModuleSystem*, void*), void* argument) {
  // The packet can live on this stack because the function does not return before the executor has
  // finished with it.
  ExecutorCall packet{this, call, argument};
  int32_t slot = KtThreadArgument::put(&packet);
  if (slot < 0) return KtErr::kOsResourcesExhausted;
  // If the thread does not start, executorEntry() never takes the packet, so the slot is emptied
  // here.
  if (KtErrorCode code = m_executor->start(executorEntry, slot)) {
    (void)KtThreadArgument::take(slot);
    return code;
  }
  (void)m_executor->wait(KtWaitable::kForever);  // without a time-out the wait only ends signalled
  return m_executor->getExitCode();
}

// Keeps a module on the thread that made it: a plan whose creatorThread is the executor's goes
// there, and any other plan is called directly on the current thread.
KtErrorCode KtModuleSystem::callOnCreator(ModulePlan& plan, KtErrorCode (*call)(KtModuleSystem*, ModulePlan&)) {
  if (m_executor == nullptr || plan.creatorThread != m_executor->getNativeId()) return call(this, plan);
  // A lambda passed as a plain function pointer cannot capture, so the plan and the call travel
  // through the argument.
  struct Bound {
    ModulePlan* plan;
    KtErrorCode (*call)(KtModuleSystem*, ModulePlan&);
  } bound{&plan, call};
  return runOnExecutor(
      [](KtModuleSystem* system, void* argument) {
        auto* b = static_cast<Bound*>(argument);
        return b->call(system, *b->plan);
      },
      &bound);
}

// Creates the modules of one plan list on the current thread and enters them in the update list. A
// refused entry is recorded and skipped, so one bad module does not hold back the rest.
void KtModuleSystem::createModules(PlanList& plans, KtModuleUpdateList* list) {
  for (ModulePlan* plan : plans) {
    if (!plan->enabled) {
      plan->module = nullptr;
      continue;
    }
    // Nothing is reported here; start() later records an enabled plan that still has no module.
    if (plan->factory == nullptr) continue;
    if (findModule(plan->name.c_str()) != nullptr) {
      skipModule(KtErr::kInvalid, "module created twice:", plan->name.c_str());
      continue;
    }
    KtModule* module = plan->factory->create(m_pool);
    if (module == nullptr) {
      skipModule(KtErr::kNoMemory, "no memory for module", plan->name.c_str());
      continue;
    }
    // callOnCreator() compares this id with the executor's to choose the thread for every later
    // call.
    plan->creatorThread = KtThread::getCurrentNativeId();
    if (list->add(static_cast<int32_t>(plan->updateOrder), plan->name.c_str(), plan->contexts, plan->maxTimeStep,
                  plan->maxUpdateCount, module) != 0)
      skipModule(KtErr::kNoMemory, "no memory to list module", plan->name.c_str());
    // Set even when listing failed, so the module still gets its shutdown() call and is deleted
    // with the others.
    plan->module = module;
  }
}

KtErrorCode KtModuleSystem::createListsAndSyncList() {
  // Only empty places are filled. Lists made before a failure stay in m_lists, where
  // destroyLists() finds them.
  for (KtModuleUpdateList*& list : m_lists) {
    if (list == nullptr) list = ktPoolNew<KtModuleUpdateList>(m_pool, m_pool);
    if (list == nullptr) return failModule(KtErr::kNoMemory, "no memory for the update lists", "");
  }
  return 0;
}

// Builds one update list and one thread per plan, from m_threadPlans[1] for independent threads
// and [0] for manual ones. The threads are made but not started; start() does that once everything
// is in place.
void KtModuleSystem::createModuleThreads(bool independent) {
  for (ThreadPlan* plan : m_threadPlans[independent ? 1 : 0]) {
    KtModuleUpdateList* list = ktPoolNew<KtModuleUpdateList>(m_pool, m_pool);
    // m_threadLists owns the list and the thread only uses it, so the list has to be stored before
    // anything else refers to it.
    if (list == nullptr || m_threadLists.append(list) != 0) {
      ktPoolDelete(m_pool, list);
      skipModule(KtErr::kNoMemory, "no memory for module thread", plan->name.c_str());
      continue;
    }
    // These modules are created by the thread that called start(), not by the module thread, so
    // their life-cycle calls do not go to the executor.
    createModules(plan->updates, list);
    // Starting from kNoMemory makes a null thread count as a failure; only a successful append()
    // sets the code to 0.
    KtErrorCode code = KtErr::kNoMemory;
    if (independent) {
      auto* thread = ktPoolNew<KtModuleSystemIndependentThread>(m_pool, "KtModuleSystem Independent Thread", list,
                                                           plan->priority, plan->stackSize, plan->core, plan->heartbeat);
      if (thread != nullptr && (code = m_independentThreads.append(thread)) != 0) ktPoolDelete(m_pool, thread);
    } else {
      auto* thread = ktPoolNew<KtModuleSystemManualThread>(m_pool, "KtModuleSystem Manual Thread", list, plan->priority,
                                                      plan->stackSize, plan->core);
      if (thread != nullptr && (code = m_manualThreads.append(thread)) != 0) ktPoolDelete(m_pool, thread);
    }
    if (code != 0) skipModule(KtErr::kNoMemory, "no memory for module thread", plan->name.c_str());
  }
}

// Creates every module before any module thread starts, then calls preInitialise() on each. A
// failed module or thread is recorded and passed over; only missing update lists end the start
// early.
KtErrorCode KtModuleSystem::start(KtThread* executor) {
  KtErrorScope scope;
  m_state = kStarted;
  m_executor = executor;
  if (createListsAndSyncList() != 0) return scope.code;
  if (m_executor != nullptr) {
    // Update-thread modules are created on the executor, so their recorded creatorThread sends
    // later calls there too. Without an executor the calling thread creates them.
    KtErrorCode code = runOnExecutor(
        [](KtModuleSystem* system, void*) -> KtErrorCode {
          system->createModules(system->m_listPlans[kUpdateThread], system->m_lists[kUpdateThread]);
          return 0;
        },
        nullptr);
    if (code != 0) skipModule(code, "the update thread could not create its modules", "");
  } else {
    createModules(m_listPlans[kUpdateThread], m_lists[kUpdateThread]);
  }
  createModules(m_listPlans[kMainThread], m_lists[kMainThread]);
  createModules(m_listPlans[kSingleThreaded], m_lists[kSingleThreaded]);
  for (ModulePlan* plan : m_syncPlans) {
    if (!plan->enabled) continue;
    SyncEntry entry{static_cast<int32_t>(plan->syncOrder), plan->name, plan->contexts, plan->module};
    if (m_syncList.append(entry) != 0) skipModule(KtErr::kNoMemory, "no memory to synchronise", plan->name.c_str());
  }
  createModuleThreads(false);
  createModuleThreads(true);
  // capacity 0 allocates nothing: cannot fail
  for (PlanList& list : m_listPlans) (void)list.setCapacity(0, list.maxCapacity());
  // The threads have copied their settings and the modules are made, so these plans are spent. The
  // module plans in m_plans stay, because every later phase walks them.
  freeThreadPlans();
  // a thread that does not start is not waited on below
  for (KtModuleSystemManualThread* thread : m_manualThreads) (void)thread->start();
  // a thread that does not start is not waited on below
  for (KtModuleSystemIndependentThread* thread : m_independentThreads) (void)thread->start();
  // Waiting begins after all threads were started, so their start-ups can overlap instead of
  // running one after another.
  for (KtModuleSystemManualThread* thread : m_manualThreads)
    // start-up: a failed thread was reported when it failed
    if (thread->wasStarted()) (void)thread->waitStarted();
  for (KtModuleSystemIndependentThread* thread : m_independentThreads)
    // start-up: a failed thread was reported when it failed
    if (thread->wasStarted()) (void)thread->waitStarted();
  for (ModulePlan& plan : m_plans) {
    if (!plan.enabled) continue;
    if (plan.module == nullptr) skipModule(KtErr::kNotAllowed, "no list created module", plan.name.c_str());
    // the scope above gathers the first failure
    else (void)callOnCreator(plan, callPreInitialise);
  }
  return scope.code;
}

// Resolves in plan order and stops at the first module that returns an error. A module that
// returns 0 but records an error does not stop the loop, yet it is still named in m_failedModule
// and its code is returned.
KtErrorCode KtModuleSystem::resolveAllModules() {
  KtErrorCode reported = 0, result = 0;
  {
    KtErrorScope scope;
    m_state = kResolved;
    for (ModulePlan& plan : m_plans) {
      if (result != 0) break;
      // Comparing the scope before and after the call ties a newly recorded error to this module.
      const KtErrorCode before = scope.code;
      if (plan.module != nullptr) result = callOnCreator(plan, callResolve);
      if ((result != 0 || scope.code != before) && m_failedModule.isEmpty()) m_failedModule = plan.name.c_str();
    }
    // Read before the inner scope ends, so setLast() below can record the code again for the
    // caller's scope.
    reported = scope.code;
  }
  return reported != 0 ? KtError::setLast(reported) : result;
}

// Initialises in plan order and stops at the first failure, so later modules are not touched.
KtErrorCode KtModuleSystem::initialiseAllModules() {
  m_state = kInitialising;
  KtErrorCode result = 0;
  for (ModulePlan& plan : m_plans) {
    if (result != 0) break;
    if (!plan.enabled || plan.module == nullptr) continue;
    bool onExecutor = m_executor != nullptr && plan.creatorThread == m_executor->getNativeId();
    KtErrorCode code = callOnCreator(plan, callInitialise);
    if (code == 0) continue;
    // A module on the executor passes its own code on; elsewhere kMissingObject replaces it. A
    // main-thread module answering kNoMemory is thus returned as kMissingObject.
    result = onExecutor ? code : KtErr::kMissingObject;
    m_failedModule = plan.name.c_str();
    skipModule(result, "initialise failed for module", plan.name.c_str());
  }
  m_state = kRunning;
  return result;
}

// Calls every entry whose contexts meet the current set, even after one has failed, and returns
// the last failure. An entry without a module counts as kNotAllowed.
KtErrorCode KtModuleSystem::synchroniseModules() {
  KtMutexLock lock(m_syncLock);
  KtErrorCode result = 0;
  for (SyncEntry& entry : m_syncList) {
    if (!KtModuleContextSet::intersects(entry.contexts, m_syncCurrent)) continue;
    KtErrorCode code = entry.module ? entry.module->synchronise() : KtError::setLast(KtErr::kNotAllowed);
    if (code != 0) result = code;
  }
  return result;
}

// The update lists receive the set as pending, while synchroniseModules() works from
// m_syncCurrent.
KtErrorCode KtModuleSystem::setActiveContexts(const KtModuleContextSet& set) {
  m_active = set;
  for (KtModuleUpdateList* list : m_lists)
    if (list != nullptr) list->setPendingContexts(set);
  for (KtModuleUpdateList* list : m_threadLists) list->setPendingContexts(set);
  // Taken so that a synchronise pass already under way finishes with the set it began with.
  KtMutexLock lock(m_syncLock);
  m_syncCurrent = set;
  return 0;
}

// A failed trigger does not keep the remaining threads from theirs; the last failure is returned.
KtErrorCode KtModuleSystem::triggerManualThreads(const KtFrameTime& time) {
  KtErrorCode result = 0;
  for (KtModuleSystemManualThread* thread : m_manualThreads)
    if (KtErrorCode code = thread->trigger(time)) result = code;
  return result;
}

// Threads that never started have no run to wait for and are left out. Of several failures the
// last one is returned.
KtErrorCode KtModuleSystem::waitManualThreads() {
  KtErrorCode result = 0;
  for (KtModuleSystemManualThread* thread : m_manualThreads)
    if (thread->wasStarted())
      if (KtErrorCode code = thread->waitDone()) result = code;
  return result;
}

// Every thread is asked to stop before any is waited for, so they can wind down side by side. No
// thread object is deleted until all started threads have finished.
void KtModuleSystem::stopModuleThreads() {
  // tear-down: nobody is left to report to
  for (KtModuleSystemManualThread* thread : m_manualThreads) (void)thread->requestStop();
  // tear-down: nobody is left to report to
  for (KtModuleSystemIndependentThread* thread : m_independentThreads) (void)thread->requestStop();
  for (KtModuleSystemManualThread* thread : m_manualThreads)
    // tear-down: nobody is left to report to
    if (thread->wasStarted()) (void)thread->waitFinished();
  for (KtModuleSystemIndependentThread* thread : m_independentThreads)
    // tear-down: nobody is left to report to
    if (thread->wasStarted()) (void)thread->waitFinished();
  for (KtModuleSystemIndependentThread* thread : m_independentThreads) ktPoolDelete(m_pool, thread);
  for (KtModuleSystemManualThread* thread : m_manualThreads) ktPoolDelete(m_pool, thread);
  m_independentThreads.clear();
  m_manualThreads.clear();
}

void KtModuleSystem::destroyLists() {
  // The places are set to null, so a later pass meets no deleted list. The modules the lists refer
  // to are not deleted here; shutdown() does that afterwards.
  for (KtModuleUpdateList*& list : m_lists) {
    ktPoolDelete(m_pool, list);
    list = nullptr;
  }
  m_syncList.clear();
  for (KtModuleUpdateList* list : m_threadLists) ktPoolDelete(m_pool, list);
  m_threadLists.clear();
}

KtErrorCode KtModuleSystem::shutdown() {
  if (m_state == kShutDown) return 0;
  // Set before any module is called, so a second call, even one made from a module's own
  // shutdown(), returns 0 at once.
  m_state = kShutDown;
  forEachReverse(m_plans, [this](ModulePlan& plan) {
    // Only modules in an active context are deactivated; with no context active none are, though
    // each created module still gets shutdown() below.
    if (plan.module != nullptr && KtModuleContextSet::intersects(plan.contexts, m_active))
      // shutting down: every module gets its turn whatever one answers
      (void)callOnCreator(plan, callDeactivate);
  });
  forEachReverse(m_plans, [this](ModulePlan& plan) {
    // shutting down: every module gets its turn whatever one answers
    if (plan.module != nullptr) (void)callOnCreator(plan, callShutdown);
  });
  // The threads work from the update lists and the lists refer to modules, so threads go first,
  // then lists, then modules.
  stopModuleThreads();
  destroyLists();
  // Modules are deleted in reverse plan order on the thread that created them, so m_executor must
  // stay set until this walk is done.
  forEachReverse(m_plans, [this](ModulePlan& plan) {
    if (plan.module == nullptr) return;
    // the deleter answers 0
    (void)callOnCreator(plan, [](KtModuleSystem* system, ModulePlan& s) -> KtErrorCode {
      ktPoolDelete(system->m_pool, s.module);
      return 0;
    });
    // Cleared at once, so a findModule() call from a later destructor cannot return a deleted
    // module, while modules earlier in the plan order can still be found.
    plan.module = nullptr;
  });
  m_plans.clear();
  for (PlanList& list : m_listPlans) list.clear();
  m_syncPlans.clear();
  m_executor = nullptr;
  return 0;
}
