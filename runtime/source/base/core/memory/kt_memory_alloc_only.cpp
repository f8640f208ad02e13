// Bump allocation over one buffer; reset gives everything back.
#include "base/core/memory/kt_memory_alloc_only.h"

#include "kt_memory_align.h"
#include "base/core/kt_log.h"

// Hands out memory by moving a top pointer through one buffer that the caller supplies. Single
// blocks cannot be freed or resized, and no size is stored for them; only reset makes the space
// usable again. The first allocation runs reset itself, so the pool needs no separate set-up call.
KT_DEFINE_TYPE(KtMemoryAllocOnly, "AllocOnlyPool", &KtIAllocPool::s_typeInfo);

namespace {
const char kAllocOnlyFile[] = "runtime/source/base/core/memory/kt_memory_alloc_only";

} // namespace

KtMemoryAllocOnly::KtMemoryAllocOnly(void* buffer, uint32_t size, const KtPoolParams& params)
    : KtIAllocPool(params), m_buffer(static_cast<uint8_t*>(buffer)), m_size(size), m_top(m_buffer) {}

void* KtMemoryAllocOnly::allocateAligned(uint32_t size, uint32_t alignment) {
  // reset answers 0
  if (!m_initialised) (void)reset();
  // With alignment 0 the mask in roundUp would become 0 and turn every address into 0.
  if (alignment == 0) alignment = 1;
  // A top of 0x1004 with alignment 16 gives block 0x1010, and the 12 bytes skipped count as waste
  // below.
  const uintptr_t block = KtMemoryAlign::roundUp(reinterpret_cast<uintptr_t>(m_top), alignment);
  const uintptr_t end = reinterpret_cast<uintptr_t>(m_buffer) + m_size;
  // compared without forming the sum, so a huge size cannot wrap past the check
  if (block > end || size > end - block) {
    reportError(KtErr::kNoMemory, kAllocOnlyFile, __LINE__, "allocateAligned", "Not enough free memory to allocate %d byes (alignment %d)",
                static_cast<int>(size), static_cast<int>(alignment));
    return nullptr;
  }
  // Measured from the start of the buffer, not from the old top, so the range to commit covers all
  // that is in use.
  const uint32_t newSize = static_cast<uint32_t>(block + size - reinterpret_cast<uintptr_t>(m_buffer));
  if (useAddressSpace(m_buffer, newSize) != 0)
    KtLog::output("###\n### FATAL ERROR: KtMemoryAllocOnly::allocateAligned/useAddressSpace(m_buffer=0x%08x, newSize=%u) "
                  "failed. Out of physical memory or Virtual memory problem ###\n###\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_buffer)), newSize);
  // Must run before m_top moves, as the gap is taken from the old top.
  m_statistics.wastedBytes += static_cast<uint32_t>(block - reinterpret_cast<uintptr_t>(m_top));
  m_top = reinterpret_cast<uint8_t*>(block + size);
  countAllocation();
  fillNewBlock(reinterpret_cast<void*>(block), size);
  return reinterpret_cast<void*>(block);
}

void* KtMemoryAllocOnly::allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t alignment) {
  return allocateAligned(size, alignment);
}

KtErrorCode KtMemoryAllocOnly::reallocDown(void*, uint32_t) { return KtError::setLast(KtErr::kNotAllowed); }
KtErrorCode KtMemoryAllocOnly::deallocate(void*) { return KtError::setLast(KtErr::kNotAllowed); }

// Only the top and the statistics go back; the bytes stay as they are. Pointers handed out earlier
// must no longer be used, since the next allocations reuse their memory.
KtErrorCode KtMemoryAllocOnly::reset() {
  m_top = m_buffer;
  m_statistics = KtPoolStatistics();
  m_initialised = true;
  return 0;
}

uint32_t KtMemoryAllocOnly::getLargestFreeBlock(uint32_t alignment) {
  if (alignment == 0) alignment = 1;
  const uintptr_t block = KtMemoryAlign::roundUp(reinterpret_cast<uintptr_t>(m_top), alignment);
  const uintptr_t end = reinterpret_cast<uintptr_t>(m_buffer) + m_size;
  // For a 100-byte buffer at 0x1000 with the top at 0x1004, alignment 16 leaves 0x1064 - 0x1010 =
  // 84 bytes. A start rounded up past the end gives 0.
  return block >= end ? 0 : static_cast<uint32_t>(end - block);
}

uint32_t KtMemoryAllocOnly::getAllocationSize(const void*) {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

KtErrorCode KtMemoryAllocOnly::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

bool KtMemoryAllocOnly::contains(const void* address) {
  auto* a = static_cast<const uint8_t*>(address);
  // Tests the whole buffer, so addresses above the top, not yet handed out, also count as
  // contained.
  return a >= m_buffer && a < m_buffer + m_size;
}
