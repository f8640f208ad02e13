// The sound kit's memory manager, implemented on the engine's pools: at most twenty pool records
// that the kit addresses by index, the first four given engine pools, and the kit's memory entry
// points over the one installed manager.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>
#include <utility>

class KtIAllocPool;
struct KtSoundKitMemoryHooks;

// A pool over a block taken from a parent pool, guarded by its own mutex, that gives the block
// back when destroyed (the base order makes the pool go first, then the block).
struct KtPoolBlockReturn {
  KtIAllocPool* parent = nullptr;
  void* block = nullptr;
  ~KtPoolBlockReturn();
};
template <class Pool>
class KtOwnedBlockPool : private KtPoolBlockReturn, public KtLockedPool<Pool> {
public:
  template <class... Args>
  KtOwnedBlockPool(KtIAllocPool* parentPool, void* ownBlock, Args&&... args)
      : KtPoolBlockReturn{parentPool, ownBlock}, KtLockedPool<Pool>(std::forward<Args>(args)...) {}
  KtIAllocPool* parentPool() const { return parent; }
};

class KtSoundMemoryManager {
public:
  static constexpr uint32_t kRecordCount = 20;
  // Records 0 to 3 hold the engine's stream-manager, stream I/O, default and lower-engine pools.
  static constexpr uint32_t kEngineRecords = 4;

  struct Record {
    KtIAllocPool* pool = nullptr;
    char name[32] = {};
    uint32_t attributes = 0;
    uint32_t blockSize = 0;
    uint32_t blockAlign = 0;
    uint32_t allocAlign = 1;
    uint8_t inUse = 0;
    uint8_t ownsPool = 0;
    void* freeList = nullptr;
    uint32_t nameHash = 0;  // djb2 of name; 0 when the record has no name
  };

  // allocator: the general pool; engine: the four engine pools of records 0 to 3 (entries may be null).
  KtSoundMemoryManager(KtIAllocPool* allocator, KtIAllocPool* const engine[kEngineRecords]);
  virtual ~KtSoundMemoryManager();
  KtSoundMemoryManager(const KtSoundMemoryManager&) = delete;
  KtSoundMemoryManager& operator=(const KtSoundMemoryManager&) = delete;

  // 1 when no record is free, 17 for a name already registered.
  [[nodiscard]] virtual KtErrorCode registerPool(KtIAllocPool* pool, const char* name, uint32_t attributes,
                                                 uint32_t allocAlign);
  // 1 when absent or one of the first four records (2 reported when absent).
  [[nodiscard]] virtual KtErrorCode unregisterPool(const char* name);
  // The record index, or -1 with 2 reported.
  int32_t findPoolByName(const char* name);

  // The kit's entry points (kit codes; see the hooks below).
  int32_t createPool(void* memory, uint32_t size, uint32_t blockSize, uint32_t attributes, uint32_t blockAlign);
  int32_t destroyPool(int32_t id);
  int32_t checkPoolId(int32_t id);
  uint32_t getPoolAttributes(int32_t id);
  void* allocate(int32_t id, uint32_t size);
  void* allocateAligned(int32_t id, uint32_t size, uint32_t align);
  void* getBlock(int32_t id);
  int32_t free(int32_t id, void* block);
  uint32_t getBlockSize(int32_t id);

  const Record& record(uint32_t index) const { return m_records[index]; }
  uint32_t poolsInUse() const { return m_poolsInUse; }

private:
  Record* valid(int32_t id);
  void releaseRecord(Record& record);
  int32_t buildPool(Record& record, void* memory, uint32_t size);

  KtIAllocPool* m_allocator;
  KtMutex m_mutex;
  uint32_t m_poolsInUse = 0;
  Record m_records[kRecordCount];
};

// Stands in when the kit does not run: registering and unregistering succeed without effect.
class KtNullSoundMemoryManager : public KtSoundMemoryManager {
public:
  KtNullSoundMemoryManager();
  KtErrorCode registerPool(KtIAllocPool*, const char*, uint32_t, uint32_t) override { return 0; }
  KtErrorCode unregisterPool(const char*) override { return 0; }
};

// The kit's memory entry points over the one installed manager.
namespace KtSoundMemoryHooks {
// 2 for null, else 1.
int32_t initialise(KtSoundMemoryManager* manager);
bool isInitialised();
void terminate();
// The table handed to the kit.
const KtSoundKitMemoryHooks* table();
} // namespace KtSoundMemoryHooks
