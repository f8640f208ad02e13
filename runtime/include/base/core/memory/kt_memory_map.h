// One memory map: the tree of named pools that a memory-map file describes.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_address_space.h"
#include "base/core/memory/kt_pool_factory.h"

class KtIXmlReader;
class KtMemorySystem;

class KtMemoryMap {
public:
  struct PoolEntry {
    KtIAllocPool* pool;
    KtPoolFactory* factory;
  };
  struct PoolRecord {
    KtIAllocPool* pool;
    void* memory;               // the block the pool manages, or null
    KtIAllocPool* memorySource; // where that block came from
  };

  KtMemoryMap(KtIAllocPool* allocator, KtMemorySystem** fakeVirtualPools, KtAddressSpace** fakeAddressSpaces,
              uint32_t fakeCount, uintptr_t trackingHook);
  virtual ~KtMemoryMap();
  KtMemoryMap(const KtMemoryMap&) = delete;
  KtMemoryMap& operator=(const KtMemoryMap&) = delete;

  // 22 when the tag is registered already (tags compare without case).
  [[nodiscard]] KtErrorCode registerFactory(KtPoolFactory* factory);
  // Builds the pools of one file: 22 unreadable document, no "memorymap" root or no "name";
  // the first pool failure (87 missing or refused size, 88 pool not built) otherwise. Each
  // refused value is one log line naming source (the file), element, attribute and value;
  // refused settings keep the inherited value and are warnings.
  [[nodiscard]] KtErrorCode load(KtIXmlReader& reader, const char* source = nullptr);
  // The first pool built under that name (case-sensitive, on its first 31 characters, the
  // length a pool name holds), or null.
  virtual KtIAllocPool* findPool(const char* poolName);

  const char* getName() const { return m_name.c_str(); }
  uint32_t getPoolCount() const { return m_pools.count(); }
  KtIAllocPool* getPool(uint32_t index) { return m_pools[index].pool; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  uintptr_t getTrackingHook() const { return m_trackingHook; }
  // The fake-virtual pool for a page size: the highest index whose address space has that
  // granularity, else index 0; null when there is none.
  KtIAllocPool* fakeVirtualPoolFor(uint32_t pagesize);

private:
  struct Loader;
  void destroyRecord(const PoolRecord& record);

  KtFixedString<32> m_name;
  KtIAllocPool* m_allocator;
  KtMemorySystem** m_fakeVirtualPools;
  KtAddressSpace** m_fakeAddressSpaces;
  uint32_t m_fakeCount;
  uintptr_t m_trackingHook;
  KtPooledList<KtPoolFactory*> m_factories;
  KtHashMap<const char*, PoolEntry> m_poolTable;
  KtVector<PoolRecord> m_pools;
};
