// What the storage tests share: how long they wait on a signal at most (every wait ends well
// within it) and the heap they take their objects from.
#pragma once

#include "base/core/memory/kt_memory_system.h"

#include <cstdint>

namespace storage_test {
inline constexpr uint32_t kBound = 10000;

inline KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
} // namespace storage_test
