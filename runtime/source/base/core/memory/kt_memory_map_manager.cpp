// The memory-map manager: fake-virtual pools, the three map slots and pool lookup.
#include "base/core/memory/kt_memory_map_manager.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"

#include <new>

// Keeps the loaded maps and the fake-virtual pools they borrow, all in blocks from the default
// memory system. The pools have to exist before loadMap, because a map takes the array pointers
// and the count when it is constructed and does not see later ones. Teardown therefore destroys
// the maps first, then each fake pool, then the two arrays.
KtMemoryMapManager::~KtMemoryMapManager() {
  // the maps go in the order RENDER, UPDATE, APPLICATION: later maps may use earlier pools
  for (uint32_t index : {2u, 1u, 0u}) destroyMap(index);
  KtMemorySystem& system = KtMemorySystem::getDefault();
  for (uint32_t i = 0; m_fakeVirtualPools && i < m_fakeCount; ++i) {
    if (!m_fakeVirtualPools[i]) continue;
    m_fakeVirtualPools[i]->~KtMemorySystem();
    ktPoolFree(&system, m_fakeVirtualPools[i]);
  }
  if (m_fakeVirtualPools) ktPoolFree(&system, m_fakeVirtualPools);
  if (m_fakeAddressSpaces) ktPoolFree(&system, m_fakeAddressSpaces);
}

void KtMemoryMapManager::destroyMap(uint32_t index) {
  KtMemoryMap* map = m_maps[index];
  if (!map) return;
  // The slot is emptied before the map is destructed, so a findPool made meanwhile skips it.
  m_maps[index] = nullptr;
  map->~KtMemoryMap();
  ktPoolFree(&KtMemorySystem::getDefault(), map);
}

void KtMemoryMapManager::setCallbacks(const PoolCreated& poolCreated, const PoolCreated& second) {
  m_poolCreated = poolCreated;
  m_secondCallback = second;
}

KtErrorCode KtMemoryMapManager::init(const void* platformRegions, uint32_t count) {
  (void)platformRegions;
  (void)count;
  return createFakeVirtualPools(1);
}

KtErrorCode KtMemoryMapManager::createFakeVirtualPools(uint32_t count) {
  if (m_fakeVirtualPools) return KtError::setLast(KtErr::kAlreadyStarted);
  KtMemorySystem& system = KtMemorySystem::getDefault();
  const uint32_t words = count * static_cast<uint32_t>(sizeof(void*));
  auto** spaces = static_cast<KtAddressSpace**>(system.allocateAligned(words, alignof(void*)));
  auto** pools = static_cast<KtMemorySystem**>(system.allocateAligned(words, alignof(void*)));
  if (!spaces || !pools) {
    ktPoolFree(&system, spaces);
    ktPoolFree(&system, pools);
    return KtError::setLast(KtErr::kNoMemory);
  }
  for (uint32_t i = 0; i < count; ++i) {
    // While a space is null no granularity can match it, and KtMemoryMap::fakeVirtualPoolFor falls
    // back to pool 0.
    spaces[i] = nullptr;
    void* block = system.allocateAligned(sizeof(KtMemorySystem), alignof(KtMemorySystem));
    pools[i] = block ? new (block) KtMemorySystem(KtPoolParams(0, "FakeVirtual", 0), true, true) : nullptr;
    if (!pools[i]) {
      // Entry i is the one that failed, so only those before it are destructed: with i = 2, pools
      // 0 and 1.
      for (uint32_t j = 0; j < i; ++j) {
        pools[j]->~KtMemorySystem();
        ktPoolFree(&system, pools[j]);
      }
      ktPoolFree(&system, spaces);
      ktPoolFree(&system, pools);
      return KtError::setLast(KtErr::kNoMemory);
    }
  }
  // The members are set only once every pool is built, so a failed call leaves them untouched and
  // can be repeated.
  m_fakeAddressSpaces = spaces;
  m_fakeVirtualPools = pools;
  m_fakeCount = count;
  return 0;
}

KtErrorCode KtMemoryMapManager::loadMap(KtIXmlReader& reader, uintptr_t trackingHook, uint32_t index,
                                        const char* source) {
  if (index >= kMapCount) return KtError::setLast(KtErr::kInvalid);
  // pools handed out from a loaded map stay valid: a slot is loaded once
  if (m_maps[index]) return KtError::setLast(KtErr::kAlreadyStarted);
  KtMemorySystem& system = KtMemorySystem::getDefault();
  void* block = system.allocateAligned(sizeof(KtMemoryMap), alignof(KtMemoryMap));
  if (!block) return KtError::setLast(KtErr::kNoMemory);
  KtMemoryMap* map = new (block) KtMemoryMap(&system, m_fakeVirtualPools, m_fakeAddressSpaces, m_fakeCount, trackingHook);
  // The slot is filled before load runs: a map whose load fails stays owned here, and another
  // loadMap for this index answers kAlreadyStarted.
  m_maps[index] = map;
  if (KtErrorCode code = map->load(reader, source)) return code;
  // Announced only after the whole map has loaded, parents before children, since the loader lists
  // a pool before building those nested in it.
  if (!m_poolCreated.isEmpty())
    for (uint32_t i = 0; i < map->getPoolCount(); ++i) m_poolCreated(map->getPool(i), map->getName());
  return 0;
}

KtIAllocPool* KtMemoryMapManager::findPool(const char* mapName, const char* poolName) {
  KtIAllocPool* found = nullptr;
  // The loop goes on after a match, so if two maps share a name the higher slot decides.
  for (KtMemoryMap* map : m_maps)
    if (map && mapName && KtString::compare(map->getName(), mapName) == 0) found = map->findPool(poolName);
  return found;
}
