// A heap over one address range whose blocks may be moved: blocks are handed out as records
// the owner reads the address from, placed from the top of the range downwards.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_relocatable_region.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtDefragmenter;
class KtIAllocPool;

class KtRelocatableHeap {
public:
  KtRelocatableHeap();
  ~KtRelocatableHeap();
  KtRelocatableHeap(const KtRelocatableHeap&) = delete;
  KtRelocatableHeap& operator=(const KtRelocatableHeap&) = delete;

  // Takes the record tables of both regions (recordCount records each) from the pool; the
  // range stays the caller's and is trimmed to 16-byte boundaries. 12 keeps nothing.
  [[nodiscard]] KtErrorCode init(KtIAllocPool* pool, uint32_t recordCount, void* rangeStart, uint32_t rangeSize);
  // Gives the tables back; every record becomes invalid.
  void shutdown();

  // A block of size (rounded up to 16) at the alignment (below 17 means 16); at the given
  // address when not 0. Null with 22 or 12 reported, or null alone when the range is full.
  KtRelocatableBlock* allocateMovable(uint32_t size, uint32_t alignment, uintptr_t address = 0);
  // Tells the listener first about a movable block, then frees it; null answers 0.
  [[nodiscard]] KtErrorCode free(KtRelocatableBlock* block);
  // Keeps [offset, offset + size) of the block and answers its record; the part before
  // becomes free, the part after keeps the old record.
  KtRelocatableBlock* reallocate(KtRelocatableBlock* block, uint32_t offset, uint32_t size, uint32_t alignment);

  void setListener(KtDefragmenter* listener);
  KtDefragmenter* getListener() const { return m_listener; }
  KtMutex& getMutex() { return m_mutex; }
  KtRelocatableRegion& getMovableRegion() { return m_movable; }
  KtRelocatableRegion& getFixedRegion() { return m_fixed; }
  // Bytes between the two used areas.
  uint32_t getFreeCount() const { return m_freeCount; }
  uint32_t getMovableUsed() const { return m_movableDescriptor.used; }
  uint8_t* getRangeStart() const { return reinterpret_cast<uint8_t*>(m_rangeStart); }
  uint32_t getRangeSize() const { return m_rangeSize; }

private:
  KtRelocatableRegion& regionOf(const KtRelocatableBlock* block);

  KtIAllocPool* m_pool = nullptr;
  KtRelocatableRegionDescriptor m_fixedDescriptor;
  KtRelocatableRegionDescriptor m_movableDescriptor;
  KtRelocatableRegion m_fixed;
  KtRelocatableRegion m_movable;
  uint32_t m_freeCount = 0;
  uintptr_t m_rangeStart = 0;
  uint32_t m_rangeSize = 0;
  KtMutex m_mutex;
  KtDefragmenter* m_listener = nullptr;
};
