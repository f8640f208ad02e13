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

  // Inline for the common case, a size whose bin is a plain slot pool the inline path serves:
  // the bin comes from a table by size, not from a scan.
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    const uint32_t key = (size - 1) / kLookupStep;  // size 0 wraps past the table
    if (key < kLookupKeys) {
      const uint32_t b = m_lookup[key];
      if (b != kNoBin) {
        const Bin& bin = m_bins[b];
        KtMemorySlot* slot = bin.slot;
        if (slot && bin.pool == slot)
          if (void* block = slot->takeInline(size)) return block;
      }
    }
    return route("unknown", 0, size, alignment);
  }
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  // Inline while the holder is a plain slot pool; any fault goes out of line to be reported.
  [[nodiscard]] KtErrorCode deallocate(void* block) override {
    for (uint32_t i = 0; i < m_binCount; ++i) {
      const Bin& bin = m_bins[i];
      KtMemorySlot* slot = bin.slot;
      if (!slot || bin.pool != slot) break;
      if (slot->giveInline(block)) return 0;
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
  // Call after changing a bin's min or max (a bin's pool may change at any time).
  void binsChanged();
  uint32_t getBinCount() const { return m_binCount; }
  KtIAllocPool* getDefaultPool() const { return m_defaultPool; }

private:
  // Sizes 1 to 512 in steps of 8 name the bin their allocations go to, where one bin is the
  // first match for every size of the step; kNoBin sends the step through the scan.
  static constexpr uint32_t kLookupStep = 8;
  static constexpr uint32_t kLookupKeys = 64;
  static constexpr uint8_t kNoBin = 0xFF;

  void buildLookup();
  KtIAllocPool* holderOf(const void* block) const;
  [[nodiscard]] KtErrorCode deallocateSlow(void* block);
  static KtMemorySlot* slotOf(Bin& bin) { return bin.pool == bin.seen ? bin.slot : noteBin(bin); }
  static KtMemorySlot* noteBin(Bin& bin);
  void* route(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment);

  Bin* m_bins;
  uint32_t m_binCount;
  bool m_lookupBuilt = false;
  uint8_t m_lookup[kLookupKeys];
  KtIAllocPool* m_defaultPool;
};
