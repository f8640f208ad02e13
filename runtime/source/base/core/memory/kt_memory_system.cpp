// The system pool over KtSystemAlloc, and the process-wide default instance.
#include "base/core/memory/kt_memory_system.h"

#include "base/core/memory/kt_system_alloc.h"

#include <atomic>

KT_DEFINE_TYPE(KtMemorySystem, "SystemPool", &KtIAllocPool::s_typeInfo);

namespace {
// Shared system pools are called from any thread; their counters move atomically so they
// stay exact (they are plain words in the record).
void bump(uint32_t& word, int delta) { std::atomic_ref<uint32_t>(word).fetch_add(static_cast<uint32_t>(delta)); }
} // namespace

KtMemorySystem::KtMemorySystem(const KtPoolParams& params, bool threadSafe, bool wholePages)
    : KtIAllocPool(params), m_threadSafe(threadSafe), m_wholePages(wholePages) {}

KtMemorySystem& KtMemorySystem::getDefault() {
  // never destroyed: pools and names allocated from it may be released during exit
  static KtMemorySystem* const s_default = new KtMemorySystem(KtPoolParams("unknown"), true);
  return *s_default;
}

void* KtMemorySystem::allocateAligned(uint32_t size, uint32_t alignment) {
  // a larger alignment than a page's goes to the C heap, which can place it
  const bool pages = m_wholePages && size != 0 && alignment <= KtSystemAlloc::pageSize();
  void* block = pages ? KtSystemAlloc::allocatePages(size) : KtSystemAlloc::allocate(size, alignment);
  // counting only real blocks keeps liveCount true after a refused allocation, and the
  // refusal is recorded like every other pool failure
  if (!block) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  bump(m_statistics.allocationCount, 1);
  bump(m_statistics.liveCount, 1);
  fillNewBlock(block, size);
  return block;
}

void* KtMemorySystem::allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t alignment) {
  return allocateAligned(size, alignment);
}

KtErrorCode KtMemorySystem::reallocDown(void*, uint32_t) { return 0; }

KtErrorCode KtMemorySystem::deallocate(void* block) {
  if (!block) return 0;
  if (!m_wholePages || !KtSystemAlloc::freePages(block)) KtSystemAlloc::free(block);
  bump(m_statistics.freeCount, 1);
  bump(m_statistics.liveCount, -1);
  return 0;
}

KtErrorCode KtMemorySystem::reset() {
  m_statistics = KtPoolStatistics();
  return 0;
}

uint32_t KtMemorySystem::getAllocationSize(const void*) {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

KtErrorCode KtMemorySystem::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

KtErrorCode KtMemorySystem::getStatistics(KtPoolStatistics* out) {
  if (!out) return 0;
  out->allocationCount = std::atomic_ref<uint32_t>(m_statistics.allocationCount).load();
  out->freeCount = std::atomic_ref<uint32_t>(m_statistics.freeCount).load();
  out->liveCount = std::atomic_ref<uint32_t>(m_statistics.liveCount).load();
  out->peakUsed = m_statistics.peakUsed;
  out->averageSize = m_statistics.averageSize;
  out->wastedBytes = m_statistics.wastedBytes;
  out->reserved[0] = out->reserved[1] = 0;
  return 0;
}

bool KtMemorySystem::contains(const void*) {
  KtError::setLast(KtErr::kNotAllowed);
  return false;
}
