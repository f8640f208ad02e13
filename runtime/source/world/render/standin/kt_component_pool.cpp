// The fixed-block pool: a free list threaded through the unused blocks.
#include "world/render/standin/kt_component_pool.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"

#include <cstdio>

namespace {
uint32_t roundedBlock(uint32_t size) { return (size < sizeof(void*) ? sizeof(void*) : size + 15) / 16 * 16; }
} // namespace

KtComponentPool::KtComponentPool(KtIAllocPool* fallback, const char* name, uint32_t size, uint32_t count)
    : blockSize(roundedBlock(size)), blockCount(count), m_fallback(fallback), m_name(name) {
  if (count == 0) return;
  m_blocks = static_cast<uint8_t*>(fallback->allocateAligned(blockSize * count, 16));
  if (m_blocks == nullptr) {
    KtError::setLast(KtErr::kNoMemory);
    return;
  }
  for (uint32_t i = count; i > 0; --i) {
    void* block = m_blocks + (i - 1) * blockSize;
    *static_cast<void**>(block) = m_freeList;
    m_freeList = block;
  }
}

KtComponentPool::~KtComponentPool() {
  if (m_blocks != nullptr) (void)m_fallback->deallocate(m_blocks);  // the blocks go back whole
}

void* KtComponentPool::allocate(uint32_t size) {
  if (roundedBlock(size) == blockSize && m_freeList != nullptr) {
    void* block = m_freeList;
    m_freeList = *static_cast<void**>(block);
    ++m_used;
    return block;
  }
  return m_fallback->allocateAligned(size, 16);
}

void KtComponentPool::free(void* block) {
  if (block == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(block);
  if (m_blocks != nullptr && bytes >= m_blocks && bytes < m_blocks + blockSize * blockCount) {
    *static_cast<void**>(block) = m_freeList;
    m_freeList = block;
    --m_used;
    return;
  }
  (void)m_fallback->deallocate(block);  // a fallback block; nothing is left to undo
}

void KtComponentPool::report(const char* title, char* out, uint32_t capacity) const {
  const uint32_t total = blockSize * blockCount;
  const uint32_t used = blockSize * m_used;
  std::snprintf(out, capacity, "%s\nPool     : %s\nCapacity : %u bytes\nUsed     : %u bytes\nFree     : %u bytes\nLargest  : %u bytes",
                title, m_name, total, used, total - used, m_freeList != nullptr ? blockSize : 0u);
}
