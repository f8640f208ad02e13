// The bucket pool: owns no memory; routes each allocation by size to one of its bins' pools
// (falling back to a default pool) and each free to whichever pool holds the block.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_slot.h"

class KtMemoryBucket : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  struct Bin {
    KtIAllocPool* pool = nullptr;  // null: the bin is empty
    uint32_t min = 0;              // smallest size routed here
    uint32_t max = 0;              // largest size routed here
    bool overflowed = false;       // set when the pool first failed an allocation
    uint32_t overflowCount = 0;    // allocations the pool failed and the default pool was asked for
    // The bucket's own note of what pool was last seen here and whether it is exactly a plain
    // slot pool, whose calls then run inline; refreshed whenever pool changes.
    KtIAllocPool* seen = nullptr;
    KtMemorySlot* slot = nullptr;
  };

  // bins (binCount records) and the pools must outlive the bucket; it destroys none of them.
  KtMemoryBucket(const KtPoolParams& params, Bin* bins, uint32_t binCount, KtIAllocPool* defaultPool);
  ~KtMemoryBucket() override;

  // Inline for the common case, a size whose bin is a plain slot pool with room.
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    for (uint32_t i = 0; i < m_binCount; ++i) {
      Bin& bin = m_bins[i];
      if (size < bin.min || size > bin.max) continue;
      if (bin.pool && bin.pool == bin.seen && bin.slot && bin.slot->hasRoomFor(size))
        return bin.slot->KtMemorySlot::allocateAligned(size, alignment);
      break;
    }
    return route("unknown", 0, size, alignment);
  }
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  // Inline while the holder is a plain slot pool.
  [[nodiscard]] KtErrorCode deallocate(void* block) override {
    for (uint32_t i = 0; i < m_binCount; ++i) {
      Bin& bin = m_bins[i];
      if (!bin.pool || bin.pool != bin.seen || !bin.slot) break;
      if (bin.slot->KtMemorySlot::contains(block)) return bin.slot->KtMemorySlot::deallocate(block);
    }
    return deallocateSlow(block);
  }
  // Resets every bin's pool, never the default pool; the last non-zero code.
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override;
  uint32_t getCapacity() override;
  uint32_t getFreeSize() override;
  uint32_t getUsedSize() override;
  uint32_t getLargestFreeBlock(uint32_t alignment) override;
  uint32_t getAllocationSize(const void* block) override;
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override;
  // Records the code only: no message, no summary, no trap.
  KtErrorCode reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                              const char* format, va_list args) override;

  const Bin& getBin(uint32_t index) const { return m_bins[index]; }
  uint32_t getBinCount() const { return m_binCount; }
  KtIAllocPool* getDefaultPool() const { return m_defaultPool; }

private:
  KtIAllocPool* holderOf(const void* block) const;
  [[nodiscard]] KtErrorCode deallocateSlow(void* block);
  static KtMemorySlot* slotOf(Bin& bin) { return bin.pool == bin.seen ? bin.slot : noteBin(bin); }
  static KtMemorySlot* noteBin(Bin& bin);
  void* route(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment);

  Bin* m_bins;
  uint32_t m_binCount;
  KtIAllocPool* m_defaultPool;
};
