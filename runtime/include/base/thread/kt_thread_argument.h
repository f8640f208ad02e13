// Carries a pointer through a thread entry's 32-bit argument: a process-wide table of
// one-shot slots, filled before a start and emptied by the entry that receives it.
#pragma once

#include <cstdint>

namespace KtThreadArgument {
inline constexpr int32_t kSlotCount = 1024;
// A slot index holding pointer, or -1 (35 reported) when every slot is taken.
int32_t put(void* pointer);
// The pointer of slot, emptying it; null for an index that holds nothing.
void* take(int32_t slot);
} // namespace KtThreadArgument
