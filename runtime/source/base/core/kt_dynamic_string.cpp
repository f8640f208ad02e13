// Pool-backed string: exact growth, in-place shrink, no heap memory while empty.
#include "base/core/kt_dynamic_string.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cassert>

// Holds its text in a pool block and falls back to an inline buffer of capacity 1 while it has
// none. assign measures the text and calls reserve when it needs more room. reserve does the
// switching between inline buffer and pool block, and the destructor frees a block still held, so
// the pool must outlive the string.
KtDynamicString::KtDynamicString(KtIAllocPool* pool) : KtStringRef(nullptr, 1), m_pool(pool) {
  assert(pool && "a dynamic string needs a pool");
  m_data = m_inlineBuffer;
}

KtDynamicString::~KtDynamicString() {
  if (m_data && hasHeapBuffer()) ktPoolFree(m_pool, m_data);
}

KtErrorCode KtDynamicString::reserve(uint32_t newCapacity) {
  if (!hasHeapBuffer()) {
    if (newCapacity == 0) return 0;
    char* block = static_cast<char*>(m_pool->allocateAligned(newCapacity, 1));
    if (!block) return KtError::setLast(KtErr::kNoMemory);
    block[0] = 0;  // the inline buffer never holds text
    m_data = block;
  } else if (newCapacity < m_capacity) {
    if (newCapacity == 0) {
      ktPoolFree(m_pool, m_data);
      m_data = m_inlineBuffer;
      m_capacity = 1;
      return 0;
    }
    // pools that cannot shrink keep the larger block; only newCapacity bytes are used
    (void)m_pool->reallocDown(m_data, newCapacity);
    // Ends the text inside the new capacity: "hello" reserved down to 4 becomes "hel".
    m_data[newCapacity - 1] = 0;
  } else {
    // The old block stays in place until the copy is done, so a failed allocation leaves text and
    // capacity unchanged.
    char* block = static_cast<char*>(m_pool->allocateAligned(newCapacity, 1));
    if (!block) return KtError::setLast(KtErr::kNoMemory);
    KtString::copyBounded(block, m_data, newCapacity);
    ktPoolFree(m_pool, m_data);
    m_data = block;
  }
  m_capacity = newCapacity;
  return 0;
}

bool KtDynamicString::assign(const char* text) {
  const uint32_t needed = static_cast<uint32_t>(KtString::length(text)) + 1;
  // Five characters need 6 bytes. If reserve fails, the text is still stored, cut to the old
  // capacity, and the answer is false.
  if (needed > m_capacity && reserve(needed) != 0) {
    KtStringRef::assign(text);
    return false;
  }
  return KtStringRef::assign(text);
}
