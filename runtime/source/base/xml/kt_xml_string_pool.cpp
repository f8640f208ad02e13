// Interning with a growing open-addressing index; the records stay in document order.
#include "base/xml/kt_xml_string_pool.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

namespace {
constexpr uint32_t kBaseRecord = 2;  // the empty base record: a size of 0

// Hashes are not stored: growIndex computes them again from the records, so the result must depend
// on the bytes and the length alone.
uint32_t hashText(const char* text, uint32_t length) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * 16777619u;
  return h;
}
} // namespace

// Strings lie one after another in a buffer that is never moved, each as a 16-bit size, the text
// and a 0. Pointers handed out therefore stay valid until clear or destruction, and equal texts
// share one pointer.
KtXmlStringPool::KtXmlStringPool(KtIAllocPool* pool, uint32_t capacity) : m_pool(pool) {
  if (capacity >= kBaseRecord && pool) m_buffer = static_cast<uint8_t*>(pool->allocateAligned(capacity, 1));
  if (m_buffer) {
    m_capacity = capacity;
    memset(m_buffer, 0, kBaseRecord);
  }
  m_last = kBaseRecord;
}

KtXmlStringPool::~KtXmlStringPool() {
  if (m_buffer) ktPoolFree(m_pool, m_buffer);
  if (m_index) ktPoolFree(m_pool, m_index);
}

void KtXmlStringPool::clear() {
  m_last = kBaseRecord;
  m_count = 0;
  m_indexRefused = false;
  // The index is emptied along with the records, since old entries would point at space that is
  // written again.
  if (m_index) memset(m_index, 0, m_indexSize * sizeof(uint32_t));
}

const char* KtXmlStringPool::find(const char* text, uint32_t length, uint32_t hash) const {
  if (m_index) {
    for (uint32_t slot = hash & (m_indexSize - 1);; slot = (slot + 1) & (m_indexSize - 1)) {
      uint32_t entry = m_index[slot];
      // An empty slot means the text is absent, without trying the ordered search, so an index in
      // use must hold every record.
      if (!entry) return nullptr;
      const uint8_t* record = m_buffer + entry - 1;
      uint16_t size;
      memcpy(&size, record, 2);
      // The stored size counts the terminator: "abc" has length 3 and size 4.
      if (size == length + 1 && memcmp(record + 2, text, length) == 0) return reinterpret_cast<const char*>(record + 2);
    }
  }
  for (uint32_t offset = kBaseRecord; offset < m_last;) {
    uint16_t size;
    memcpy(&size, m_buffer + offset, 2);
    if (size == length + 1 && memcmp(m_buffer + offset + 2, text, length) == 0)
      return reinterpret_cast<const char*>(m_buffer + offset + 2);
    offset += 2 + size;
  }
  return nullptr;
}

void KtXmlStringPool::addToIndex(uint32_t offset, uint32_t hash) {
  uint32_t slot = hash & (m_indexSize - 1);
  while (m_index[slot]) slot = (slot + 1) & (m_indexSize - 1);
  // Stored plus one so that 0 can mark an empty slot; the first record, at offset 2, is entered as
  // 3.
  m_index[slot] = offset + 1;
}

// Doubles the index (64 slots at first) and re-inserts every record; false when the pool refuses,
// and then the old index (if any) is dropped so that lookups fall back to the ordered search.
bool KtXmlStringPool::growIndex() {
  uint32_t size = m_indexSize ? m_indexSize * 2 : 64;
  auto* index = static_cast<uint32_t*>(m_pool->allocateAligned(size * sizeof(uint32_t), alignof(uint32_t)));
  // The old index can go before the new one is filled, as the entries are rebuilt from the
  // records.
  if (m_index) ktPoolFree(m_pool, m_index);
  m_index = index;
  m_indexSize = index ? size : 0;
  if (!index) {
    m_indexRefused = true;
    return false;
  }
  memset(index, 0, size * sizeof(uint32_t));
  for (uint32_t offset = kBaseRecord; offset < m_last;) {
    uint16_t recordSize;
    memcpy(&recordSize, m_buffer + offset, 2);
    addToIndex(offset, hashText(reinterpret_cast<const char*>(m_buffer + offset + 2), recordSize - 1u));
    offset += 2 + recordSize;
  }
  return true;
}

const char* KtXmlStringPool::intern(const char* text) {
  if (!m_buffer) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  if (!text) text = "";
  size_t length = KtString::length(text);
  uint32_t hash = hashText(text, static_cast<uint32_t>(length < 0xFFFF ? length : 0));
  if (length < 0xFFFF) {
    // The lookup comes before the room check, so a full pool still answers the strings it holds.
    if (const char* found = find(text, static_cast<uint32_t>(length), hash)) return found;
  }
  // The size must fit 16 bits with the terminator: 65534 characters give 65535, the largest that
  // does.
  if (length >= 0xFFFF || m_capacity - m_last < 2 + length + 1) {
    KtError::setLast(KtErr::kOverflow);
    return nullptr;
  }
  uint32_t offset = m_last;
  uint16_t size = static_cast<uint16_t>(length + 1);
  memcpy(m_buffer + offset, &size, 2);
  memcpy(m_buffer + offset + 2, text, length + 1);
  m_last += 2 + size;
  ++m_count;
  // Kept at most half full; a pool that refuses only costs speed.
  if (m_count * 2 > m_indexSize) {
    // m_last already covers the new record, so growing has indexed it and it must not be added
    // again.
    if (!growIndex()) return reinterpret_cast<const char*>(m_buffer + offset + 2);
  } else {
    addToIndex(offset, hash);
  }
  return reinterpret_cast<const char*>(m_buffer + offset + 2);
}
