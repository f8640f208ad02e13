// A fixed table of handle entries and one 16-byte-aligned block of memory, which a soft body
// embeds; tearing it down empties every owner's handle recorded in the table.
#pragma once

#include <cstdint>

class KtIAllocPool;

class KtHandleArena {
public:
  static constexpr uint32_t kEntries = 4096;

  // The owner's handle word is cleared when the arena goes; the rest is the users' protocol.
  struct Entry {
    uint32_t word0;
    uint32_t word1;
    uint32_t* ownerReference;
  };

  // size rounded down to whole 16-byte blocks; no arena (start null) when the allocator refuses.
  KtHandleArena(KtIAllocPool* allocator, uint32_t size);
  ~KtHandleArena();
  KtHandleArena(const KtHandleArena&) = delete;
  KtHandleArena& operator=(const KtHandleArena&) = delete;

  Entry& entry(uint32_t index) { return m_entries[index % kEntries]; }
  uint8_t* start() const { return m_start; }
  uint8_t* end() const { return m_end; }
  uint8_t* current() const { return m_current; }
  uint32_t blockCount() const { return m_blockCount; }
  uint32_t usedCount() const { return m_used; }

private:
  Entry m_entries[kEntries] = {};
  uint8_t* m_start = nullptr;
  uint32_t m_used = 0;
  uint8_t* m_current = nullptr;
  uint8_t* m_second = nullptr;
  uint8_t* m_end = nullptr;
  KtIAllocPool* m_allocator;
  uint32_t m_blockCount = 0;
};
