// Copies of the process arguments, kept in a 2048-byte arena inside the owner.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_alloc_only.h"

#include <cstdint>

class KtArgumentStore : public KtMemoryAllocOnly {
public:
  static constexpr uint32_t kArenaSize = 2048;
  static constexpr uint32_t kInitialCapacity = 16;

  // Reserves room for 16 pointers in the arena (12 reported, no storage, when it cannot).
  KtArgumentStore();
  ~KtArgumentStore() override;
  KtArgumentStore(const KtArgumentStore&) = delete;
  KtArgumentStore& operator=(const KtArgumentStore&) = delete;

  // 12 when the arena cannot hold the copy or the list cannot grow; nothing is appended then.
  [[nodiscard]] KtErrorCode addArgument(const char* text);
  // Stops at the first failure with 12 reported; the earlier arguments stay.
  [[nodiscard]] KtErrorCode addArguments(int count, const char* const* texts);
  uint32_t getCount() const { return m_arguments.count(); }
  const char* getArgument(uint32_t index) const { return index < m_arguments.count() ? m_arguments[index] : nullptr; }

private:
  alignas(16) uint8_t m_arena[kArenaSize];
  KtVector<char*> m_arguments;
};
