// The renderer core's store of per-frame draw data: one 16-byte aligned block and a table of
// slots that point back at the words holding references into it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtTransientDrawStore {
public:
  static constexpr uint32_t kSlotCount = 4096;

  // A slot names a word outside the store that refers into the block; release clears it.
  struct Slot {
    uint32_t* word;
    uint32_t data;
  };

  KtTransientDrawStore() = default;
  ~KtTransientDrawStore() { release(); }
  KtTransientDrawStore(const KtTransientDrawStore&) = delete;
  KtTransientDrawStore& operator=(const KtTransientDrawStore&) = delete;

  // Takes size rounded down to 16 bytes from allocator; 12 when the allocator refuses.
  [[nodiscard]] KtErrorCode init(KtIAllocPool* allocator, uint32_t sizeBytes);
  // Clears every word a slot points to, then gives the block back. Safe to call twice.
  void release();

  uint8_t* getBlock() const { return m_block; }
  uint32_t getBlockSize() const { return static_cast<uint32_t>(m_end - m_block); }
  uint32_t getUnitCount() const { return m_unitCount; }
  Slot* getSlots() { return m_slots; }
  uint8_t* getWritePosition() const { return m_writePosition; }

private:
  KtIAllocPool* m_allocator = nullptr;
  uint32_t m_unitCount = 0;  // the size in 16-byte units
  uint8_t* m_block = nullptr;
  uint8_t* m_writePosition = nullptr;
  uint8_t* m_end = nullptr;
  Slot m_slots[kSlotCount] = {};
};
