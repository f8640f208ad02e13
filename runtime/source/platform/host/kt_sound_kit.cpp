// The sound kit's stand-in: state kept under one mutex, callbacks run on the kit's own thread
// without the mutex held, so that a callback may call back into the kit.
#include "platform/host/kt_sound_kit.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"

#include <chrono>
#include <cstring>

namespace {
// Bounds both the characters hashed by getId and, with one more for the terminator, the bank file
// name buffer.
constexpr uint32_t kMaxIdName = 259;
constexpr uint32_t kStreamPoolSize = 64 * 1024;
// The smallest file size that readBankFile accepts as a bank.
constexpr uint32_t kBankHeaderSize = 8;
// 1024 / 48000 s is 21.33 ms, cut to 21, so positions are multiples of 21 and run slightly behind
// real time.
constexpr uint32_t kMsPerFrame = 21;  // 1024 samples at 48 kHz
// Four characters with no terminator, so it must be compared by length, as memcmp does, and not as
// a string.
const char kBankMagic[4] = {'B', 'K', 'H', 'D'};
} // namespace

namespace {
char g_defaultVariant[8] = "host";
void (*g_createdHook)(KtSoundKit&) = nullptr;
} // namespace

// The hook stays in force for every kit that create makes afterwards; null removes it.
void KtSoundKit::setCreatedHook(void (*hook)(KtSoundKit& kit)) { g_createdHook = hook; }

const char* KtSoundKit::defaultVariant() { return g_defaultVariant; }

// The buffer has room for seven characters and the terminator.
void KtSoundKit::setDefaultVariant(const char* name) {
  KtString::copyBounded(g_defaultVariant, name, sizeof(g_defaultVariant));
}

// The "null" kit is a real object that refuses to start its stream manager and init. The hook runs
// before the kit is returned, so it can set the refusal switches ahead of the caller's first call.
// An unknown name gives null, and no hook runs.
KtSoundKit* KtSoundKit::create(const char* name) {
  KtSoundKit* kit = nullptr;
  if (KtString::compare(name, "host") == 0) kit = new KtSoundKit(false);
  if (KtString::compare(name, "null") == 0) kit = new KtSoundKit(true);
  if (kit != nullptr && g_createdHook != nullptr) g_createdHook(*kit);
  return kit;
}

KtSoundKit::KtSoundKit(bool refuseStart)
    : m_refuseStart(refuseStart), m_jobs(&KtMemorySystem::getDefault()), m_banks(&KtMemorySystem::getDefault()),
      m_events(&KtMemorySystem::getDefault()), m_objects(&KtMemorySystem::getDefault()),
      m_plugins(&KtMemorySystem::getDefault()) {
  // No buffer until the first add; the kit's lists are bounded only by the system heap.
  (void)m_jobs.setCapacity(0, KtVector<Job>::kUnbounded);
  (void)m_banks.setCapacity(0, KtVector<Bank>::kUnbounded);
  (void)m_events.setCapacity(0, KtVector<Event>::kUnbounded);
  (void)m_objects.setCapacity(0, KtVector<Object>::kUnbounded);
  (void)m_plugins.setCapacity(0, KtVector<uint64_t>::kUnbounded);
}

// The sound engine goes down before the stream manager, the reverse of the start order. Both calls
// return at once when their part is not running, so an earlier explicit shutdown does no harm.
KtSoundKit::~KtSoundKit() {
  term();
  destroyStreamManager();
}

// A 32-bit FNV-1 hash over the name with ASCII capitals folded to lower case, so "A" and "a" both
// give 0x050C5D7E. The multiplication comes before the xor; swapping them would give different
// ids. Null and empty names give 0, which loadBank and postEvent refuse as an id.
uint32_t KtSoundKit::getId(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  uint32_t hash = 0x811C9DC5u;
  for (uint32_t i = 0; i < kMaxIdName && name[i] != 0; ++i) {
    uint8_t c = static_cast<uint8_t>(name[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    hash = (hash * 16777619u) ^ c;
  }
  return hash;
}

// Asks the memory hooks for a pool. Without hooks the result is negative, as the callers expect of
// a failure.
int32_t KtSoundKit::takePool(uint32_t size) {
  if (m_hooks == nullptr) return -1;
  return m_hooks->createPool(nullptr, size, 0, KtSoundKitPoolAttr::kManagerAllocates, 16);
}

// Must succeed before createDevice and init, which both test the flag set here. The flag is raised
// only once the pool exists, so a failure leaves nothing to undo.
int32_t KtSoundKit::createStreamManager() {
  if (m_refuseStart || m_streamManager) return KtSoundKitResult::kFail;
  m_streamPool = takePool(kStreamPoolSize);
  if (m_streamPool < 0) return KtSoundKitResult::kFail;
  m_streamManager = true;
  return KtSoundKitResult::kSuccess;
}

void KtSoundKit::destroyStreamManager() {
  if (!m_streamManager) return;
  if (m_device != nullptr) destroyDevice(0);
  if (m_hooks != nullptr && m_streamPool >= 0) (void)m_hooks->destroyPool(m_streamPool);
  m_streamPool = -1;
  m_resolver = nullptr;
  m_streamManager = false;
}

// One device can exist at a time. The hook is stored only after its I/O pool was obtained, so a
// failed call leaves the kit without a device.
int32_t KtSoundKit::createDevice(const KtSoundDeviceSettings& settings, KtSoundKitDeviceHook* hook) {
  if (!m_streamManager || hook == nullptr || refuseDevice || m_device != nullptr) return -1;
  m_ioPool = takePool(settings.ioMemorySize);
  if (m_ioPool < 0) return -1;
  m_device = hook;
  // The counter is not advanced here, because destroyDevice recognises the live device by
  // comparing with it.
  return m_nextDeviceId;
}

// Accepts just the id of the live device. Advancing the counter afterwards means an id kept from a
// destroyed device no longer matches.
void KtSoundKit::destroyDevice(int32_t deviceId) {
  if (m_device == nullptr || deviceId != m_nextDeviceId) return;
  if (m_hooks != nullptr && m_ioPool >= 0) (void)m_hooks->destroyPool(m_ioPool);
  m_ioPool = -1;
  m_device = nullptr;
  ++m_nextDeviceId;
}

// Needs the stream manager and fails when the kit already runs. Either both pools are obtained or
// neither is kept.
int32_t KtSoundKit::init(const KtSoundInitSettings& init, const KtSoundPlatformSettings& platform) {
  if (m_refuseStart || refuseInit || m_initialised || !m_streamManager) return KtSoundKitResult::kFail;
  m_defaultPool = takePool(init.defaultPoolSize);
  // The second pool is requested only if the first was granted, so a negative m_lowerPool stands
  // for a failure of either.
  m_lowerPool = m_defaultPool >= 0 ? takePool(init.lowerEnginePoolSize) : -1;
  if (m_lowerPool < 0) {
    if (m_defaultPool >= 0) (void)m_hooks->destroyPool(m_defaultPool);
    m_defaultPool = -1;
    return KtSoundKitResult::kFail;
  }
  m_platform = platform;
  // An earlier term leaves this set, and a new thread that found it set with an empty queue would
  // end at once. It must therefore be cleared before the thread starts.
  m_stop = false;
  m_initialised = true;
  m_thread = std::thread([this] { threadMain(); });
  KtLog::outputArgs("SOUNDKIT", "sound kit started: %u Hz, callback thread running\n", platform.sampleRate);
  return KtSoundKitResult::kSuccess;
}

// Ends the events, lets the thread work off its queue, then frees banks and pools. It must not be
// called from a callback, because that runs on the thread being joined here.
void KtSoundKit::term() {
  if (!m_initialised) return;
  {
    // The lock ends with this block. The thread needs the mutex to finish its queue, so joining
    // while holding it would never return.
    std::unique_lock<std::mutex> lock(m_mutex);
    // Every playing event ends with its end callback, as a running kit's would.
    while (m_events.count() > 0) endEventLocked(m_events.count() - 1);
    // threadMain leaves its loop only when the queue is empty, so the end callbacks queued just
    // above still run before the join returns.
    m_stop = true;
    m_wake.notify_all();
  }
  m_thread.join();
  // The thread has stopped: no bank is loading any more.
  while (m_banks.count() > 0) {
    // Bank memory goes back to its pool here, before the pools themselves are destroyed below.
    const Bank bank = m_banks[m_banks.count() - 1];
    m_banks.remove(m_banks.count() - 1);
    if (bank.data != nullptr && m_hooks != nullptr) (void)m_hooks->free(bank.poolId, bank.data);
  }
  m_objects.clear();
  if (m_hooks != nullptr) {
    (void)m_hooks->destroyPool(m_lowerPool);
    (void)m_hooks->destroyPool(m_defaultPool);
  }
  m_defaultPool = m_lowerPool = -1;
  m_initialised = false;
  KtLog::outputArgs("SOUNDKIT", "sound kit stopped after %u frames\n", m_renderCount);
}

void KtSoundKit::setCurrentLanguage(const char* language) {
  KtString::copyBounded(m_language, language, sizeof(m_language));
}

// Checks that both functions were given and keeps neither; the two ids are ignored.
int32_t KtSoundKit::registerCodec(uint32_t, uint32_t, const void* create, const void* createBankSource) {
  return create != nullptr && createBankSource != nullptr ? KtSoundKitResult::kSuccess
                                                          : KtSoundKitResult::kInvalidParameter;
}

int32_t KtSoundKit::registerPlugin(uint32_t type, uint32_t companyId, uint32_t pluginId, const void* create,
                                   const void* createParams) {
  if (create == nullptr || createParams == nullptr) return KtSoundKitResult::kInvalidParameter;
  // A refusePluginId of 0 means that no plugin is singled out. The caller then sees
  // refusePluginResult in place of a normal result.
  if (refusePluginId != 0 && pluginId == refusePluginId) return refusePluginResult;
  // Packs the three ids into one comparable number: type 2, company 0 and plugin 101 give
  // 0x0002000000000065. Type and company must each fit in 16 bits for the fields to stay apart. A
  // key that is already known is refused.
  const uint64_t key = (static_cast<uint64_t>(type) << 48) | (static_cast<uint64_t>(companyId) << 32) | pluginId;
  for (uint64_t known : m_plugins)
    if (known == key) return KtSoundKitResult::kFail;
  return m_plugins.append(key) == 0 ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

// Reads "<name>.bnk" whole through the resolver into a block of the pool; the header must be there.
// The pending entry of the bank becomes the loaded bank, or goes.
int32_t KtSoundKit::readBank(const char* name, int32_t poolId, uint32_t bankId) {
  // Any negative pool id stands for the default pool. The resolved id is stored with the bank,
  // since dropBank must free into the same pool.
  const int32_t pool = poolId < 0 ? m_defaultPool : poolId;
  void* data = nullptr;
  int64_t size = 0;
  // The file is read before the mutex is taken, so other calls are not held up by the disk.
  // Meanwhile the pending entry keeps the bank id reserved.
  const int32_t result = m_resolver != nullptr && m_hooks != nullptr ? readBankFile(name, pool, data, size)
                                                                     : KtSoundKitResult::kFail;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The entry is looked up again by id, because its index may have changed while the mutex was
  // free.
  for (uint32_t i = 0; i < m_banks.count(); ++i) {
    if (m_banks[i].id != bankId) continue;
    if (result == KtSoundKitResult::kSuccess) {
      m_banks[i] = Bank{bankId, pool, data, static_cast<uint32_t>(size), false};
      KtLog::outputArgs("SOUNDKIT", "bank %s loaded (%u bytes)\n", name, m_banks[i].size);
      return result;
    }
    // Removing the pending entry after a failure lets the same bank be loaded again.
    m_banks.remove(i);
    break;
  }
  // Reached when the read failed or the pending entry was not found. Data can be set even after a
  // failure, when the block was allocated but its content was refused.
  if (data != nullptr) (void)m_hooks->free(pool, data);
  return KtSoundKitResult::kFail;
}

// On failure data may still hold the allocated block, and readBank frees it. Once the file is
// open, every path runs through the close at the end.
int32_t KtSoundKit::readBankFile(const char* name, int32_t pool, void*& data, int64_t& size) {
  char fileName[kMaxIdName + 1];
  (void)KtString::format(fileName, sizeof(fileName), "%s.bnk", name);
  KtSoundFileFlags flags;
  KtSoundFileDesc desc;
  bool sync = true;
  if (m_resolver->openByName(fileName, KtSoundOpenMode::kRead, &flags, sync, desc) != KtSoundKitResult::kSuccess) {
    KtLog::outputArgs("SOUNDKIT", "bank %s: cannot open %s\n", name, fileName);
    return KtSoundKitResult::kFail;
  }
  int32_t result = KtSoundKitResult::kFail;
  size = desc.fileSize;
  // The upper bound keeps the cast to 32 bits exact. A refused size leaves data null, so it ends
  // in the same branch as a full pool.
  if (size >= kBankHeaderSize && size <= 0x7FFFFFFF) data = m_hooks->allocate(pool, static_cast<uint32_t>(size));
  if (data != nullptr) {
    KtSoundTransfer transfer;
    transfer.bufferSize = transfer.requestedSize = static_cast<uint32_t>(size);
    KtSoundIoHeuristics heuristics;
    if (m_resolver->read(desc, heuristics, data, transfer) == KtSoundKitResult::kSuccess &&
        std::memcmp(data, kBankMagic, sizeof(kBankMagic)) == 0) {
      result = KtSoundKitResult::kSuccess;
    } else {
      KtLog::outputArgs("SOUNDKIT", "bank %s: not a sound bank\n", name);
    }
  } else {
    KtLog::outputArgs("SOUNDKIT", "bank %s: no room for %lld bytes\n", name, static_cast<long long>(size));
  }
  (void)m_resolver->close(desc);
  return result;
}

// A bank still loading is passed over and reported as a failure, since its entry has yet to be
// filled in by readBank.
int32_t KtSoundKit::dropBank(uint32_t bankId) {
  Bank bank;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t i = 0;
    while (i < m_banks.count() && (m_banks[i].id != bankId || m_banks[i].loading)) ++i;
    if (i == m_banks.count()) return KtSoundKitResult::kFail;
    bank = m_banks[i];
    // The entry leaves the list under the mutex and the memory is freed after it, so no lookup can
    // find a bank whose block is gone.
    m_banks.remove(i);
  }
  if (bank.data != nullptr && m_hooks != nullptr) (void)m_hooks->free(bank.poolId, bank.data);
  return KtSoundKitResult::kSuccess;
}

// Loads on the calling thread and returns when the bank is ready or has failed. The id is written
// even on failure.
int32_t KtSoundKit::loadBank(const char* name, int32_t poolId, uint32_t& bankId) {
  bankId = getId(name);
  if (!m_initialised || bankId == 0) return KtSoundKitResult::kFail;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Bank& bank : m_banks)
      if (bank.id == bankId) return KtSoundKitResult::kFail;
    // The pending entry goes in before the mutex is released, so a second load of the same name
    // fails instead of reading the file twice.
    Bank pending;
    pending.id = bankId;
    pending.loading = true;
    if (m_banks.append(pending) != 0) return KtSoundKitResult::kFail;
  }
  return readBank(name, poolId, bankId);
}

// Success means only that the load was accepted; the outcome reaches the callback on the kit's
// thread. When kFail is returned the callback does not run for this request. Until the job has
// finished, isBankLoaded answers false for the id.
int32_t KtSoundKit::loadBankAsync(const char* name, KtSoundKitBankCallback callback, void* cookie, int32_t poolId,
                                  uint32_t& bankId) {
  bankId = getId(name);
  if (!m_initialised || bankId == 0 || callback == nullptr) return KtSoundKitResult::kFail;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Bank& bank : m_banks)
    if (bank.id == bankId) return KtSoundKitResult::kFail;
  Bank pending;
  pending.id = bankId;
  pending.loading = true;
  if (m_banks.append(pending) != 0) return KtSoundKitResult::kFail;
  Job job;
  job.kind = Job::kLoadBank;
  // The job carries its own copy of the name, so the caller's string need not outlive this call.
  KtString::copyBounded(job.name, name, sizeof(job.name));
  job.poolId = poolId;
  job.bankId = bankId;
  job.bankCallback = callback;
  job.cookie = cookie;
  queueLocked(job);
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::unloadBank(uint32_t bankId) {
  if (!m_initialised) return KtSoundKitResult::kFail;
  return dropBank(bankId);
}

// The id is not checked here: an unknown bank is reported to the callback as a failure by
// dropBank. Jobs run in queue order, so an unload queued after the load of the same bank finds
// that load finished.
int32_t KtSoundKit::unloadBankAsync(uint32_t bankId, KtSoundKitBankCallback callback, void* cookie) {
  if (!m_initialised || callback == nullptr) return KtSoundKitResult::kFail;
  std::lock_guard<std::mutex> lock(m_mutex);
  Job job;
  job.kind = Job::kUnloadBank;
  job.bankId = bankId;
  job.bankCallback = callback;
  job.cookie = cookie;
  queueLocked(job);
  return KtSoundKitResult::kSuccess;
}

// The caller drives time: each call is one frame of kMsPerFrame. While output is suspended the
// frame is still counted, but no event advances.
int32_t KtSoundKit::renderAudio() {
  if (!m_initialised || refuseRender) return KtSoundKitResult::kFail;
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_renderCount;
  if (!m_suspended) {
    // Runs backwards because endEventLocked removes the entry, which would make a forward loop
    // skip the next one.
    for (uint32_t i = m_events.count(); i-- > 0;) {
      Event& event = m_events[i];
      ++event.framesPlayed;
      // A framesLeft of 0 from the start means the event plays until it is stopped. With 2, the
      // first call leaves 1 and the second ends it. The reference must not be used after
      // endEventLocked.
      if (event.framesLeft > 0 && --event.framesLeft == 0) endEventLocked(i);
    }
  }
  if (KtLog::frameTraces())
    KtLog::outputArgs("SOUNDKIT", "frame %u: %u objects, %u events playing, %u banks\n", m_renderCount,
                      m_objects.count(), m_events.count(), m_banks.count());
  return KtSoundKitResult::kSuccess;
}

// suspendFailures makes the next calls fail: set to 2, two calls fail and the third takes effect.
// Failed calls are counted too.
int32_t KtSoundKit::setOutputSuspended(bool suspended) {
  ++m_suspendCalls;
  if (suspendFailures > 0) {
    --suspendFailures;
    return KtSoundKitResult::kFail;
  }
  m_suspended = suspended;
  return KtSoundKitResult::kSuccess;
}

// The caller must hold the mutex. The pointer leads into the list, so it is good only until
// objects are added or removed or the mutex is released.
KtSoundKit::Object* KtSoundKit::findObject(uint64_t objectId) {
  for (Object& object : m_objects)
    if (object.id == objectId) return &object;
  return nullptr;
}

// The same rules hold as for findObject: call with the mutex held and do not keep the pointer.
KtSoundKit::Event* KtSoundKit::findEvent(uint32_t playingId) {
  for (Event& event : m_events)
    if (event.playingId == playingId) return &event;
  return nullptr;
}

// An id that is already known gets no second entry; its recorded state is reset and the new name
// stored. Id 0 is refused.
int32_t KtSoundKit::registerGameObject(uint64_t objectId, const char* name) {
  if (!m_initialised || refuseRegister || objectId == 0) return KtSoundKitResult::kFail;
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr) {
    if (m_objects.append(Object{}) != 0) return KtSoundKitResult::kFail;
    object = &m_objects[m_objects.count() - 1];
    object->id = objectId;
  }
  object->state = ObjectState{};
  object->state.registered = true;
  KtString::copyBounded(object->state.name, name, sizeof(object->state.name));
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::unregisterGameObject(uint64_t objectId) {
  if (!m_initialised || refuseUnregister) return KtSoundKitResult::kFail;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The object's events end before it is removed, while endEventLocked can still find it to lower
  // its playing count. Their end callbacks are queued as usual.
  for (uint32_t i = m_events.count(); i-- > 0;)
    if (m_events[i].objectId == objectId) endEventLocked(i);
  for (uint32_t i = 0; i < m_objects.count(); ++i) {
    if (m_objects[i].id != objectId) continue;
    m_objects.remove(i);
    return KtSoundKitResult::kSuccess;
  }
  return KtSoundKitResult::kFail;
}

// Returns 0 when nothing was posted, for example because the object is not registered.
uint32_t KtSoundKit::postEvent(uint32_t eventId, uint64_t objectId, uint32_t flags, KtSoundKitEventCallback callback,
                               void* cookie) {
  if (!m_initialised || eventId == 0) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr) return 0;
  Event event;
  event.playingId = m_nextPlayingId++;
  // After 0xFFFFFFFF the counter wraps to 0, which means failure to callers and no running
  // callback to the kit's thread, so it moves on to 1.
  if (m_nextPlayingId == 0) m_nextPlayingId = 1;
  event.eventId = eventId;
  event.objectId = objectId;
  event.flags = flags;
  // The length is taken at the time of posting, so a later change of eventLengthFrames affects
  // only later events.
  event.framesLeft = eventLengthFrames;
  event.callback = callback;
  event.cookie = cookie;
  if (m_events.append(event) != 0) return 0;
  ++object->state.postCount;
  ++object->state.playingCount;
  return event.playingId;
}

// Removes the event and queues its end callback when it asked for one.
void KtSoundKit::endEventLocked(uint32_t index) {
  // Copied before the removal, since the job below still needs the event's fields.
  const Event event = m_events[index];
  m_events.remove(index);
  if (Object* object = findObject(event.objectId)) --object->state.playingCount;
  // A null callback means that none was given or that cancelEventCallback cleared it; such an
  // event ends silently.
  if (event.callback == nullptr) return;
  Job job;
  job.kind = Job::kEventCallback;
  job.callbackType = KtSoundKitCallback::kEndOfEvent;
  job.eventCallback = event.callback;
  job.info.cookie = event.cookie;
  job.info.objectId = event.objectId;
  job.info.eventId = event.eventId;
  job.info.playingId = event.playingId;
  queueLocked(job);
}

// Fails only for an unregistered object; one with nothing playing is still a success. The end
// callbacks arrive later on the kit's thread.
int32_t KtSoundKit::stopAll(uint64_t objectId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (findObject(objectId) == nullptr) return KtSoundKitResult::kFail;
  for (uint32_t i = m_events.count(); i-- > 0;)
    if (m_events[i].objectId == objectId) endEventLocked(i);
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::setSwitch(uint32_t groupId, uint32_t stateId, uint64_t objectId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr || groupId == 0) return KtSoundKitResult::kFail;
  object->state.lastSwitchGroup = groupId;
  object->state.lastSwitchState = stateId;
  return KtSoundKitResult::kSuccess;
}

// Keeps just the last parameter and value, with a count of the sets. The two unnamed arguments
// have no effect.
int32_t KtSoundKit::setParameter(uint32_t parameterId, float value, uint64_t objectId, int32_t, uint32_t) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr || parameterId == 0) return KtSoundKitResult::kFail;
  object->state.lastParameterId = parameterId;
  object->state.lastParameterValue = value;
  ++object->state.parameterSets;
  return KtSoundKitResult::kSuccess;
}

// Moves every playing event that matches both ids. Only the played frames change, so a seek does
// not bring the end of the event nearer.
int32_t KtSoundKit::seekOnEvent(uint32_t eventId, uint64_t objectId, int32_t positionMs, bool) {
  std::lock_guard<std::mutex> lock(m_mutex);
  bool found = false;
  for (Event& event : m_events) {
    if (event.eventId != eventId || event.objectId != objectId) continue;
    // The division rounds down to whole frames: 1000 ms becomes 47 frames, which reads back as 987
    // ms. Negative positions go to the start.
    event.framesPlayed = positionMs > 0 ? static_cast<uint32_t>(positionMs) / kMsPerFrame : 0;
    found = true;
  }
  return found ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

// Answers only for events posted with the position flag; otherwise the call fails and positionMs
// is set to 0.
int32_t KtSoundKit::getSourcePlayPosition(uint32_t playingId, int32_t& positionMs, bool) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Event* event = findEvent(playingId);
  if (event == nullptr || !(event->flags & kKtSoundKitEnableGetSourcePlayPosition)) {
    positionMs = 0;
    return KtSoundKitResult::kFail;
  }
  positionMs = static_cast<int32_t>(event->framesPlayed * kMsPerFrame);
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::setPosition(uint64_t objectId, const KtSoundKitPosition& position) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr) return KtSoundKitResult::kFail;
  object->state.position = position;
  object->state.positionCount = 1;
  // Mode 0 marks a single position, apart from modes 1 and 2 of setMultiplePositions.
  object->state.positionMode = 0;
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::setMultiplePositions(uint64_t objectId, const KtSoundKitPosition* positions, uint16_t count,
                                         uint32_t mode) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr || positions == nullptr || count == 0 || mode < 1 || mode > 2) return KtSoundKitResult::kFail;
  object->state.positionCount = count;
  object->state.positionMode = mode;
  // The full count is recorded but only the first four positions are kept: with 6 given,
  // positionCount is 6 and four are stored.
  for (uint32_t i = 0; i < count && i < 4; ++i) object->state.firstPositions[i] = positions[i];
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::setAttenuationScale(uint64_t objectId, float scale) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (object == nullptr || !(scale > 0.0f)) return KtSoundKitResult::kInvalidParameter;
  object->state.attenuationScale = scale;
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::setActiveListeners(uint64_t objectId, uint32_t mask) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr) return KtSoundKitResult::kFail;
  object->state.listenerMask = mask;
  return KtSoundKitResult::kSuccess;
}

// A count of 0 clears the sends and allows a null array. The list is checked before anything is
// written, so a refused call leaves the earlier sends in place.
int32_t KtSoundKit::setAuxSends(uint64_t objectId, const KtSoundKitAuxSend* sends, uint32_t count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Object* object = findObject(objectId);
  if (object == nullptr || count > kMaxAuxSends || (count > 0 && sends == nullptr))
    return KtSoundKitResult::kInvalidParameter;
  object->state.auxSendCount = count;
  for (uint32_t i = 0; i < count; ++i) object->state.auxSends[i] = sends[i];
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundKit::setListenerPosition(const KtSoundKitListenerPosition& position, uint32_t index) {
  if (index >= kListenerCount) return KtSoundKitResult::kInvalidParameter;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners[index] = position;
  return KtSoundKitResult::kSuccess;
}

// The unnamed last argument is ignored.
int32_t KtSoundKit::setListenerSpatialized(uint32_t index, bool spatialized, const float*) {
  if (index >= kListenerCount) return KtSoundKitResult::kInvalidParameter;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listenerSpatialized[index] = spatialized;
  return KtSoundKitResult::kSuccess;
}

// Once this returns on another thread, no callback for the playing id is running or waiting. It
// clears the callback for the future, removes queued end and marker jobs, then waits for one
// already running.
void KtSoundKit::cancelEventCallback(uint32_t playingId) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (Event* event = findEvent(playingId)) event->callback = nullptr;
  for (uint32_t i = m_jobs.count(); i-- > 0;)
    if (m_jobs[i].kind == Job::kEventCallback && m_jobs[i].info.playingId == playingId) m_jobs.remove(i);
  // On the kit's own thread the running callback is the caller itself, so waiting for it to finish
  // would never end.
  if (std::this_thread::get_id() == m_threadId) return;
  m_idle.wait(lock, [&] { return m_callbackPlayingId != playingId; });
}

// Queues a marker callback for a playing event. The job carries its own copy of the callback and
// label, so the marker is still delivered if the event ends first, unless it is cancelled.
int32_t KtSoundKit::fireMarker(uint32_t playingId, const char* label, uint32_t positionMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Event* event = findEvent(playingId);
  if (event == nullptr || event->callback == nullptr) return KtSoundKitResult::kFail;
  Job job;
  job.kind = Job::kEventCallback;
  job.callbackType = KtSoundKitCallback::kMarker;
  job.eventCallback = event->callback;
  job.info.cookie = event->cookie;
  job.info.objectId = event->objectId;
  job.info.eventId = event->eventId;
  job.info.playingId = playingId;
  job.info.positionMs = positionMs;
  KtString::copyBounded(job.label, label, sizeof(job.label));
  queueLocked(job);
  return KtSoundKitResult::kSuccess;
}

// Returns a copy, so the caller can read it without the mutex. An unknown object gives a default
// state.
KtSoundKit::ObjectState KtSoundKit::objectState(uint64_t objectId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Object* object = findObject(objectId);
  return object != nullptr ? object->state : ObjectState{};
}

KtSoundKitListenerPosition KtSoundKit::listenerPosition(uint32_t index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return index < kListenerCount ? m_listeners[index] : KtSoundKitListenerPosition{};
}

bool KtSoundKit::listenerSpatialized(uint32_t index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return index < kListenerCount && m_listenerSpatialized[index];
}

uint32_t KtSoundKit::gameObjectCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_objects.count();
}

// A bank still loading has an entry in the list but does not count as loaded.
bool KtSoundKit::isBankLoaded(uint32_t bankId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Bank& bank : m_banks)
    if (bank.id == bankId && !bank.loading) return true;
  return false;
}

uint32_t KtSoundKit::bankSize(uint32_t bankId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Bank& bank : m_banks)
    if (bank.id == bankId && !bank.loading) return bank.size;
  return 0;
}

// Returns false on a timeout. The busy flag is needed because a job leaves the queue before it
// runs, so an empty queue alone does not mean idle. Called from a callback, it waits out the whole
// timeout, since that callback is itself the running job.
bool KtSoundKit::waitIdle(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_jobs.count() == 0 && !m_busy; });
}

// The caller must hold the mutex. Waking one waiter is enough, as just the kit's thread waits for
// jobs.
void KtSoundKit::queueLocked(const Job& job) {
  // The queue lives in the system heap; a refused append loses the job, which a kit would report.
  if (m_jobs.append(job) != 0) {
    KtLog::outputArgs("SOUNDKIT", "callback queue full: job dropped\n");
    return;
  }
  m_wake.notify_one();
}

void KtSoundKit::threadMain() {
  m_threadId = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || m_jobs.count() > 0; });
    // The wait ends with an empty queue only when stopping, so jobs queued before the stop are run
    // first.
    if (m_jobs.count() == 0) break;  // stopping with nothing left to call
    // Copied out of the queue because the list may change, and its buffer move, while the mutex is
    // free.
    const Job job = m_jobs[0];
    m_jobs.remove(0);
    m_busy = true;
    // Tells cancelEventCallback which event's callback is in progress. Bank jobs use 0, which
    // postEvent does not hand out as a playing id.
    m_callbackPlayingId = job.kind == Job::kEventCallback ? job.info.playingId : 0;
    // The job runs unlocked because readBank, dropBank and any kit call made by a callback take
    // the mutex themselves.
    lock.unlock();
    runJob(job);
    lock.lock();
    m_busy = false;
    m_callbackPlayingId = 0;
    // Wakes all waiters because waitIdle and cancelEventCallback share this condition but wait for
    // different things.
    m_idle.notify_all();
  }
  m_idle.notify_all();
}

void KtSoundKit::runJob(const Job& job) {
  if (job.kind == Job::kEventCallback) {
    KtSoundKitCallbackInfo info = job.info;
    // The label points into this job, so a callback that wants to keep it must copy it. It is
    // filled in here because a pointer set when queueing would refer to another copy of the job.
    info.label = job.callbackType == KtSoundKitCallback::kMarker ? job.label : nullptr;
    job.eventCallback(job.callbackType, info);
    return;
  }
  // The delay holds up the whole queue, so event callbacks behind a bank job wait as well.
  if (bankDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(bankDelayMs));
  const int32_t result = job.kind == Job::kLoadBank ? readBank(job.name, job.poolId, job.bankId) : dropBank(job.bankId);
  // Called after the bank list is up to date, so inside a successful load's callback isBankLoaded
  // already answers true.
  job.bankCallback(job.bankId, result, job.cookie);
}
