// Redirect pool: limit check on the asked size, accounting by the parent's block measure.
#include "base/core/memory/kt_memory_redirect.h"

#include "base/core/kt_string.h"

// Puts a byte limit and separate statistics on memory that a parent pool hands out. An allocation
// is checked against the limit, forwarded, and then booked with the size the parent reports for
// the block; a free books that measure out and then forwards. The parent has to stay alive as long
// as this pool is used.
KT_DEFINE_TYPE(KtMemoryRedirect, "MemoryRedirect", &KtIAllocPool::s_typeInfo);

namespace {
const char kRedirectFile[] = "runtime/source/base/core/memory/kt_memory_redirect";
} // namespace

// The base class is given only the name "unknown"; the real name and the flags stay in this class,
// where setName and reportErrorArgs use them.
KtMemoryRedirect::KtMemoryRedirect(KtIAllocPool* parent, uint32_t limit, const KtPoolParams& params)
    : KtIAllocPool(KtPoolParams("unknown")), m_parent(parent), m_limit(limit), m_redirectFlags(params.flags) {
  KtString::copyBounded(m_redirectName, params.name, sizeof(m_redirectName));
}

void KtMemoryRedirect::addAllocation(void* block) {
  m_usedBytes += m_parent->getAllocationSize(block);
  if (m_usedBytes > m_redirectStatistics.peakUsed) m_redirectStatistics.peakUsed = m_usedBytes;
  m_redirectStatistics.allocationCount += 1;
  m_redirectStatistics.liveCount += 1;
}

void KtMemoryRedirect::removeAllocation(void* block) {
  // Measured before the parent frees or shrinks the block, while its old size can still be read.
  const uint32_t measure = m_parent->getAllocationSize(block);
  if (measure > m_usedBytes) {
    reportError(KtErr::kNoMemory, kRedirectFile, __LINE__, "removeAllocation",
                "Negative usage, things are being freed from a different pool to the allocation.");
    // clamped so the used count stays true instead of wrapping to nearly 4 GB
    m_usedBytes = 0;
  } else {
    m_usedBytes -= measure;
  }
  if (m_redirectStatistics.liveCount) m_redirectStatistics.liveCount -= 1;
  m_redirectStatistics.freeCount += 1;
}

bool KtMemoryRedirect::withinLimit(uint32_t size) {
  // The first test keeps the subtraction from wrapping. With a limit of 100 and 60 used, 40 passes
  // (60 <= 60) and 41 is refused (60 > 59).
  if (size <= m_limit && m_usedBytes <= m_limit - size) return true;
  reportError(KtErr::kNoMemory, kRedirectFile, __LINE__, "canAllocate", "Exceeded redirect pool's limits.");
  return false;
}

void* KtMemoryRedirect::counted(void* block) {
  if (!block) {
    reportError(KtErr::kNoMemory, kRedirectFile, __LINE__, "addAllocation", "Failed to allocate in parent pool.");
    return nullptr;
  }
  addAllocation(block);
  return block;
}

void* KtMemoryRedirect::allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) {
  return withinLimit(size) ? counted(m_parent->allocateAlignedTagged(tag, tagValue, size, alignment)) : nullptr;
}

void* KtMemoryRedirect::allocateAligned(uint32_t size, uint32_t alignment) {
  return withinLimit(size) ? counted(m_parent->allocateAligned(size, alignment)) : nullptr;
}

KtErrorCode KtMemoryRedirect::deallocate(void* block) {
  if (block) removeAllocation(block);
  return m_parent->deallocate(block);
}

KtErrorCode KtMemoryRedirect::reallocDown(void* block, uint32_t newSize) {
  // Booked out at the old size and in again at the size the parent reports afterwards. For a
  // counted block liveCount ends unchanged, while allocationCount and freeCount both rise by one.
  if (block) removeAllocation(block);
  const KtErrorCode result = m_parent->reallocDown(block, newSize);
  if (block) addAllocation(block);
  else reportError(KtErr::kNoMemory, kRedirectFile, __LINE__, "addAllocation", "Failed to allocate in parent pool.");
  return result;
}

KtErrorCode KtMemoryRedirect::reset() { return KtError::setLast(KtErr::kNotAllowed); }

uint32_t KtMemoryRedirect::getLargestFreeBlock(uint32_t alignment) {
  const uint32_t parent = m_parent->getLargestFreeBlock(alignment);
  const uint32_t own = getFreeSize();
  // The tighter bound wins: a parent block of 4096 with 1000 left here answers 1000.
  return parent < own ? parent : own;
}

KtErrorCode KtMemoryRedirect::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

KtErrorCode KtMemoryRedirect::getStatistics(KtPoolStatistics* out) {
  if (!out) return 0;
  *out = m_redirectStatistics;
  // Worked out on the caller's copy alone; 200 bytes in 4 live blocks give 50, and no live blocks
  // give 0 instead of a division by zero.
  out->averageSize = out->liveCount ? m_usedBytes / out->liveCount : 0;
  return 0;
}

KtErrorCode KtMemoryRedirect::setName(const char* text) {
  KtString::copyBounded(m_redirectName, text, sizeof(m_redirectName));
  return 0;
}

uintptr_t KtMemoryRedirect::getUserData() {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

KtErrorCode KtMemoryRedirect::reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                                              const char* format, va_list args) {
  return reportWithFlags(m_redirectFlags, code, file, line, function, format, args);
}
