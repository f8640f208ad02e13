// Physical-alloc pool: sizes only; every allocation answers 45.
#include "base/core/memory/kt_memory_physical_alloc.h"

// A pool that holds a capacity figure but hands out no memory: allocating, shrinking and freeing
// fail with kNotSupported, and only reset succeeds.
KT_DEFINE_TYPE(KtMemoryPhysicalAlloc, "PhysicalAlloc", &KtIAllocPool::s_typeInfo);

namespace {
const char kPhysicalAllocFile[] = "runtime/source/base/core/memory/kt_memory_physical_alloc";
} // namespace

KtMemoryPhysicalAlloc::KtMemoryPhysicalAlloc(const KtPoolParams& params)
    : KtIAllocPool(params), m_capacity(params.kindWord) {}

void* KtMemoryPhysicalAlloc::allocateAligned(uint32_t, uint32_t) {
  // Callers get null and find the reason in the last error; unlike reallocDown, nothing goes
  // through reportError.
  KtError::setLast(KtErr::kNotSupported);
  return nullptr;
}

void* KtMemoryPhysicalAlloc::allocateAlignedTagged(const char*, uint32_t, uint32_t, uint32_t) {
  KtError::setLast(KtErr::kNotSupported);
  return nullptr;
}

KtErrorCode KtMemoryPhysicalAlloc::reallocDown(void*, uint32_t) {
  return reportError(KtErr::kNotSupported, kPhysicalAllocFile, __LINE__, "reallocDown", "Support not implemented");
}

KtErrorCode KtMemoryPhysicalAlloc::deallocate(void*) { return KtError::setLast(KtErr::kNotSupported); }

KtErrorCode KtMemoryPhysicalAlloc::reset() {
  // Clears the counters only; m_capacity keeps the value taken from kindWord.
  m_statistics = KtPoolStatistics();
  m_usedBytes = 0;
  return 0;
}
