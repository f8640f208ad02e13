// A page-granular address range and the binding that ties a pool to it. This platform
// supplies none, so page commits answer 45.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>
#include <utility>

struct KtAddressSpace {
  uint32_t granularity = 1;  // rounding unit; the memory-map "pagesize" selects by it
  uintptr_t base = 0;
  uint32_t pageSize = 1;
  uint32_t pageCount = 0;

  // 22 (recorded) for a range outside the space, 45 (not recorded) for any non-empty range.
  [[nodiscard]] static KtErrorCode commit(const KtAddressSpace* space, uintptr_t address, uint32_t size);
  [[nodiscard]] static KtErrorCode decommit(const KtAddressSpace* space, uintptr_t address, uint32_t size);
};

struct KtAddressSpaceBinding {
  KtAddressSpace* space = nullptr;
};

// The address-space-bound variant of a pool kind: the same pool with its page commits
// reaching the space. Wrap a KtLockedPool for the locked-and-bound form.
template <class Pool>
class KtAddressSpaceBound : public Pool {
public:
  template <class... Args>
  explicit KtAddressSpaceBound(KtAddressSpace* space, Args&&... args) : Pool(std::forward<Args>(args)...) {
    m_binding.space = space;
    this->setAddressSpaceBinding(&m_binding);
  }

private:
  KtAddressSpaceBinding m_binding;
};
