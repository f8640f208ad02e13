// Sorted, duplicate-free name lists of a directory listing.
#include "storage/manager/kt_directory_listing.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"

#include <cstring>

KtDirectoryListing::KtDirectoryListing(KtIAllocPool* heap) : m_heap(heap) {}

KtDirectoryListing::~KtDirectoryListing() {
  m_files.release(m_heap);
  m_directories.release(m_heap);
}

void KtDirectoryListing::clear() {
  m_files.count = 0;
  m_directories.count = 0;
}

void KtDirectoryListing::List::release(KtIAllocPool* heap) {
  if (names) (void)heap->deallocate(names);
  names = nullptr;
  count = capacity = 0;
}

KtErrorCode KtDirectoryListing::List::add(KtIAllocPool* heap, const char* name) {
  if (KtString::length(name) >= kNameCapacity) return KtError::setLast(KtErr::kNameTooLong);
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    const int order = KtString::compare(names[mid].text, name);
    if (order == 0) return 0;
    if (order < 0) lo = mid + 1;
    else hi = mid;
  }
  if (count == capacity) {
    // Grow by half again, at least one more.
    const uint32_t grown = capacity + (capacity / 2 > 0 ? capacity / 2 : 1);
    Name* bigger = static_cast<Name*>(heap->allocateAligned(grown * sizeof(Name), 8));
    if (!bigger) return KtError::setLast(KtErr::kNoMemory);
    if (count) memcpy(bigger, names, count * sizeof(Name));
    if (names) (void)heap->deallocate(names);
    names = bigger;
    capacity = grown;
  }
  memmove(names + lo + 1, names + lo, (count - lo) * sizeof(Name));
  KtString::copyBounded(names[lo].text, name, kNameCapacity);
  ++count;
  return 0;
}
