// Page-range arithmetic of address spaces; committing pages is not supported here.
#include "base/core/memory/kt_address_space.h"

namespace {

// Checks a byte range against a space by widening it to whole granules and turning it into page
// indexes. Commit and decommit both return its answer: 0 for an empty range inside the space, an
// error code otherwise.
[[nodiscard]] KtErrorCode pageRange(const KtAddressSpace* space, uintptr_t address, uint32_t size) {
  const uintptr_t g = space->granularity ? space->granularity : 1;
  const uintptr_t pageSize = space->pageSize ? space->pageSize : 1;
  const uintptr_t start = address - address % g;
  if (start < space->base) return KtError::setLast(KtErr::kInvalid);
  const uintptr_t first = (start - space->base) / pageSize;
  const uintptr_t end = (address + size + g - 1) / g * g;
  uintptr_t last = (end - space->base) / pageSize;
  // With base 0x10000 and 4 KiB pages and granules, 0x1000 bytes at 0x11800 end at 0x13000: last
  // drops from 3 to 2, giving pages 1 to 2.
  if ((end - space->base) % pageSize == 0) last -= 1;  // may wrap for an empty range at base
  const bool empty = end - space->base == 0 || last < first;
  if (first >= space->pageCount || (!empty && last >= space->pageCount))
    return KtError::setLast(KtErr::kInvalid);
  return empty ? 0 : KtErr::kNotSupported;
}

} // namespace

KtErrorCode KtAddressSpace::commit(const KtAddressSpace* space, uintptr_t address, uint32_t size) {
  return pageRange(space, address, size);
}

KtErrorCode KtAddressSpace::decommit(const KtAddressSpace* space, uintptr_t address, uint32_t size) {
  return pageRange(space, address, size);
}
