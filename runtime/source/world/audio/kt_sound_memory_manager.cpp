// The sound kit's memory manager and its entry points.
#include "world/audio/kt_sound_memory_manager.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "platform/host/kt_sound_kit.h"

#include <atomic>

// Keeps a fixed table of pool records and serves the sound kit's memory calls from it; a record's
// index is the pool id the kit holds. The first kEngineRecords records can carry pools passed to
// the constructor, while others get a caller's pool from registerPool or one built by createPool
// and buildPool. releaseRecord takes a record out of use again, whichever way it was filled. The
// kit enters through four plain functions that forward to the manager set by
// KtSoundMemoryHooks::initialise and report failure while none is set.
KtPoolBlockReturn::~KtPoolBlockReturn() {
  if (block != nullptr) (void)parent->deallocate(block);  // the parent reports a refused free itself
}

namespace {
using KtLockedHeapBlockPool = KtOwnedBlockPool<KtMemoryHeap>;
using KtLockedSlotBlockPool = KtOwnedBlockPool<KtMemorySlot>;

// Never returns 0, so a lookup can't match a record that createPool filled, whose hash stays
// unset.
uint32_t nameHash(const char* name) {
  const uint32_t hash = KtHash::djb2Bytes(name, static_cast<uint32_t>(KtString::length(name)));
  return hash != 0 ? hash : 1;  // 0 marks a record without a name
}
} // namespace

KtSoundMemoryManager::KtSoundMemoryManager(KtIAllocPool* allocator, KtIAllocPool* const engine[kEngineRecords])
    : m_allocator(allocator) {
  // The engine pools are only stored here; their records stay free until createPool claims them.
  for (uint32_t i = 0; i < kEngineRecords; ++i) m_records[i].pool = engine != nullptr ? engine[i] : nullptr;
}

KtSoundMemoryManager::~KtSoundMemoryManager() {
  for (uint32_t i = 0; i < kRecordCount; ++i)
    if (m_records[i].inUse) releaseRecord(m_records[i]);
}

// Common exit for created, registered and engine pools, and also the undo step when createPool
// fails. It destroys only a pool marked ownsPool. The record must be in use, because the pool
// count drops with it.
void KtSoundMemoryManager::releaseRecord(Record& record) {
  if (record.ownsPool && record.pool != nullptr) {
    KtIAllocPool* pool = record.pool;
    // The pool lives in memory from m_allocator, so its destructor is called by hand before that
    // memory is returned.
    pool->~KtIAllocPool();
    ktPoolFree(m_allocator, pool);
    record.pool = nullptr;
  }
  // Freed after the pool, because a slot pool uses this array as its index table.
  if (record.freeList != nullptr) ktPoolFree(m_allocator, record.freeList);
  // The distance from the start of the table is the record's index. An engine record keeps its
  // pool through the reset, so a later createPool can claim it again; a pool destroyed above is
  // already null here.
  const bool engineRecord = &record - m_records < static_cast<ptrdiff_t>(kEngineRecords);
  KtIAllocPool* keep = engineRecord ? record.pool : nullptr;
  record = Record{};
  record.pool = keep;
  if (m_poolsInUse > 0) --m_poolsInUse;
}

// Adds a pool that stays the caller's: ownsPool is not set, so releasing the record never destroys
// it. Names must be unique among the records in use, and a full table gives kNotAllowed.
KtErrorCode KtSoundMemoryManager::registerPool(KtIAllocPool* pool, const char* name, uint32_t attributes,
                                               uint32_t allocAlign) {
  KtMutexLock lock(m_mutex);
  if (pool == nullptr || name == nullptr) return KtError::setLast(KtErr::kInvalid);
  const uint32_t hash = nameHash(name);
  for (const Record& record : m_records)
    if (record.inUse && record.nameHash == hash && KtString::compare(record.name, name) == 0)
      return KtError::setLast(KtErr::kAlreadyExists);
  // Starts behind the engine records, which are reserved for createPool.
  for (uint32_t i = kEngineRecords; i < kRecordCount; ++i) {
    Record& record = m_records[i];
    if (record.inUse) continue;
    record = Record{};
    record.pool = pool;
    record.attributes = attributes;
    record.allocAlign = allocAlign;
    record.inUse = 1;
    KtString::copyBounded(record.name, name, sizeof(record.name));
    // Hashed from the stored copy, which copyBounded may have shortened, so the hash and the name
    // in a record always agree.
    record.nameHash = nameHash(record.name);
    ++m_poolsInUse;
    return 0;
  }
  return KtError::setLast(KtErr::kNotAllowed);
}

KtErrorCode KtSoundMemoryManager::unregisterPool(const char* name) {
  KtMutexLock lock(m_mutex);
  // findPoolByName locks m_mutex again on the same thread, so the mutex has to be recursive.
  const int32_t index = findPoolByName(name);
  if (index < static_cast<int32_t>(kEngineRecords)) return KtErr::kNotAllowed;  // absent, or a kit pool
  Record& record = m_records[index];
  // Both pointers are dropped first so that releaseRecord only resets the record and lowers the
  // count, leaving the caller's pool alone.
  record.pool = nullptr;
  record.freeList = nullptr;
  releaseRecord(record);
  return 0;
}

// The hash sorts out most records cheaply; the string compare then settles collisions. A null name
// ends as kNotFound, like an unknown one.
int32_t KtSoundMemoryManager::findPoolByName(const char* name) {
  KtMutexLock lock(m_mutex);
  if (name != nullptr) {
    const uint32_t hash = nameHash(name);
    for (uint32_t i = 0; i < kRecordCount; ++i)
      if (m_records[i].inUse && m_records[i].nameHash == hash && KtString::compare(m_records[i].name, name) == 0)
        return static_cast<int32_t>(i);
  }
  (void)KtError::setLast(KtErr::kNotFound);
  return -1;
}

// Takes the lowest free record and returns its index as the id, or -1. Engine records come first
// in the table, so they are handed out before the others.
int32_t KtSoundMemoryManager::createPool(void* memory, uint32_t size, uint32_t blockSize, uint32_t attributes,
                                         uint32_t blockAlign) {
  KtMutexLock lock(m_mutex);
  uint32_t index = 0;
  while (index < kRecordCount && m_records[index].inUse) ++index;
  if (index == kRecordCount) return -1;
  Record& record = m_records[index];
  // Saved across the reset, which would otherwise lose the engine pool.
  KtIAllocPool* engine = record.pool;
  record = Record{};
  record.pool = engine;
  // Marked and counted before the outcome is known, so each failure below can go through
  // releaseRecord, which takes both back.
  record.inUse = 1;
  record.attributes = attributes;
  record.blockSize = blockSize;
  record.blockAlign = blockAlign;
  ++m_poolsInUse;
  if (index < kEngineRecords && engine != nullptr) {
    // An engine pool serves only requests that leave the memory to the manager.
    const bool accepted = (attributes & KtSoundKitPoolAttr::kManagerAllocates) && memory == nullptr;
    // A fixed-block request must find its whole size free in one piece now; other requests are
    // accepted without this test.
    if (accepted && (attributes & KtSoundKitPoolAttr::kFixedBlocks) && engine->getLargestFreeBlock(1) < size) {
      (void)KtError::setLast(KtErr::kFailed);
      releaseRecord(record);
      return -1;
    }
    if (accepted) return static_cast<int32_t>(index);
    // The request fails here and does not move on to a later record, but the engine pool stays in
    // place for the next caller.
    releaseRecord(record);
    return -1;
  }
  record.pool = nullptr;
  // On failure a free list may already hang on the record; releaseRecord frees it.
  if (buildPool(record, memory, size) != 0) {
    releaseRecord(record);
    return -1;
  }
  return static_cast<int32_t>(index);
}

// The four kinds: slot or heap, over the kit's memory or over memory the manager takes.
int32_t KtSoundMemoryManager::buildPool(Record& record, void* memory, uint32_t size) {
  const bool fixed = (record.attributes & KtSoundKitPoolAttr::kFixedBlocks) != 0;
  bool allocates = (record.attributes & KtSoundKitPoolAttr::kManagerAllocates) != 0;
  if (memory == nullptr && !allocates) return -1;
  if (memory == nullptr && allocates) {
    // Block alignment matters only for fixed blocks, whose slots are laid out from the start of
    // this memory.
    memory = m_allocator->allocateAligned(size, fixed && record.blockAlign > 0 ? record.blockAlign : 1);
    if (memory == nullptr) return -1;
  } else {
    // Memory passed in wins over the kManagerAllocates attribute: the manager then neither
    // allocates nor frees it.
    allocates = false;
  }
  // Non-null only for memory taken here. It selects the pool types that receive the block together
  // with its parent allocator.
  void* owned = allocates ? memory : nullptr;
  KtIAllocPool* pool = nullptr;
  if (fixed) {
    // Rounds down: 1000 bytes in blocks of 96 give 10 slots, 960 bytes in use and 40 left over. A
    // block size of 0, or one larger than size, gives no slots and the build fails.
    const uint32_t count = record.blockSize > 0 ? size / record.blockSize : 0;
    // One 4-byte index per slot, so 10 slots need 40 bytes. It is stored on the record at once, so
    // releaseRecord can free it even if the pool is never made.
    record.freeList = count > 0 ? m_allocator->allocateAligned(count * 4, 4) : nullptr;
    if (record.freeList != nullptr) {
      KtSlotPoolParams params(0, "unknown", 0);
      params.count = count;
      params.slotSize = record.blockSize;
      params.indexArray = static_cast<uint32_t*>(record.freeList);
      if (owned != nullptr) {
        pool = ktPoolNew<KtLockedSlotBlockPool>(m_allocator, m_allocator, owned, params, memory, count * record.blockSize);
      } else {
        pool = ktPoolNew<KtMemorySlot>(m_allocator, params, memory, count * record.blockSize);
      }
    }
  } else if (owned != nullptr) {
    pool = ktPoolNew<KtLockedHeapBlockPool>(m_allocator, m_allocator, owned, memory, size, KtPoolParams("unknown"));
  } else {
    pool = ktPoolNew<KtMemoryHeap>(m_allocator, memory, size, KtPoolParams("unknown"));
  }
  if (pool == nullptr) {
    // No pool took over the block, so it is returned here; the record knows nothing of it.
    if (owned != nullptr) ktPoolFree(m_allocator, owned);
    return -1;
  }
  record.pool = pool;
  record.ownsPool = 1;
  return 0;
}

// Turns a kit id into its record. The range is tested before the table is indexed, so -1 from a
// failed createPool gives null.
KtSoundMemoryManager::Record* KtSoundMemoryManager::valid(int32_t id) {
  if (id < 0 || id >= static_cast<int32_t>(kRecordCount) || !m_records[id].inUse) return nullptr;
  return &m_records[id];
}

int32_t KtSoundMemoryManager::destroyPool(int32_t id) {
  KtMutexLock lock(m_mutex);
  Record* record = valid(id);
  if (record == nullptr) return KtSoundKitResult::kFail;
  // Ends a created pool, while an engine or registered pool only loses its record.
  releaseRecord(*record);
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundMemoryManager::checkPoolId(int32_t id) {
  return valid(id) != nullptr ? KtSoundKitResult::kSuccess : KtSoundKitResult::kInvalidPoolId;
}

uint32_t KtSoundMemoryManager::getPoolAttributes(int32_t id) {
  const Record* record = valid(id);
  return record != nullptr ? record->attributes : 0;
}

void* KtSoundMemoryManager::allocate(int32_t id, uint32_t size) {
  Record* record = valid(id);
  return record != nullptr && record->pool != nullptr ? record->pool->allocateAligned(size, record->allocAlign) : nullptr;
}

void* KtSoundMemoryManager::allocateAligned(int32_t id, uint32_t size, uint32_t align) {
  Record* record = valid(id);
  if (record == nullptr || record->pool == nullptr) return nullptr;
  // The record's alignment is a lower limit: a request for 8 on a record with 16 gets 16, and a
  // request for 32 gets 32.
  return record->pool->allocateAligned(size, align > record->allocAlign ? align : record->allocAlign);
}

// Size and alignment come from the values createPool stored, so the caller gives only the id.
void* KtSoundMemoryManager::getBlock(int32_t id) {
  Record* record = valid(id);
  return record != nullptr && record->pool != nullptr ? record->pool->allocateAligned(record->blockSize, record->blockAlign)
                                                      : nullptr;
}

int32_t KtSoundMemoryManager::free(int32_t id, void* block) {
  Record* record = valid(id);
  if (record == nullptr || record->pool == nullptr) return KtSoundKitResult::kFail;
  // The pool reports its own refusal; the kit only learns that the free failed.
  return record->pool->deallocate(block) == 0 ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

uint32_t KtSoundMemoryManager::getBlockSize(int32_t id) {
  const Record* record = valid(id);
  return record != nullptr ? record->blockSize : 0;
}

// With no engine array, each record starts without a pool.
KtNullSoundMemoryManager::KtNullSoundMemoryManager() : KtSoundMemoryManager(nullptr, nullptr) {}

namespace {
std::atomic<KtSoundMemoryManager*> g_manager{nullptr};

int32_t hookCreatePool(void* memory, uint32_t size, uint32_t blockSize, uint32_t attributes, uint32_t blockAlign) {
  // Loaded once into a local, so the null test and the call see the same pointer even if terminate
  // clears it in between. The other hooks do likewise.
  KtSoundMemoryManager* manager = g_manager.load();
  return manager != nullptr ? manager->createPool(memory, size, blockSize, attributes, blockAlign) : -1;
}
int32_t hookDestroyPool(int32_t id) {
  KtSoundMemoryManager* manager = g_manager.load();
  return manager != nullptr ? manager->destroyPool(id) : KtSoundKitResult::kFail;
}
void* hookAllocate(int32_t id, uint32_t size) {
  KtSoundMemoryManager* manager = g_manager.load();
  return manager != nullptr ? manager->allocate(id, size) : nullptr;
}
int32_t hookFree(int32_t id, void* block) {
  KtSoundMemoryManager* manager = g_manager.load();
  return manager != nullptr ? manager->free(id, block) : KtSoundKitResult::kFail;
}
// The table is constant and does not depend on a manager, so the kit can hold it before
// initialise; until then the hooks answer -1, kFail or null.
const KtSoundKitMemoryHooks kHooks = {&hookCreatePool, &hookDestroyPool, &hookAllocate, &hookFree};
} // namespace

// A null manager is refused and leaves the current one set; a second valid call replaces it. The
// pointer is only borrowed.
int32_t KtSoundMemoryHooks::initialise(KtSoundMemoryManager* manager) {
  if (manager == nullptr) return KtSoundKitResult::kFail;
  g_manager.store(manager);
  return KtSoundKitResult::kSuccess;
}

bool KtSoundMemoryHooks::isInitialised() { return g_manager.load() != nullptr; }

// Forgets the manager, which its owner destroys next: no hook may reach it afterwards.
void KtSoundMemoryHooks::terminate() { g_manager.store(nullptr); }

const KtSoundKitMemoryHooks* KtSoundMemoryHooks::table() { return &kHooks; }
