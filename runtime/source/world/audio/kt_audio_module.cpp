// The audio module: pools, settings, the sound system and the audio component factories.
#include "world/audio/kt_audio_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_hooks.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_sound_kit.h"
#include "world/audio/kt_audio_components.h"
#include "world/audio/kt_sound_memory_manager.h"
#include "world/kt_game_object_builder_module.h"

#include <cctype>

// Brings the audio side of the game up and takes it down again. resolveModules comes first;
// initialise then gathers a setup for initialiseWith, which finds the memory pools, reads the
// settings, creates the sound system, registers the bank pools with its memory manager and last
// registers the component factories. Later steps use what earlier ones stored in members, so the
// order is fixed. While running, updateStep passes the frame time on. shutdown goes back from the
// factories to the pools, because the factories were given the sound system and the sound system
// was given the pools.
KT_DEFINE_TYPE(KtAudioModule, "AudioModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtAudioModule);

namespace {
using KtChildHeap = KtOwnedBlockPool<KtMemoryHeap>;

// Lookup order of the kit pools (a missing one is reported in this order), and where each goes.
struct PoolName {
  const char* name;
  // Index into m_pools, so rows can be reordered without moving a pool to another slot.
  uint32_t slot;
};
constexpr PoolName kKitPools[] = {
    {"VYR_AUDIO_GENERAL", KtSoundPool::kGeneral},
    {"VYR_AUDIO_STREAM_MANAGER", KtSoundPool::kStreamManager},
    {"VYR_AUDIO_MONITOR_QUEUE", KtSoundPool::kMonitorQueue},
    {"VYR_AUDIO_MONITOR", KtSoundPool::kMonitor},
    {"VYR_AUDIO_COMMUNICATION", KtSoundPool::kCommunication},
    {"VYR_AUDIO_STREAM_IO_HEAP", KtSoundPool::kStreamIo},
    {"VYR_AUDIO_DEFAULT_HEAP", KtSoundPool::kDefault},
    {"VYR_AUDIO_LE_DEFAULT_HEAP", KtSoundPool::kLowerEngineDefault},
};
constexpr uint32_t kAttrPhysicalHeap = KtSoundKitPoolAttr::kPhysical;
constexpr uint32_t kPhysicalAlign = 2048;

// An absent store or key gives an empty string and success; only a value too long for out becomes
// an error.
KtErrorCode readString(KtConfigStore* config, const char* key, KtStringRef& out) {
  if (config == nullptr) {
    out.data()[0] = 0;
    return 0;
  }
  const KtErrorCode code = config->getString(key, out, "");
  // A missing key takes the default; a value that does not fit is an error of the data.
  return code == KtErr::kOverflow ? KT_FAIL(code, "Audio: %s is too long", key) : 0;
}

// Reports leftovers and frees nothing. KT_FAIL serves as the log here and its code is dropped, so
// teardown carries on.
void reportInUse(KtIAllocPool* pool) {
  if (pool == nullptr || pool->getUsedSize() == 0) return;
  KtPoolStatistics statistics;
  (void)pool->getStatistics(&statistics);  // read for the report below
  (void)KT_FAIL(KtErr::kFailed, "Audio: pool %s still holds %u bytes in %u blocks", pool->getName(),
                pool->getUsedSize(), statistics.liveCount);
}
} // namespace

KtAudioModule::~KtAudioModule() { (void)shutdown(); }

// Splits a comma-separated list, trims white space and skips empty entries. With "A , ,B" the
// first pass stores A, the second finds last == first and stores nothing, the third stores B, and
// the result is 2. Null text counts as empty, and names past max are dropped without a report.
uint32_t KtAudioModule::splitPoolList(const char* text, char names[][64], uint32_t max) {
  uint32_t count = 0;
  const char* at = text != nullptr ? text : "";
  while (*at != 0 && count < max) {
    const char* end = at;
    while (*end != 0 && *end != ',') ++end;
    const char* first = at;
    const char* last = end;
    while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
    if (last > first) {
      // 63 characters plus the terminator fill the 64-byte row; a longer name is cut, and the pool
      // lookup then uses the cut form.
      const size_t length = static_cast<size_t>(last - first) < 63 ? static_cast<size_t>(last - first) : 63;
      for (size_t i = 0; i < length; ++i) names[count][i] = first[i];
      names[count][length] = 0;
      ++count;
    }
    // Steps past a comma but stays on the terminator, which is what ends the loop after the last
    // entry.
    at = *end == ',' ? end + 1 : end;
  }
  return count;
}

// Both types are checked before either member is set, which makes the static_casts valid and
// leaves the members untouched on failure.
KtErrorCode KtAudioModule::resolveModules(KtModuleSystem* system) {
  KtModule* application = system->findModule("Application");
  KtModule* builder = system->findModule("GameObjectBuilder");
  KT_FAIL_IF(application == nullptr || !KtObjectTypeInfo::isA(application->getType(), &KtApplicationModule::s_typeInfo),
             KtErr::kInvalid, "AudioModule: no \"Application\" module");
  KT_FAIL_IF(builder == nullptr || !KtObjectTypeInfo::isA(builder->getType(), &KtGameObjectBuilderModule::s_typeInfo),
             KtErr::kInvalid, "AudioModule: no \"GameObjectBuilder\" module");
  m_application = static_cast<KtApplicationModule*>(application);
  m_objectBuilder = static_cast<KtGameObjectBuilderModule*>(builder);
  return 0;
}

KtErrorCode KtAudioModule::initialise() {
  KtAudioModuleSetup setup;
  // A missing module is not an error yet: null maps make initialiseWith fail, while a null config
  // reads as empty settings and null definitions skip the factories.
  setup.maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  setup.config = m_application != nullptr ? m_application->getConfigStore() : nullptr;
  setup.definitions = m_objectBuilder != nullptr ? m_objectBuilder->getDefinitions() : nullptr;
  setup.resourcesFolder = KtPath::getBundleResourcesFolder();
  const KtDevice* device = KtDevice::getInfo();
  // An unknown device counts as tier 0 and so gets the low-tier sample rate.
  setup.performanceTier = device != nullptr ? device->tier : 0;
  return initialiseWith(setup);
}

// Stops at the first pool that map UPDATE does not have. What was found before that stays in the
// members, so the caller has to run releasePools on failure.
KtErrorCode KtAudioModule::findPools(const KtAudioModuleSetup& setup) {
  m_heap = setup.maps->findPool("UPDATE", "VYR_AUDIO_MODULE");
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "AudioModule: no pool VYR_AUDIO_MODULE in map UPDATE");
  for (const PoolName& pool : kKitPools) {
    m_pools[pool.slot] = setup.maps->findPool("UPDATE", pool.name);
    KT_FAIL_IF(m_pools[pool.slot] == nullptr, KtErr::kMissingObject, "AudioModule: no pool %s in map UPDATE", pool.name);
  }
  KtFixedString<1024> list;
  if (KtErrorCode code = readString(setup.config, "Audio.bankHeapPools", list)) return code;
  char names[kMaxBankPools][64];
  const uint32_t count = splitPoolList(list.c_str(), names, kMaxBankPools);
  for (uint32_t i = 0; i < count; ++i) {
    m_bankHeapPools[i] = setup.maps->findPool("UPDATE", names[i]);
    KT_FAIL_IF(m_bankHeapPools[i] == nullptr, KtErr::kMissingObject, "AudioModule: no bank pool %s in map UPDATE",
               names[i]);
    // Raised only once the pool is known to exist, so registerBankPools never meets a null entry
    // below the count.
    m_bankHeapPoolCount = i + 1;
  }
  if (KtErrorCode code = readString(setup.config, "Audio.bankPhysicalPools", list)) return code;
  return makeChildHeaps(setup, list.c_str());
}

// One mutex-guarded heap over the whole of each listed pool; a pool of capacity 0 gets none.
KtErrorCode KtAudioModule::makeChildHeaps(const KtAudioModuleSetup& setup, const char* list) {
  char names[kMaxBankPools][64];
  const uint32_t count = splitPoolList(list, names, kMaxBankPools);
  for (uint32_t i = 0; i < count; ++i) {
    KtIAllocPool* parent = setup.maps->findPool("UPDATE", names[i]);
    KT_FAIL_IF(parent == nullptr, KtErr::kMissingObject, "AudioModule: no physical bank pool %s in map UPDATE",
               names[i]);
    // Counts slots, not heaps. With three names of which the second has capacity 0, the count ends
    // at 3 and slot 1 stays null, which registerBankPools skips.
    m_bankPhysicalPoolCount = i + 1;
    const uint32_t capacity = parent->getCapacity();
    if (capacity == 0) continue;
    // The block takes the whole capacity, so the parent must still be unused; a pool listed twice
    // fails on its second turn. Alignment 1 asks for no padding that could push the request over
    // the capacity.
    void* block = parent->allocateAligned(capacity, 1);
    KT_FAIL_IF(block == nullptr, KtErr::kNoMemory, "AudioModule: pool %s cannot give its %u bytes", names[i], capacity);
    KtChildHeap* heap = ktPoolNew<KtChildHeap>(m_heap, parent, block, block, capacity, KtPoolParams("unknown"));
    if (heap == nullptr) {
      (void)parent->deallocate(block);  // handed straight back; the parent reports a refusal itself
      return KT_FAIL(KtErr::kNoMemory, "AudioModule: no room for the child heap of %s", names[i]);
    }
    KtPoolHooks::subPoolCreated(parent, heap);
    char name[32];
    (void)KtString::format(name, sizeof(name), "%s_CHILD", parent->getName());
    (void)heap->setName(name);  // a cut name only shortens the label
    m_bankChildHeaps[i] = heap;
  }
  return 0;
}

KtErrorCode KtAudioModule::initialiseWith(const KtAudioModuleSetup& setup) {
  KT_FAIL_IF(setup.maps == nullptr, KtErr::kMissingObject, "AudioModule: no memory maps");
  // Only a failure here releases the pools at once. After a later failure the members keep what
  // was built until shutdown, which the destructor also runs.
  if (KtErrorCode code = findPools(setup)) {
    releasePools();
    return code;
  }
  KtFixedString<1024> dataPath;
  KtFixedString<64> language;
  if (KtErrorCode code = readString(setup.config, "Audio.dataPath", dataPath)) return code;
  if (KtErrorCode code = readString(setup.config, "Audio.language", language)) return code;
  // The data path ends with "/": the kit appends its file names directly.
  KtFixedString<1024> basePath;
  (void)KtString::format(basePath.data(), 1024, "%s/%s", setup.resourcesFolder, dataPath.c_str());

  KtSoundSystemConfig config;
  config.allocator = m_heap;
  config.kind = KtSoundSystemConfig::kKindKit;
  config.pools = m_pools;
  config.basePath = basePath.c_str();
  config.language = language.c_str();
  config.nearDistanceSq = kNearDistanceSq;
  config.sampleRate = setup.performanceTier == 0 ? kLowTierSampleRate : kSampleRate;
  config.kitName = setup.kitName != nullptr ? setup.kitName : KtSoundKit::defaultVariant();
  // Has to precede create, which returns null without a factory pool. destroy frees to the same
  // pool, so the setting must still be m_heap at shutdown.
  KtSoundSystem::setFactoryAllocator(m_heap);
  m_soundSystem = KtSoundSystem::create(config);
  // A kit that does not start does not lead here, since create falls back to the do-nothing
  // system; null means that even that one could not be made.
  KT_FAIL_IF(m_soundSystem == nullptr, KtErr::kNotAllowed, "AudioModule: no sound system");
  if (KtErrorCode code = registerBankPools()) return code;
  return registerFactories(setup.definitions);
}

KtErrorCode KtAudioModule::registerBankPools() {
  KtSoundMemoryManager* manager = m_soundSystem->getMemoryManager();
  for (uint32_t i = 0; i < m_bankHeapPoolCount; ++i) {
    KtIAllocPool* pool = m_bankHeapPools[i];
    if (KtErrorCode code = manager->registerPool(pool, pool->getName(), KtSoundKitPoolAttr::kManagerAllocates, 1))
      return code;
  }
  for (uint32_t i = 0; i < m_bankPhysicalPoolCount; ++i) {
    KtIAllocPool* heap = m_bankChildHeaps[i];
    if (heap == nullptr) continue;
    if (KtErrorCode code = manager->registerPool(heap, heap->getName(), kAttrPhysicalHeap, kPhysicalAlign)) return code;
  }
  return 0;
}

KtErrorCode KtAudioModule::registerFactories(KtGameObjectDefinitions* definitions) {
  // Without definitions the sound system still runs, just without component factories.
  if (definitions == nullptr) return 0;
  // Stored before the call, so shutdown also unregisters after a registration that returned an
  // error.
  m_definitions = definitions;
  return KtAudioComponents::registerFactories(*definitions, m_heap, m_soundSystem, m_factories);
}

KtErrorCode KtAudioModule::updateStep(const KtFrameTime& time) {
  if (m_soundSystem == nullptr) return 0;
  const KtErrorCode code = m_soundSystem->update(static_cast<float>(time.realDelta));
  return code != 0 ? KT_FAIL(code, "AudioModule: the sound system's update failed") : 0;
}

// Walks the full arrays rather than the counts, so it also suits a findPools that stopped midway.
// Pools that were looked up are only forgotten; child heaps were made by this module and are
// deleted.
void KtAudioModule::releasePools() {
  for (KtIAllocPool*& pool : m_pools) {
    reportInUse(pool);
    pool = nullptr;
  }
  for (uint32_t i = 0; i < kMaxBankPools; ++i) {
    reportInUse(m_bankHeapPools[i]);
    m_bankHeapPools[i] = nullptr;
  }
  for (uint32_t i = 0; i < kMaxBankPools; ++i) {
    KtIAllocPool* heap = m_bankChildHeaps[i];
    if (heap == nullptr) continue;
    reportInUse(heap);
    // The hook is given the heap and its parent, so it has to run before the heap is deleted.
    KtPoolHooks::subPoolDestroyed(static_cast<KtChildHeap*>(heap)->parentPool(), heap);
    ktPoolDelete(m_heap, static_cast<KtChildHeap*>(heap));
    m_bankChildHeaps[i] = nullptr;
  }
  m_bankHeapPoolCount = 0;
  m_bankPhysicalPoolCount = 0;
}

// A second call, such as the destructor's after an explicit shutdown, finds the members already
// null and has nothing left to do.
KtErrorCode KtAudioModule::shutdown() {
  if (m_definitions != nullptr) KtAudioComponents::unregisterFactories(*m_definitions, m_heap, m_factories);
  m_definitions = nullptr;
  // Sets m_soundSystem to null. It must come before releasePools, because the bank pools and child
  // heaps are registered with this system's memory manager.
  KtSoundSystem::destroy(m_soundSystem);
  releasePools();
  return 0;
}
