// The achievements module and its task's operations, one at a time on "generic_workers".
#include "world/net/kt_achievements_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "world/net/kt_net_modules.h"

// Runs achievement work one operation at a time beside the frame. Requests set flags or counters
// on the task; updateStep() calls startNext() once a frame, which picks one request and submits
// the task itself as a job, and execute() carries it out. m_operation says what is running and
// m_done lets others wait for its end. Nothing but a load can start until m_loaded is set.
// Presence changes reach the task from the watcher's callback and from a poll each frame.
KT_DEFINE_TYPE(KtAchievementsModule, "AchievementsModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtAchievementsModule);

KtAchievementsLive::KtAchievementsLive(KtIAllocPool* heap, KtIAllocPool* recordHeap, KtWorkerSet* workers,
                                       KtPresenceWatcher* presence)
    : m_records(heap), m_recordHeap(recordHeap), m_heap(heap), m_workers(workers), m_presence(presence) {
  (void)m_records.setCapacity(0, KtVector<KtAchievementRecord*>::kUnbounded);  // no buffer yet: cannot fail
}

KtAchievementsLive::~KtAchievementsLive() {
  (void)m_done.wait(KtWaitable::kForever);  // set already, or by the end of the running operation
  // execute() sets m_done while its worker is still inside this object, so the signal alone does
  // not show that the worker has left. The records may be deleted only after this.
  awaitIdle();
  clear();
}

// An id without a record gives kInvalid and changes nothing.
KtErrorCode KtAchievementsLive::applyValue(uint32_t value, uint32_t id) {
  KtAchievementRecord* record = findRecord(id);
  if (record == nullptr) return KtErr::kInvalid;
  return record->applyValue(value, record->word);
}

// Writes at most max ids and returns how many it wrote: with 5 records and max 3, it fills 3 and
// returns 3.
uint32_t KtAchievementsLive::getIds(uint32_t* out, uint32_t max) const {
  uint32_t n = 0;
  for (; n < max && n < m_records.count(); ++n) out[n] = m_records[n]->getId();
  return n;
}

// The record stays the task's own, and clear() deletes it, so the pointer must not be kept beyond
// that.
KtAchievementRecord* KtAchievementsLive::findRecord(uint32_t id) const {
  for (uint32_t i = 0; i < m_records.count(); ++i)
    if (m_records[i]->getId() == id) return m_records[i];
  return nullptr;
}

void KtAchievementsLive::getWaitHandle(KtWaitHandle& out) const { m_done.getWaitHandle(out); }

KtErrorCode KtAchievementsLive::getFlag(uint32_t id, uint32_t index, uint8_t& out) const {
  const KtAchievementRecord* record = findRecord(id);
  if (record == nullptr) return KtErr::kInvalid;
  out = record->getFlags()[index];
  return 0;
}

// Three answers: kPending while an operation is marked as running, 0 when idle with a context, and
// 1 when idle without one.
KtErrorCode KtAchievementsLive::checkIdle(const void* platformContext) const {
  if (m_operation != kNone) return KtErr::kPending;
  return platformContext != nullptr ? 0 : 1;
}

KtErrorCode KtAchievementsLive::checkWritable() const {
  if (m_requestedWrites > kMaxPendingWrites) return KtErr::kNoMemory;
  return m_platformContext != nullptr ? 0 : 1;
}

KtErrorCode KtAchievementsLive::wait(uint32_t timeoutMs) { return m_done.wait(timeoutMs); }

// The result has no single meaning: the running operation, 1 after a cancel, the count of
// requested writes when loaded with nothing to do, or the submit code of a write. Callers must not
// take non-zero for an error.
uint32_t KtAchievementsLive::startNext() {
  if (m_operation != kNone) return m_operation;
  if (m_cancelled) return 1;
  if (m_loaded) {
    // A sync goes ahead of waiting writes; those get their turn on a later call.
    if (m_syncRequested) {
      m_operation = kSync;
      m_syncRequested = false;
    } else if (m_requestedWrites != m_flushedWrites) {
      // Fixes the count this write is to reach: with 5 requested and 3 flushed, the write starts
      // with target 5.
      m_writeTarget = m_requestedWrites;
      m_operation = kWrite;
    } else {
      return m_requestedWrites;
    }
  } else if (m_loadRequested) {
    m_operation = kLoad;
    m_loadRequested = false;
  } else {
    return 0;
  }
  // Copied now because execute() resets m_operation to kNone, on a worker perhaps before the
  // return below reads it.
  const uint32_t started = m_operation;
  (void)m_done.reset();
  if (m_workers == nullptr) {
    execute(nullptr);  // no worker set: the operation runs here
    return 0;
  }
  // m_operation turns kNone slightly before the worker leaves execute(). This same object is the
  // job, so the earlier run must be over before it is submitted again.
  awaitIdle();
  const KtErrorCode code = m_workers->submitJob(this);
  if (code != 0) {
    // The job stays with us: nothing runs, so nothing may stay marked as running.
    m_operation = kNone;
    (void)m_done.set();
  }
  return started == kWrite ? static_cast<uint32_t>(code) : 0;
}

void KtAchievementsLive::execute(KtWorkerThreadTask*) {
  switch (m_operation) {
    case kSync: synchronise(); break;
    // m_loaded is set after load(), because a clear() inside it would reset the flag. It is set
    // even when no user was ready, which opens the way for syncs and writes.
    case kLoad:
      load();
      m_loaded = true;
      break;
    case kWrite:
      if (m_loaded) writeProgress();
      break;
    // startNext() does not choose this operation itself.
    case kPlatformStep:
      if (m_loaded) platformStep();
      break;
    default: break;
  }
  m_operation = kNone;
  (void)m_done.set();
}

void KtAchievementsLive::load() {
  if (m_loaded) clear();
  synchronise();
}

// Without a watcher there are no users to go through, and the operation ends with nothing done.
void KtAchievementsLive::synchronise() {
  if (m_presence == nullptr) return;
  const KtPresenceUser* users[1] = {};
  const uint32_t count = m_presence->getLocalUsers(users, 1);
  // Stays true until a user passes both tests, so a skipped user does not use it up.
  bool first = true;
  for (uint32_t i = 0; i < count; ++i) {
    const KtPresenceUser& user = *users[i];
    if ((user.state != 2 && user.state != 4) || user.checkReady() != 0) continue;
    perUserStep(user, first);
    first = false;
  }
}

// Must not run beside an operation on another thread, as it deletes the records and resets the
// request state. Work then starts again with a load.
void KtAchievementsLive::clear() {
  for (uint32_t i = 0; i < m_records.count(); ++i) ktPoolDelete(m_recordHeap, m_records[i]);
  (void)m_records.setCapacity(0, KtVector<KtAchievementRecord*>::kUnbounded);  // shrinking to nothing cannot fail
  // Equal counters mean that no write is outstanding; resetting just one of them would make
  // startNext() see a write to do.
  m_requestedWrites = m_flushedWrites = m_writeTarget = 0;
  m_loaded = m_loadRequested = m_syncRequested = false;
}

// Tear-down goes on whatever shutdown answers.
KtAchievementsModule::~KtAchievementsModule() { (void)shutdown(); }

KtErrorCode KtAchievementsModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  m_presence = ktFindModule<KtPresenceModule>(system, "Presence");
  if (m_application == nullptr) return KT_FAIL(KtErr::kInvalid, "AchievementsModule: no \"Application\" module");
  if (m_presence == nullptr) return KT_FAIL(KtErr::kInvalid, "AchievementsModule: no \"Presence\" module");
  return 0;
}

KtErrorCode KtAchievementsModule::initialise() {
  KtPresenceWatcher* watcher = m_presence != nullptr ? m_presence->getWatcher() : nullptr;
  // a listener already there or a full list only costs the notifications: the frame polls too
  if (watcher != nullptr) (void)watcher->addListener(this);
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  m_heap = maps != nullptr ? maps->findPool("UPDATE", "ACHIEVEMENTS") : nullptr;
  KtWorkerMap* workerMap = m_application != nullptr ? m_application->getWorkerMap() : nullptr;
  KtWorkerSet* workers = workerMap != nullptr ? workerMap->findWorkerSet("generic_workers") : nullptr;
  // Starting from 0 makes the first updateStep() pass on whatever non-zero state the watcher
  // already has.
  m_lastPresenceState = 0;
  // A missing pool or worker set is not an error: m_task stays null, and the methods below that
  // use it check for that.
  if (m_heap == nullptr || workers == nullptr) {
    KtLog::outputArgs("ENGINE", "AchievementsModule: no pool ACHIEVEMENTS or no \"generic_workers\": no achievements task\n");
    return 0;
  }
  // The same pool serves the task and its records. The task also keeps the bare watcher pointer,
  // so the watcher must outlive it.
  m_task = ktPoolNew<KtAchievementsLive>(m_heap, m_heap, m_heap, workers, watcher);
  KT_FAIL_IF(m_task == nullptr, KtErr::kFailed, "AchievementsModule: no room for the achievements task");
  return 0;
}

KtErrorCode KtAchievementsModule::updateStep(const KtFrameTime&) {
  if (m_task == nullptr) return 0;
  KtPresenceWatcher* watcher = m_presence != nullptr ? m_presence->getWatcher() : nullptr;
  const uint32_t state = watcher != nullptr ? watcher->getState() : 0;
  // Only a change is passed on, so a steady state costs one comparison a frame.
  if (state != m_lastPresenceState) {
    m_task->onPresenceChanged(state);
    m_lastPresenceState = state;
  }
  (void)m_task->startNext();  // its answer is a state, not a failure
  return 0;
}

// Uses m_presence, so the presence module must still exist, and must not have deleted its watcher
// while the task can still use it.
KtErrorCode KtAchievementsModule::shutdown() {
  KtPresenceWatcher* watcher = m_presence != nullptr ? m_presence->getWatcher() : nullptr;
  // Taken off the list before the task goes, so no new notification is aimed at a task being
  // deleted.
  if (watcher != nullptr) watcher->removeListener(this);
  // Can block, because the task's destructor waits for a running operation to finish.
  if (m_task != nullptr) ktPoolDelete(m_heap, m_task);
  m_task = nullptr;
  return 0;
}

// Leaves m_lastPresenceState as it is, so the next poll may pass the same state on again; the task
// must cope with repeats.
void KtAchievementsModule::notifyPresence(uint32_t state) {
  if (m_task != nullptr) m_task->onPresenceChanged(state);
}

void KtAchievementsModule::requestSync() {
  if (m_task != nullptr) m_task->requestSync();
}

void KtAchievementsModule::onPresenceChanged(uint32_t, uint32_t newState) { notifyPresence(newState); }
