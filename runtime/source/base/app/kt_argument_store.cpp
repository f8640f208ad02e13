// The argument store: texts and the pointer list share one bump arena.
#include "base/app/kt_argument_store.h"

#include "base/core/kt_string.h"

KtArgumentStore::KtArgumentStore()
    : KtMemoryAllocOnly(m_arena, kArenaSize, KtPoolParams("unknown")), m_arguments(this) {
  if (m_arguments.setCapacity(kInitialCapacity, UINT32_MAX) != 0) KtError::setLast(KtErr::kNoMemory);
}

// The vector's storage lives in the arena, which goes with the object.
KtArgumentStore::~KtArgumentStore() = default;

KtErrorCode KtArgumentStore::addArgument(const char* text) {
  const uint32_t size = KtString::length(text) + 1;
  char* copy = static_cast<char*>(allocateAligned(size, 1));
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtString::copyBounded(copy, text, size);
  return m_arguments.append(copy);
}

KtErrorCode KtArgumentStore::addArguments(int count, const char* const* texts) {
  for (int i = 0; i < count; ++i) {
    if (addArgument(texts[i]) != 0) return KtError::setLast(KtErr::kNoMemory);
  }
  return 0;
}
