// The sound system over the kit: start and stop, banks, objects; the factory with its fall-back.
#include "world/audio/kt_kit_sound_system.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "platform/host/kt_sound_kit.h"
#include "world/audio/kt_kit_sound_objects.h"

#include <chrono>
#include <thread>

namespace {
// The pool create builds in and destroy frees to. It is one setting for the whole process, so it
// must not change while a system made from it is alive.
KtIAllocPool* g_factoryAllocator = nullptr;

// The kit's own codec and plug-in entry points; the stand-in only checks they are given.
void kitEntry() {}
const void* const kEntry = reinterpret_cast<const void*>(&kitEntry);

struct PluginRow {
  const char* name;
  uint32_t type;
  uint32_t company;
  uint32_t id;
};
constexpr uint32_t kSource = 2;
constexpr uint32_t kEffect = 3;
// Registered in this order. The first row the kit refuses ends the start, and create then turns to
// the do-nothing system.
constexpr PluginRow kPlugins[] = {
    {"room reverb", kEffect, 0, 118},      {"matrix reverb", kEffect, 0, 115},    {"parametric EQ", kEffect, 0, 105},
    {"meter", kEffect, 0, 129},            {"silence", kSource, 0, 101},          {"MCDsp limiter", kEffect, 256, 103},
    {"guitar distortion", kEffect, 0, 126}, {"gain", kEffect, 0, 139},            {"sound seed wind", kSource, 0, 119},
    {"compressor", kEffect, 0, 108},       {"audio input source", kSource, 0, 200}, {"tremolo", kEffect, 0, 131},
};
constexpr uint32_t kAacCodec = 10;
// Five waits of 5 ms after the first try make six attempts and at least 25 ms of sleep in the
// worst case.
constexpr uint32_t kSuspendRetries = 5;
constexpr uint32_t kSuspendRetryMs = 5;
} // namespace

// A pending bank load or unload: the record it completes, and whom to tell.
struct KtKitSoundSystem::BankRequest {
  KtSoundBankCallback callback;
  // Stays valid while the bank list grows, because the list holds pointers and the records
  // themselves do not move; they are freed in release.
  KtSoundBankRecord* record;
  uint32_t cookie;
  // The completions get nothing but a cookie from the kit, so this is their way to the bank lock
  // and the allocator.
  KtKitSoundSystem* system;
};

uint32_t KtSoundSystem::getId(const char* name) { return KtSoundKit::getId(name); }

KtErrorCode KtSoundSystem::unloadBankByName(const char* name, const KtSoundBankCallback& callback, uint32_t cookie) {
  return unloadBank(getId(name), callback, cookie);
}

void KtSoundSystem::setFactoryAllocator(KtIAllocPool* pool) { g_factoryAllocator = pool; }

// Tries the kit first if the config asks for it, and falls through to the do-nothing system when
// the kit cannot be allocated or started. Callers therefore get null only if there is no factory
// pool or the do-nothing system fails too. Apart from the log, a caller is not told which of the
// two it received.
KtSoundSystem* KtSoundSystem::create(const KtSoundSystemConfig& config) {
  KtIAllocPool* pool = g_factoryAllocator;
  if (pool == nullptr) return nullptr;
  if (config.kind == KtSoundSystemConfig::kKindKit) {
    KtKitSoundSystem* kit = ktPoolNew<KtKitSoundSystem>(pool, config.allocator);
    if (kit == nullptr) {
      (void)KtError::setLast(KtErr::kNoMemory);
    } else if (KtErrorCode code = kit->initialise(config); code != 0) {
      (void)KT_FAIL(code, "sound kit did not start: the do-nothing sound system stands in");
      // The failed initialise has already released its parts; this frees the object itself, and
      // control goes on to the do-nothing system below.
      ktPoolDelete(pool, kit);
    } else {
      return kit;
    }
  }
  KtNullSoundSystem* null = ktPoolNew<KtNullSoundSystem>(pool, config.allocator);
  if (null == nullptr) {
    (void)KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  if (KtErrorCode code = null->initialise(config); code != 0) {
    (void)KtError::setLast(code);
    ktPoolDelete(pool, null);
    return nullptr;
  }
  return null;
}

// Accepts null and sets the caller's pointer to null, so a repeated call does nothing. The pool
// must be the one create used.
void KtSoundSystem::destroy(KtSoundSystem*& system) {
  if (system == nullptr) return;
  (void)system->terminate();  // a terminate that fails leaves nothing the destructor cannot release
  ktPoolDelete(g_factoryAllocator, system);
  system = nullptr;
}

KtKitSoundSystem::KtKitSoundSystem(KtIAllocPool* allocator) : m_allocator(allocator) {}

// release nulls what it frees, so running it again after terminate or a failed initialise finds
// nothing to do.
KtKitSoundSystem::~KtKitSoundSystem() { release(); }

// Either everything is started or nothing is kept: a failure at any step of startKit goes through
// release before the code is returned.
KtErrorCode KtKitSoundSystem::initialise(const KtSoundSystemConfig& config) {
  KT_FAIL_IF(config.allocator == nullptr || config.basePath == nullptr || config.language == nullptr ||
                 config.pools == nullptr || config.pools[KtSoundPool::kGeneral] == nullptr,
             KtErr::kInvalid, "sound system: incomplete configuration");
  m_allocator = config.allocator;
  if (KtErrorCode code = startKit(config); code != 0) {
    release();
    return code;
  }
  // Set last, because update, loadBank, unloadBank and createSoundObject take it as proof that the
  // kit and its services exist.
  m_initialised = 1;
  return 0;
}

// Builds the system from the bottom up: bank list and memory manager, memory hooks, kit, stream
// manager, file hook, kit initialisation, paths, listeners and services, and last the Init bank.
// It cleans up nothing on failure; each new part goes into a member at once so that release can
// find it.
KtErrorCode KtKitSoundSystem::startKit(const KtSoundSystemConfig& config) {
  m_banks = ktPoolNew<KtVector<KtSoundBankRecord*>>(m_allocator, m_allocator);
  // The memory manager takes these four by position, so the order here must match its engine
  // records.
  KtIAllocPool* const engine[KtSoundMemoryManager::kEngineRecords] = {
      config.pools[KtSoundPool::kStreamManager], config.pools[KtSoundPool::kStreamIo],
      config.pools[KtSoundPool::kDefault], config.pools[KtSoundPool::kLowerEngineDefault]};
  m_memoryManager = ktPoolNew<KtSoundMemoryManager>(m_allocator, config.pools[KtSoundPool::kGeneral], engine);
  KT_FAIL_IF(m_banks == nullptr || m_memoryManager == nullptr ||
                 m_banks->setCapacity(kInitialBankRecords, KtVector<KtSoundBankRecord*>::kUnbounded) != 0,
             KtErr::kNoMemory, "sound system: no memory for its bank list");
  (void)KtSoundMemoryHooks::initialise(m_memoryManager);  // not null: cannot refuse
  m_kit = KtSoundKit::create(config.kitName);
  KT_FAIL_IF(m_kit == nullptr, KtErr::kNotAllowed, "sound system: no sound kit named %s", config.kitName);
  // Handed over before the stream manager is created, so the hooks are already in place when the
  // kit starts to build its parts.
  m_kit->setMemoryHooks(KtSoundMemoryHooks::table());
  KT_FAIL_IF(m_kit->createStreamManager() != KtSoundKitResult::kSuccess, KtErr::kNotAllowed,
             "sound kit %s: stream manager refused", m_kit->name());
  m_fileHook = ktPoolNew<KtSoundFileHook>(m_allocator, m_kit);
  KT_FAIL_IF(m_fileHook == nullptr, KtErr::kNoMemory, "sound system: no memory for its file hook");
  KT_FAIL_IF(m_fileHook->init(m_kit->defaultDeviceSettings(), false) != KtSoundKitResult::kSuccess, KtErr::kNotAllowed,
             "sound kit: file device refused");
  KtSoundPlatformSettings platform = m_kit->defaultPlatformSettings();
  platform.audioSessionActivation = true;
  platform.mixWithOthers = true;
  // The configured rate is an upper limit, not a target: with a limit of 24000, a default of 48000
  // becomes 24000 and a default of 22050 stays.
  if (platform.sampleRate > config.sampleRate) platform.sampleRate = config.sampleRate;
  // Without an application object (tools, tests) there are no lifecycle events to follow.
  m_lifecycleListening = KtApplication::registerLifecycleListener(
                             KtApplication::LifecycleListener::fromMember(this, &KtKitSoundSystem::onLifecycleEvent)) == 0;
  KT_FAIL_IF(m_kit->init(m_kit->defaultInitSettings(), platform) != KtSoundKitResult::kSuccess, KtErr::kNotAllowed,
             "sound kit: initialisation refused");
  // Base path and language have to be set before loadInitBank, which loads the bank by its bare
  // name.
  KT_FAIL_IF(m_fileHook->setBasePath(config.basePath) != KtSoundKitResult::kSuccess, KtErr::kInvalid,
             "sound kit: base path too long: %s", config.basePath);
  m_kit->setCurrentLanguage(config.language);
  (void)m_kit->registerCodec(0, kAacCodec, kEntry, kEntry);  // the AAC decoder: the entries are given
  // The index given here is the bit that KtKitSoundObject::setActiveListeners sets for this
  // listener.
  for (uint32_t i = 0; i < kListenerCount; ++i) {
    m_listeners[i] = ktPoolNew<KtKitSoundListener>(m_allocator, i, m_kit);
    KT_FAIL_IF(m_listeners[i] == nullptr, KtErr::kNoMemory, "sound system: no memory for listener %u", i);
  }
  m_speedTracker = ktPoolNew<KtSoundSpeedTracker>(m_allocator, m_allocator, this);
  KT_FAIL_IF(m_speedTracker == nullptr, KtErr::kNoMemory, "sound system: no memory for the speed tracker");
  m_speedTracker->setNearDistanceSq(config.nearDistanceSq);
  m_auxZones = ktPoolNew<KtSoundAuxZones>(m_allocator, m_allocator, this);
  KT_FAIL_IF(m_auxZones == nullptr, KtErr::kNoMemory, "sound system: no memory for the aux zones");
  if (KtErrorCode code = registerPlugins()) return code;
  m_tagGroups = ktPoolNew<KtSoundTagGroups>(m_allocator, m_allocator, this);
  KT_FAIL_IF(m_tagGroups == nullptr, KtErr::kNoMemory, "sound system: no memory for the tag groups");
  // Comes last because the bank can load only from a running kit with its path set; if it fails,
  // the whole start fails.
  return loadInitBank();
}

// Stops at the first refusal and reports it with the plug-in's name. The kit's kFail covers both
// lack of memory and a plug-in registered twice, and both come back as kNoMemory.
KtErrorCode KtKitSoundSystem::registerPlugins() {
  for (const PluginRow& row : kPlugins) {
    const int32_t result = m_kit->registerPlugin(row.type, row.company, row.id, kEntry, kEntry);
    if (result == KtSoundKitResult::kSuccess) continue;
    char message[256];
    KtErrorCode code = KtErr::kFailed;
    if (result == KtSoundKitResult::kFail) {
      code = KtErr::kNoMemory;
      (void)KtString::format(message, sizeof(message),
                             "Failed to register %s, insufficient memory or plugin already registered.", row.name);
    } else if (result == KtSoundKitResult::kInvalidParameter) {
      code = KtErr::kInvalid;
      (void)KtString::format(message, sizeof(message), "Failed to register %s plugin, invalid parameter.", row.name);
    } else {
      (void)KtString::format(message, sizeof(message), "Failed to register %s, unknown error.", row.name);
    }
    return KT_FAIL(code, "%s", message);
  }
  return 0;
}

// Loads synchronously, unlike loadBank, so the start knows the outcome before it returns. A record
// is kept in the list because terminate looks it up to unload the bank.
KtErrorCode KtKitSoundSystem::loadInitBank() {
  KtMutexLock lock(m_bankMutex);
  KtSoundBankRecord* record = ktPoolNew<KtSoundBankRecord>(m_allocator);
  KT_FAIL_IF(record == nullptr, KtErr::kNoMemory, "sound system: no memory for the Init bank record");
  record->name = "Init";
  record->bankId = getId("Init");
  // Until the append succeeds the list does not own the record, so it has to be deleted here on
  // failure.
  if (KtErrorCode code = m_banks->append(record)) {
    ktPoolDelete(m_allocator, record);
    return code;
  }
  uint32_t bankId = 0;
  const bool loaded = m_kit->loadBank("Init", -1, bankId) == KtSoundKitResult::kSuccess;
  // A failed record stays in the list, and release frees it with the others.
  record->state = loaded ? KtSoundBankRecord::kLoaded : KtSoundBankRecord::kFailed;
  record->done = 1;
  if (!loaded) {
    KtLog::warning("AUDIO", "sound kit: the Init bank did not load from %s\n", m_fileHook->getBasePath());
    return KtError::setLast(KtErr::kNotAllowed);
  }
  KtLog::outputArgs("AUDIO", "sound system started, Init bank loaded from %s\n", m_fileHook->getBasePath());
  return 0;
}

// Tears down whatever startKit made, in reverse order; safe at any point of a failed start.
void KtKitSoundSystem::release() {
  // Unregistered first, so that no lifecycle event reaches the kit while it is being taken apart.
  if (m_lifecycleListening) {
    (void)KtApplication::unregisterLifecycleListener(  // the application may be gone already
        KtApplication::LifecycleListener::fromMember(this, &KtKitSoundSystem::onLifecycleEvent));
    m_lifecycleListening = false;
  }
  // The three services were built with a pointer to this system, so they go while the kit is still
  // running.
  if (m_tagGroups != nullptr) ktPoolDelete(m_allocator, m_tagGroups);
  if (m_auxZones != nullptr) ktPoolDelete(m_allocator, m_auxZones);
  if (m_speedTracker != nullptr) ktPoolDelete(m_allocator, m_speedTracker);
  m_tagGroups = nullptr;
  m_auxZones = nullptr;
  m_speedTracker = nullptr;
  // The kit is stopped before its listeners and file hook are deleted, but deleted itself only
  // after the hook, which was given a pointer to it.
  if (m_kit != nullptr) m_kit->term();
  for (KtSoundListener*& listener : m_listeners) {
    if (listener != nullptr) ktPoolDelete(m_allocator, listener);
    listener = nullptr;
  }
  if (m_fileHook != nullptr) {
    (void)m_fileHook->unloadAllFilePackages();  // none is ever loaded
    m_fileHook->term();
    ktPoolDelete(m_allocator, m_fileHook);
    m_fileHook = nullptr;
  }
  if (m_kit != nullptr) {
    m_kit->destroyStreamManager();
    delete m_kit;
    m_kit = nullptr;
  }
  // The kit was given this table of hooks, so they end only after the kit is deleted, and the
  // memory manager behind them goes after that.
  KtSoundMemoryHooks::terminate();
  if (m_memoryManager != nullptr) ktPoolDelete(m_allocator, m_memoryManager);
  m_memoryManager = nullptr;
  if (m_banks != nullptr) {
    // The list holds bare pointers, so the records have to be deleted one by one before the list.
    for (KtSoundBankRecord* record : *m_banks) ktPoolDelete(m_allocator, record);
    ktPoolDelete(m_allocator, m_banks);
    m_banks = nullptr;
  }
  m_initialised = 0;
}

// Unloads the Init bank and then releases everything. If the kit refuses the unload, nothing is
// released and the system stays initialised; destroy still deletes it, and the destructor then
// does the release.
KtErrorCode KtKitSoundSystem::terminate() {
  if (!m_initialised) return KtErr::kNotAllowed;
  {
    KtMutexLock lock(m_bankMutex);
    KtSoundBankRecord* init = findRecord(getId("Init"));
    KT_FAIL_IF(init == nullptr, KtErr::kFailed, "sound system: no Init bank to unload");
    init->state = KtSoundBankRecord::kUnloadRequested;
    init->state = m_kit->unloadBank(init->bankId) == KtSoundKitResult::kSuccess ? KtSoundBankRecord::kUnloaded
                                                                                : KtSoundBankRecord::kFailed;
    init->done = 1;
    if (init->state != KtSoundBankRecord::kUnloaded) return KtErr::kNotAllowed;  // stays initialised
  }
  // Outside the block above, so the bank lock is already given back when the bank list is deleted.
  release();
  return 0;
}

// Succeeds without doing anything before the start and after terminate. The tracker and the zones
// run before renderAudio, so what they send the kit is there for the same frame's render.
KtErrorCode KtKitSoundSystem::update(float dt) {
  if (!m_initialised) return 0;
  m_speedTracker->update(dt);
  m_auxZones->update();
  return m_kit->renderAudio() == KtSoundKitResult::kSuccess ? 0 : KtErr::kNotAllowed;
}

// Linear search that does not lock: the caller must hold m_bankMutex, since loadBank can append to
// the list from another thread.
KtSoundBankRecord* KtKitSoundSystem::findRecord(uint32_t bankId) {
  for (KtSoundBankRecord* record : *m_banks)
    if (record->bankId == bankId) return record;
  return nullptr;
}

const KtSoundBankRecord* KtKitSoundSystem::findBank(uint32_t bankId) {
  if (m_banks == nullptr) return nullptr;
  KtMutexLock lock(m_bankMutex);
  // The pointer is used after the lock is gone. The record stays in place until release, but a
  // completion may change its state in the meantime.
  return findRecord(bankId);
}

bool KtKitSoundSystem::isBankLoaded(uint32_t bankId) {
  if (m_banks == nullptr) return false;
  KtMutexLock lock(m_bankMutex);
  const KtSoundBankRecord* record = findRecord(bankId);
  // True only for kLoaded: a bank that is still loading, or whose unload has been requested,
  // counts as not loaded.
  return record != nullptr && record->state == KtSoundBankRecord::kLoaded;
}

// The bank-list lock is taken, briefly, by the caller's thread and by the kit's completions:
// no one holds it over I/O, so waiting for it never blocks for long.
KtErrorCode KtKitSoundSystem::loadBank(const char* name, const char* poolName, const KtSoundBankCallback& callback,
                                       uint32_t cookie, uint32_t* bankId) {
  // Starts an asynchronous load; a return of 0 means that the kit accepted the request, and the
  // outcome reaches the callback through onBankLoaded.
  KT_FAIL_IF(!m_initialised || name == nullptr, KtErr::kNotAllowed, "sound system: no kit to load a bank into");
  KtMutexLock lock(m_bankMutex);
  // An unknown pool name loads into the kit's default pool (findPoolByName reported it).
  const int32_t poolId = poolName != nullptr ? m_memoryManager->findPoolByName(poolName) : -1;
  const uint32_t id = getId(name);
  // Written before the checks below, so the caller has the id even when the load is refused.
  if (bankId != nullptr) *bankId = id;
  KtSoundBankRecord* record = findRecord(id);
  // One id has one record. A bank that is loading, loaded or being unloaded is refused; an
  // unloaded or failed one reuses its record, so reloading does not grow the list.
  if (record != nullptr && record->state != KtSoundBankRecord::kUnloaded && record->state != KtSoundBankRecord::kFailed)
    return KtError::setLast(KtErr::kInvalid);
  if (record == nullptr) {
    record = ktPoolNew<KtSoundBankRecord>(m_allocator);
    if (record == nullptr) return KtError::setLast(KtErr::kNoMemory);
    record->bankId = id;
    if (KtErrorCode code = m_banks->append(record)) {
      ktPoolDelete(m_allocator, record);
      return code;
    }
  }
  record->name = name;
  // Set before the kit is called, so that the completion's state is the later write and is not
  // overwritten.
  record->state = KtSoundBankRecord::kLoadRequested;
  record->done = 0;
  BankRequest* request = ktPoolNew<BankRequest>(m_allocator, BankRequest{callback, record, cookie, this});
  if (request == nullptr) return KtError::setLast(KtErr::kNoMemory);
  uint32_t kitId = 0;
  if (m_kit->loadBankAsync(name, &onBankLoaded, request, poolId, kitId) != KtSoundKitResult::kSuccess) {
    record->state = KtSoundBankRecord::kFailed;
    // After a refusal no completion will come to free the request, so it is freed here.
    ktPoolDelete(m_allocator, request);
    return KT_FAIL(KtErr::kNotAllowed, "sound kit refused to load bank %s", name);
  }
  return 0;
}

// Starts an asynchronous unload; onBankUnloaded records the outcome and tells the callback. The
// same kNotSetUp comes back for an unknown id and for a refusal by the kit; the record tells them
// apart, since only a refusal leaves one marked kFailed.
KtErrorCode KtKitSoundSystem::unloadBank(uint32_t bankId, const KtSoundBankCallback& callback, uint32_t cookie) {
  if (!m_initialised) return KtError::setLast(KtErr::kNotSetUp);
  KtMutexLock lock(m_bankMutex);
  for (KtSoundBankRecord* record : *m_banks) {
    if (record->bankId != bankId) continue;
    record->state = KtSoundBankRecord::kUnloadRequested;
    record->done = 0;
    BankRequest* request = ktPoolNew<BankRequest>(m_allocator, BankRequest{callback, record, cookie, this});
    if (request == nullptr) return KtError::setLast(KtErr::kNoMemory);
    // From here on the request belongs to onBankUnloaded.
    if (m_kit->unloadBankAsync(bankId, &onBankUnloaded, request) == KtSoundKitResult::kSuccess) return 0;
    record->state = KtSoundBankRecord::kFailed;
    record->done = 1;
    ktPoolDelete(m_allocator, request);
  }
  return KtError::setLast(KtErr::kNotSetUp);
}

// Completes a load in three steps: state under the lock, callback without it, then done under the
// lock again. The kit's own result code is not passed on; every failure reaches the callback as
// kInvalid.
void KtKitSoundSystem::onBankLoaded(uint32_t bankId, int32_t result, void* cookie) {
  BankRequest* request = static_cast<BankRequest*>(cookie);
  KtKitSoundSystem* system = request->system;
  const bool ok = result == KtSoundKitResult::kSuccess;
  {
    KtMutexLock lock(system->m_bankMutex);
    request->record->state = ok ? KtSoundBankRecord::kLoaded : KtSoundBankRecord::kFailed;
  }
  // Called without the bank lock, so the callback may use isBankLoaded or loadBank, which take it.
  // The state is already final at this point, so isBankLoaded gives the new answer.
  if (!request->callback.isEmpty()) request->callback(ok ? 0 : KtErr::kInvalid, bankId, request->cookie);
  {
    KtMutexLock lock(system->m_bankMutex);
    // Set after the callback has returned, so done means that the callback has finished too, not
    // just the load.
    request->record->done = 1;
  }
  ktPoolDelete(system->m_allocator, request);
}

// Follows the same steps as onBankLoaded. The record stays in the list as kUnloaded, the state
// from which loadBank accepts the bank again.
void KtKitSoundSystem::onBankUnloaded(uint32_t bankId, int32_t result, void* cookie) {
  BankRequest* request = static_cast<BankRequest*>(cookie);
  KtKitSoundSystem* system = request->system;
  const bool ok = result == KtSoundKitResult::kSuccess;
  {
    KtMutexLock lock(system->m_bankMutex);
    request->record->state = ok ? KtSoundBankRecord::kUnloaded : KtSoundBankRecord::kFailed;
  }
  if (!request->callback.isEmpty()) request->callback(ok ? 0 : KtErr::kInvalid, bankId, request->cookie);
  {
    KtMutexLock lock(system->m_bankMutex);
    request->record->done = 1;
  }
  ktPoolDelete(system->m_allocator, request);
}

void KtKitSoundSystem::onLifecycleEvent(int32_t event) {
  // Event 1 suspends the output and event 0 resumes it; other events are ignored.
  if ((event != 0 && event != 1) || m_kit == nullptr) return;
  int32_t result = m_kit->setOutputSuspended(event == 1);
  // Only kFail is tried again; any other result, success or not, ends the loop at once. The sleeps
  // block the thread that delivers the event.
  for (uint32_t retry = 0; result == KtSoundKitResult::kFail && retry < kSuspendRetries; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kSuspendRetryMs));
    result = m_kit->setOutputSuspended(event == 1);
  }
}

KtSoundListener* KtKitSoundSystem::getListener(uint32_t index) {
  // An index out of range gives null without recording an error; the do-nothing system records
  // kInvalid as well.
  return index < kListenerCount ? m_listeners[index] : nullptr;
}

// The object is registered with the kit before any service or listener call, because those address
// it by its id. Up to that point a failure deletes it and leaves the caller's pointer null.
KtErrorCode KtKitSoundSystem::createSoundObject(const char* name, const KtSoundObjectOptions& options,
                                                KtSoundObject** out) {
  KT_FAIL_IF(out == nullptr, KtErr::kInvalid, "sound system: no place for the new object");
  *out = nullptr;
  KT_FAIL_IF(!m_initialised, KtErr::kNotAllowed, "sound system: not started");
  KtKitSoundObject* object = ktPoolNew<KtKitSoundObject>(m_allocator, m_allocator, m_kit);
  if (object == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (m_kit->registerGameObject(object->id(), name) != KtSoundKitResult::kSuccess) {
    ktPoolDelete(m_allocator, object);
    return KT_FAIL(KtErr::kNotAllowed, "sound kit refused the object %s", name != nullptr ? name : "");
  }
  // The services' answers do not change the result: the object exists either way.
  if (options.trackSpeed)
    (void)m_speedTracker->addObject(object, options.speedListenerIndex, KtSoundSpeedTracker::kDefaultMaxDistanceSq);
  if (options.zoneKey != 0) (void)m_auxZones->addObject(object, options.zoneKey);
  // Passes the whole listener array, so the mask gets one bit for each listener made in startKit.
  if (options.allListeners) (void)object->setActiveListeners(m_listeners, kListenerCount);
  *out = object;
  return 0;
}

// The flags say which services to leave; nothing here takes the object out of a service whose flag
// is not set. Services go first, then the sounds are stopped, then the kit forgets the id, and
// only then is the memory freed.
KtErrorCode KtKitSoundSystem::destroySoundObject(KtSoundObject** object, uint32_t flags) {
  KT_FAIL_IF(object == nullptr || *object == nullptr || !m_initialised, KtErr::kInvalid,
             "sound system: no object to destroy");
  KtKitSoundObject* kitObject = static_cast<KtKitSoundObject*>(*object);
  if (flags & kRemoveFromSpeedTracker) m_speedTracker->removeObject(kitObject);
  if (flags & kRemoveFromAuxZone) (void)m_auxZones->removeObject(kitObject);  // 1 when it was in none
  if (flags & kRemoveFromTagGroups) m_tagGroups->removeObjectEverywhere(kitObject);
  (void)kitObject->stopAll();  // the kit ends its events whatever it answers
  // On refusal the object is not deleted and the caller's pointer stays set, though the object has
  // already left the flagged services and been told to stop.
  if (m_kit->unregisterGameObject(kitObject->id()) != KtSoundKitResult::kSuccess)
    return KT_FAIL(KtErr::kFailed, "sound kit refused to unregister an object");
  ktPoolDelete(m_allocator, kitObject);
  *object = nullptr;
  return 0;
}

KtNullSoundSystem::KtNullSoundSystem(KtIAllocPool* allocator)
    : m_allocator(allocator), m_speedTracker(allocator, this), m_auxZones(allocator, this),
      m_tagGroups(allocator, this) {}

// Checks for null because an initialise that ran out of memory leaves the later listeners unset.
KtNullSoundSystem::~KtNullSoundSystem() {
  for (KtSoundListener* listener : m_listeners)
    if (listener != nullptr) ktPoolDelete(m_allocator, listener);
}

// Needs only the allocator from the config. Listeners that already exist are kept, so a second
// call does not leak them.
KtErrorCode KtNullSoundSystem::initialise(const KtSoundSystemConfig& config) {
  if (config.allocator == nullptr) return KtError::setLast(KtErr::kInvalid);
  for (uint32_t i = 0; i < kListenerCount; ++i) {
    if (m_listeners[i] == nullptr) m_listeners[i] = ktPoolNew<KtNullSoundListener>(m_allocator, i);
    if (m_listeners[i] == nullptr) return KtError::setLast(KtErr::kNoMemory);
  }
  KtLog::outputArgs("AUDIO", "do-nothing sound system in use\n");
  return 0;
}

KtSoundListener* KtNullSoundSystem::getListener(uint32_t index) {
  if (index >= kListenerCount) {
    (void)KtError::setLast(KtErr::kInvalid);
    return nullptr;
  }
  return m_listeners[index];
}

// Name and options are ignored: there is no kit to register with, and the object joins no service.
KtErrorCode KtNullSoundSystem::createSoundObject(const char*, const KtSoundObjectOptions&, KtSoundObject** out) {
  if (out == nullptr) return KtError::setLast(KtErr::kInvalid);
  *out = ktPoolNew<KtNullSoundObject>(m_allocator, m_allocator);
  return *out != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode KtNullSoundSystem::destroySoundObject(KtSoundObject** object, uint32_t) {
  // Destroying nothing counts as success here, while the kit's version reports kInvalid.
  if (object == nullptr || *object == nullptr) return 0;
  ktPoolDelete(m_allocator, *object);
  *object = nullptr;
  return 0;
}
