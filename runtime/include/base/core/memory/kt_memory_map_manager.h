// Owns the three memory maps ("APPLICATION", "UPDATE", "RENDER") and finds pools by map and
// pool name for every module and system.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlReader;
class KtMemoryMap;
class KtMemorySystem;
struct KtAddressSpace;

class KtMemoryMapManager {
public:
  // Called once per pool, in creation order, after its map loaded.
  using PoolCreated = KtDelegate<void(KtIAllocPool*, const char*)>;
  static constexpr uint32_t kMapCount = 3;

  KtMemoryMapManager() = default;
  virtual ~KtMemoryMapManager();
  KtMemoryMapManager(const KtMemoryMapManager&) = delete;
  KtMemoryMapManager& operator=(const KtMemoryMapManager&) = delete;

  void setCallbacks(const PoolCreated& poolCreated, const PoolCreated& second);
  // Creates the fake-virtual pool; 12 when it cannot be had. The regions are unused here.
  [[nodiscard]] KtErrorCode init(const void* platformRegions, uint32_t count);
  [[nodiscard]] KtErrorCode createFakeVirtualPools(uint32_t count);
  // Loads a map into slot index (0 "APPLICATION", 1 "UPDATE", 2 "RENDER"): 12 when the map
  // cannot be allocated (slot null); the load's code otherwise, the map kept as far as built.
  [[nodiscard]] KtErrorCode loadMap(KtIXmlReader& reader, uintptr_t trackingHook, uint32_t index,
                                    const char* source = nullptr);
  // The pool of the last loaded map with that name (case-sensitive); null when unknown.
  KtIAllocPool* findPool(const char* mapName, const char* poolName);
  KtMemoryMap* getMap(uint32_t index) const { return index < kMapCount ? m_maps[index] : nullptr; }

private:
  void destroyMap(uint32_t index);

  KtMemoryMap* m_maps[kMapCount] = {};
  KtAddressSpace** m_fakeAddressSpaces = nullptr;
  KtMemorySystem** m_fakeVirtualPools = nullptr;
  uint32_t m_fakeCount = 0;
  PoolCreated m_poolCreated;
  PoolCreated m_secondCallback;
};
