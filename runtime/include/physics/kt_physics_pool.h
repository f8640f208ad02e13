// Fixed-capacity block pools of the physics world: one record and its handle per block.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtIAllocPool;

// Each block starts with a header word: the next free block while released, the owning pool
// while in use. Callers see the block plus headerSize. Storage is committed as blocks are first
// used.
class KtPhysicsPool {
public:
  KtPhysicsPool(KtIAllocPool* heap, uint32_t capacity, uint32_t elementSize, uint32_t alignment);
  ~KtPhysicsPool();
  KtPhysicsPool(const KtPhysicsPool&) = delete;
  KtPhysicsPool& operator=(const KtPhysicsPool&) = delete;

  // 12 (reported) when the storage of a non-empty pool could not be allocated.
  [[nodiscard]] KtErrorCode getInitResult() const { return m_initResult; }
  // A block cleared when first handed out (a reused one keeps what it held), or null when the
  // pool is full.
  void* acquire(bool lock);
  // False, changing nothing, when the block's header does not name this pool (a second
  // release, or a block of another pool).
  bool release(void* pointer, bool lock);
  // Whether pointer is a block handed out by this pool.
  bool owns(const void* pointer) const;

  uint32_t getCapacity() const { return m_capacity; }
  uint32_t getUsed() const { return m_used; }
  uint32_t getPeak() const { return m_peak; }
  uint32_t getStride() const { return m_stride; }
  KtMutex& getMutex() { return m_mutex; }

private:
  uint8_t* m_storage = nullptr;
  void* m_freeHead = nullptr;  // released blocks, last released first
  uint32_t m_fresh = 0;  // blocks from here on were never handed out
  uint32_t m_stride = 0;
  uint32_t m_capacity = 0;
  uint32_t m_used = 0;
  uint32_t m_headerSize = 0;
  KtIAllocPool* m_heap;
  KtMutex m_mutex;
  uint32_t m_peak = 0;
  KtErrorCode m_initResult = KtErr::kOk;
};

// A row of pools made on demand: the small-geometry pool of the world.
class KtPhysicsMultiPool {
public:
  KtPhysicsMultiPool(KtIAllocPool* heap, uint32_t poolCount, uint32_t poolCapacity, uint32_t elementSize,
                     uint32_t alignment);
  ~KtPhysicsMultiPool();
  KtPhysicsMultiPool(const KtPhysicsMultiPool&) = delete;
  KtPhysicsMultiPool& operator=(const KtPhysicsMultiPool&) = delete;

  // 12 (reported) when the sub-pool array could not be allocated.
  [[nodiscard]] KtErrorCode getInitResult() const { return m_initResult; }
  // A block of the first sub-pool with room, creating a sub-pool when needed (unless noGrow);
  // null when every sub-pool is full and no slot is left, or a sub-pool cannot be made.
  void* acquire();
  bool release(void* pointer);

  uint32_t getPoolCount() const { return m_poolCount; }
  uint32_t getPoolCapacity() const { return m_poolCapacity; }
  uint32_t getTotalCapacity() const { return m_totalCapacity; }
  uint32_t getUsed() const { return m_used; }
  uint32_t getPeak() const { return m_peak; }
  // Sub-pools made so far.
  uint32_t getLivePools() const;
  void setNoGrow(bool noGrow) { m_noGrow = noGrow ? 1 : 0; }

private:
  KtPhysicsPool** m_pools = nullptr;
  uint32_t m_elementSize;
  uint32_t m_alignment;
  uint32_t m_poolCount;
  uint32_t m_poolCapacity;
  uint32_t m_totalCapacity;
  uint32_t m_used = 0;
  KtIAllocPool* m_heap;
  uint8_t m_noGrow = 0;
  KtMutex m_mutex;
  uint32_t m_peak = 0;
  KtErrorCode m_initResult = KtErr::kOk;
};
