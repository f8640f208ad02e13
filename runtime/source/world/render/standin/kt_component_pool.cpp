// The component pool: blocks rounded to 16 bytes from the fixed-block pool, the rest from the fallback.
#include "world/render/standin/kt_component_pool.h"

#include "base/core/memory/kt_ialloc_pool.h"

namespace {
uint32_t roundedBlock(uint32_t size) { return (size < sizeof(void*) ? sizeof(void*) : size + 15) / 16 * 16; }
} // namespace

KtComponentPool::KtComponentPool(KtIAllocPool* fallback, const char* name, uint32_t size, uint32_t count)
    : blockSize(roundedBlock(size)), blockCount(count), m_pool(fallback, roundedBlock(size), count, name) {
  if (!isValid()) (void)KtError::setLast(KtErr::kNoMemory);
}

void* KtComponentPool::allocate(uint32_t size) {
  // every size that rounds to the block takes a block; the pool asks for the exact block size
  return m_pool.allocateAligned(roundedBlock(size) == blockSize ? blockSize : size, 16);
}

void KtComponentPool::free(void* block) {
  (void)m_pool.deallocate(block);  // a block of the area or of the fallback; nothing is left to undo
}
