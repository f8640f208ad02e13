// The general section allocator over one pool.
#include "storage/bundle/kt_dst_section_allocator.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

void* KtDSTGeneralSectionAllocator::allocate(uint32_t size, uint32_t alignment, uint32_t* alignmentUsed) {
  const uint32_t used = alignment > kMinimumAlignment ? alignment : kMinimumAlignment;
  if (alignmentUsed != nullptr) *alignmentUsed = used;
  return m_pool->allocateAligned(size, used);
}

void KtDSTGeneralSectionAllocator::free(void* buffer, uint32_t fromFreeBundle) {
  (void)fromFreeBundle;  // this memory has no second owner to wait for
  if (buffer != nullptr) ktPoolFree(m_pool, buffer);
}
