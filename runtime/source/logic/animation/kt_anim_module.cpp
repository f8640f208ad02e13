// The animation module: set-up, the player list, the frame's jobs and the complete module.
#include "logic/animation/kt_anim_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "logic/animation/kt_anim_assets.h"
#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_clip.h"
#include "logic/animation/kt_anim_components.h"
#include "logic/animation/kt_anim_curve.h"
#include "logic/animation/kt_anim_name.h"
#include "logic/animation/kt_anim_targets.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_properties_module.h"

#include <new>

// Advances the animation players once a frame, on worker jobs when there is enough to do and
// inline otherwise. The module's update calls the time listeners, then hands the frame to the
// player list, which packs players into job records and submits them without waiting. Those
// records and players are shared with the workers until waitForJobs has seen the jobs finish. The
// complete module's update makes that call, and the next player update makes it if nobody did.
// Shutdown waits in the same way before it takes anything down.
KT_DEFINE_TYPE(KtAnimModule, "AnimModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtAnimCompleteModule, "AnimCompleteModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtAnimModule);
KT_DEFINE_MODULE_FACTORY(KtAnimCompleteModule);

namespace {
// Records are placed at this stride in the job memory.
constexpr uint32_t kJobStride = (sizeof(KtAnimV2JobInfo) + 15) & ~15u;
} // namespace

uint32_t KtAnimPlayer::getSlotCount() const { return output != nullptr ? output->slotCount : 0; }

// The timeline moves on even when there is nothing to evaluate, so a player given its clip or
// output later picks up at the current time. The adapters come last because they apply the output
// that evaluate has just filled.
void KtAnimPlayer::run(float dt) {
  timeline->advance(dt);
  if (bindings == nullptr || clip == nullptr || output == nullptr) return;
  clip->evaluate(bindings, 0, timeline->clipTime, *output);
  for (KtAnimTarget* adapter : adapters) adapter->apply(*output, 0);
}

void KtAnimV2JobInfo::execute(KtWorkerThreadTask*) {
  for (uint32_t i = 0; i < playerCount; ++i) players[i]->run(dt);
  (void)done.set();  // the waiter holds the job until it has seen this
}

KtErrorCode KtAnimJobRunner::initialise(KtWorkerSet* workers) {
  shutdown();
  m_workers = workers;
  const uint32_t size = kMaxJobs * kJobStride;
  m_memory = m_pool->allocateAligned(size, 16);
  KT_FAIL_IF(m_memory == nullptr, KtErr::kNoMemory, "AnimModule: no room for %u job records", kMaxJobs);
  m_jobPool = ktPoolNew<KtMemoryAllocOnly>(m_pool, m_memory, size, KtPoolParams("unknown"));
  KT_FAIL_IF(m_jobPool == nullptr, KtErr::kNoMemory, "AnimModule: no room for the job pool");
  return m_jobs.setCapacity(kMaxJobs, kMaxJobs);
}

// The records were made with placement new, so their destructors are called by hand before the
// pool takes the memory back as a whole. No worker may still hold a record at this point;
// waitForJobs sees to that before it calls this.
void KtAnimJobRunner::reset() {
  for (KtAnimV2JobInfo* job : m_jobs) job->~KtAnimV2JobInfo();
  m_jobs.clear();
  if (m_jobPool != nullptr) (void)m_jobPool->reset();  // an alloc-only pool always empties
}

// The records lie in the pool and the pool hands out m_memory, so they are taken down in that
// order. The null checks let this run after an initialise that stopped halfway.
void KtAnimJobRunner::shutdown() {
  reset();
  if (m_jobPool != nullptr) ktPoolDelete(m_pool, m_jobPool);
  if (m_memory != nullptr) ktPoolFree(m_pool, m_memory);
  m_jobPool = nullptr;
  m_memory = nullptr;
  (void)m_jobs.setCapacity(0, 0);  // shrinking to nothing cannot fail
}

// Null tells the caller to run the work itself: the runner has no pool, or its fixed number of
// records is used up.
KtAnimV2JobInfo* KtAnimJobRunner::newJob() {
  if (m_jobPool == nullptr || m_jobs.count() == m_jobs.capacity()) return nullptr;
  void* block = m_jobPool->allocateAligned(kJobStride, 16);
  if (block == nullptr) return nullptr;
  auto* job = new (block) KtAnimV2JobInfo();
  (void)m_jobs.append(job);  // below capacity, checked above
  return job;
}

KtErrorCode KtAnimPlayerList::initialise(uint32_t capacity, KtAnimJobRunner* runner, KtPropertyStore* properties) {
  m_runner = runner;
  m_properties = properties;
  m_jobsEnabled = runner != nullptr && runner->getWorkers() != nullptr && runner->getWorkers()->getWorkerCount() != 0;
  return m_players.setCapacity(capacity, KtVector<KtAnimPlayer*>::kUnbounded);
}

KtErrorCode KtAnimPlayerList::add(KtAnimPlayer* player) { return m_players.append(player); }

// Takes out the first match. add does not look for duplicates, so a player added twice runs twice
// per update and needs two calls here. A pending job keeps its own pointer to the player, so call
// waitForJobs before destroying one.
KtErrorCode KtAnimPlayerList::remove(KtAnimPlayer* player) {
  for (uint32_t i = 0; i < m_players.count(); ++i)
    if (m_players[i] == player) {
      m_players.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

// Players run inline when jobs are off or their slots total less than m_inlineSlots. With defer
// the call returns while workers may still be running players, which must then be left alone until
// waitForJobs.
void KtAnimPlayerList::update(float dt, bool defer) {
  waitForJobs();  // a frame whose jobs nobody waited for must not lose its records
  m_lastJobCount = 0;
  uint32_t slots = 0;
  for (const KtAnimPlayer* p : m_players) slots += p->getSlotCount();
  if (!m_jobsEnabled || slots < m_inlineSlots) {
    for (KtAnimPlayer* p : m_players) p->run(dt);
    return;
  }
  // An empty list gets this far only if m_inlineSlots is 0, as its total of 0 slots is otherwise
  // below the limit. Returning here avoids marking jobs as pending when there are none.
  if (m_players.isEmpty()) return;
  m_runner->reset();
  uint32_t next = 0;
  while (next < m_players.count()) {
    KtAnimV2JobInfo* job = m_runner->newJob();
    if (job == nullptr) {
      // the frame's job records are used up: the rest runs here
      for (; next < m_players.count(); ++next) m_players[next]->run(dt);
      break;
    }
    job->dt = dt;
    uint32_t slots = 0;
    // The slot limit is tested before a player is added, so the last one may go past it and a
    // player larger than the limit still gets a job. With a limit of 100, players of 60, 60 and 10
    // slots would give one job of 120 slots and a second of 10.
    while (next < m_players.count() && job->playerCount < KtAnimV2JobInfo::kMaxPlayers && slots < kSlotsPerJob) {
      slots += m_players[next]->getSlotCount();
      job->players[job->playerCount++] = m_players[next++];
    }
    (void)job->done.reset();
    // execute sets done itself, so a job run here passes the later wait like a submitted one.
    if (m_runner->getWorkers()->submitJob(job) != 0) job->execute(nullptr);  // a full queue: run it here
  }
  m_lastJobCount = m_runner->jobs().count();
  m_jobsPending = true;
  if (!defer) waitForJobs();
}

void KtAnimPlayerList::waitForJobs() {
  if (!m_jobsPending) return;
  KtVector<KtAnimV2JobInfo*>& jobs = m_runner->jobs();
  for (uint32_t i = jobs.count(); i-- > 0;) {
    (void)jobs[i]->done.wait(KtWaitable::kForever);  // a set signal answers 0
    // the worker clears busy right after the job returns; only then may the record be reused
    jobs[i]->awaitIdle();
  }
  m_runner->reset();
  m_jobsPending = false;
}

KtAnimModule::KtAnimModule() : m_players(nullptr), m_timeListeners(nullptr), m_runner(nullptr) {}

KtAnimModule::~KtAnimModule() { (void)shutdown(); }

KtErrorCode KtAnimModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "AnimModule: no \"Application\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "AnimModule: no \"GameObjectBuilder\" module");
  m_properties = ktFindModule<KtPropertiesModule>(system, "Properties");
  KT_FAIL_IF(m_properties == nullptr, KtErr::kInvalid, "AnimModule: no \"Properties\" module");
  return 0;
}

KtErrorCode KtAnimModule::initialise() {
  Setup setup;
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  setup.pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_ANIMATION") : nullptr;
  KT_FAIL_IF(setup.pool == nullptr, KtErr::kNoMemory, "AnimModule: no pool VYR_ANIMATION in map UPDATE");
  setup.config = m_application->getConfigStore();
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  if (storage != nullptr) {
    setup.registry = storage->getAssetTypeRegistry();
    setup.assets = storage->getAssetManager();
  }
  setup.definitions = m_builder->getDefinitions();
  KtWorkerMap* workers = m_application->getWorkerMap();
  setup.workers = workers != nullptr ? workers->findWorkerSet("Animation") : nullptr;
  setup.properties = m_properties->getPropertyStore();
  return initialiseWith(setup);
}

// Without a config store the default capacities stand, and without workers the players run inline.
// A missing registry stops the set-up early, whereas missing definitions are reported last, when
// m_initialised is already true and update runs the players. A failure undoes nothing here;
// shutdown can clear what was built because m_setup is stored first.
KtErrorCode KtAnimModule::initialiseWith(const Setup& setup) {
  m_setup = setup;
  KtIAllocPool* pool = setup.pool;
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "AnimModule: no pool");
  KtAnimAllocator::set(pool);
  // These members take their pool in the constructor, so each is destroyed and built again in
  // place. Their contents are lost, and no jobs may be pending.
  m_players.~KtAnimPlayerList();
  new (&m_players) KtAnimPlayerList(pool);
  m_timeListeners.~KtVector();
  new (&m_timeListeners) KtVector<TimeListener>(pool);
  m_runner.~KtAnimJobRunner();
  new (&m_runner) KtAnimJobRunner(pool);
  uint32_t strings = 512, players = 128, listeners = 64;
  if (setup.config != nullptr) {
    // missing keys keep their defaults
    (void)setup.config->getUnsigned("Animation.initialStringsCapacity", strings, 512);
    (void)setup.config->getUnsigned("Animation.initialAnimPlayerCapacity", players, 128);
    (void)setup.config->getUnsigned("Animation.initialAnimArrayCapacity", listeners, 64);
  }
  if (KtErrorCode code = KtAnimName::createTable(strings)) return KT_FAIL(code, "AnimModule: no channel-name table");
  KT_FAIL_IF(setup.registry == nullptr, KtErr::kMissingObject, "AnimModule: no storage system");
  if (KtErrorCode code = registerAssetFactories()) return code;
  if (KtErrorCode code = m_runner.initialise(setup.workers)) return code;
  if (KtErrorCode code = m_players.initialise(players, &m_runner, setup.properties))
    return KT_FAIL(code, "AnimModule: no room for %u players", players);
  if (KtErrorCode code = m_timeListeners.setCapacity(listeners, KtVector<TimeListener>::kUnbounded))
    return KT_FAIL(code, "AnimModule: no room for %u time listeners", listeners);
  m_initialised = true;
  KtLog::outputArgs("ENGINE", "AnimModule: players run %s\n",
                    m_players.areJobsEnabled() ? "as jobs on the \"Animation\" workers" : "inline");
  if (setup.definitions == nullptr) return KT_FAIL(KtErr::kMissingObject, "AnimModule: no object definitions");
  return KtAnimComponents::registerFactories(*setup.definitions, pool, *this);
}

// Each factory is stored in m_factories before it is registered, so one whose registration fails
// is still found and deleted by unregisterAssetFactories.
KtErrorCode KtAnimModule::registerAssetFactories() {
  for (uint32_t k = 0; k < KtAnimAssets::kKindCount; ++k) {
    m_factories[k] = KtAnimAssets::createFactory(static_cast<KtAnimAssets::Kind>(k), m_setup.pool, m_setup.assets);
    KT_FAIL_IF(m_factories[k] == nullptr, KtErr::kNoMemory, "AnimModule: no room for an asset factory");
    if (KtErrorCode code =
            m_setup.registry->registerAssetType(m_factories[k], KtAnimAssets::typeCode(static_cast<KtAnimAssets::Kind>(k))))
      return code;
  }
  return 0;
}

void KtAnimModule::unregisterAssetFactories() {
  for (KtDSTAssetFactory*& factory : m_factories) {
    if (factory == nullptr) continue;
    if (m_setup.registry != nullptr) (void)m_setup.registry->unregisterAssetType(factory);  // not registered is fine
    ktPoolDelete(m_setup.pool, factory);
    factory = nullptr;
  }
}

// The listeners hear the frame's time before the players move on. Passing true leaves the jobs
// running on return, for KtAnimCompleteModule::update to collect.
KtErrorCode KtAnimModule::update(const KtFrameTime& time) {
  if (!m_initialised) return 0;
  for (const TimeListener& listener : m_timeListeners) listener(time.realDelta);
  m_players.update(static_cast<float>(time.realDelta), true);
  return 0;
}

KtErrorCode KtAnimModule::addTimeListener(const TimeListener& listener) { return m_timeListeners.append(listener); }

KtErrorCode KtAnimModule::removeTimeListener(const TimeListener& listener) {
  for (uint32_t i = 0; i < m_timeListeners.count(); ++i)
    if (m_timeListeners[i] == listener) {
      m_timeListeners.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

// The pool in m_setup marks the module as set up. The steps below need it, so it is cleared last,
// and a second call then returns 0 at once. A missing registry is reported in the result but does
// not stop the rest of the clean-up.
KtErrorCode KtAnimModule::shutdown() {
  if (m_setup.pool == nullptr) return 0;
  m_players.waitForJobs();
  if (m_setup.definitions != nullptr) KtAnimComponents::unregisterFactories(*m_setup.definitions);
  m_runner.shutdown();
  (void)m_timeListeners.setCapacity(0, 0);  // shrinking to nothing cannot fail
  m_players.~KtAnimPlayerList();
  new (&m_players) KtAnimPlayerList(m_setup.pool);
  unregisterAssetFactories();
  // names and bindings keep the pool they came from; new ones go to the default pool
  if (KtAnimAllocator::get() == m_setup.pool) KtAnimAllocator::set(nullptr);
  const KtErrorCode code = m_setup.registry == nullptr ? KtError::setLast(KtErr::kMissingObject) : 0;
  m_initialised = false;
  m_setup = Setup{};
  return code;
}

KtErrorCode KtAnimCompleteModule::resolveModules(KtModuleSystem* system) {
  m_anim = ktFindModule<KtAnimModule>(system, "Anim");
  KT_FAIL_IF(m_anim == nullptr, KtErr::kInvalid, "AnimCompleteModule: no \"Anim\" animation module");
  return 0;
}

// This module has to be updated after KtAnimModule and before code that reads the players'
// results. Run earlier, it would find nothing pending and leave the wait to the next player
// update.
KtErrorCode KtAnimCompleteModule::update(const KtFrameTime&) {
  if (m_anim != nullptr) m_anim->getPlayerList().waitForJobs();
  return 0;
}
