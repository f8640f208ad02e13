// The strings of one XML document, each stored once in one fixed buffer: records of a
// uint16 size (length + 1), the text and its terminator. A hash index over the records
// keeps interning linear in the number of strings.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtXmlStringPool {
public:
  KtXmlStringPool(KtIAllocPool* pool, uint32_t capacity);
  ~KtXmlStringPool();
  KtXmlStringPool(const KtXmlStringPool&) = delete;
  KtXmlStringPool& operator=(const KtXmlStringPool&) = delete;

  // The stored copy of text; null with 84 reported when the buffer is full (12 without buffer).
  const char* intern(const char* text);
  // Forgets every string.
  void clear();
  // False when the pool refused the buffer at construction.
  bool hasBuffer() const { return m_buffer != nullptr; }
  // True once the pool refused the index since the last clear (interning then goes on slower).
  bool indexRefused() const { return m_indexRefused; }
  uint32_t getCount() const { return m_count; }
  uint32_t getUsed() const { return m_last; }
  uint32_t getCapacity() const { return m_capacity; }

private:
  const char* find(const char* text, uint32_t length, uint32_t hash) const;
  void addToIndex(uint32_t offset, uint32_t hash);
  bool growIndex();

  KtIAllocPool* m_pool;
  uint8_t* m_buffer = nullptr;
  uint32_t m_last = 0;  // end of the records after the base record
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
  // Open addressing: record offset + 1 per slot, 0 empty. Without it (pool refused) the
  // records are searched in order.
  uint32_t* m_index = nullptr;
  uint32_t m_indexSize = 0;
  bool m_indexRefused = false;
};
