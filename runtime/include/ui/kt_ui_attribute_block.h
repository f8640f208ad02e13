// The attribute block of a signal link: a few keyed, typed values in one allocation, walked
// linearly. Entries are {key, header, value bytes} back to back without padding, so values
// are read and written unaligned through these functions only.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtIUIServices;

namespace KtUIAttributeBlock {
inline constexpr uint32_t kOtherKind = 17;  // strings among them: an entry without value bytes
inline constexpr uint32_t kLastEntry = 0x80000000u;
inline constexpr uint32_t kKindShift = 23;

// The kind of a value type code (four characters, the first in the low byte); 17 when unlisted.
uint32_t kindOf(uint32_t typeCode);
// Value bytes of a kind: 0 for 17 and any kind above.
uint32_t sizeOf(uint32_t kind);
// Lays out a new block of count entries (values left to the caller) in the provider's UI pool
// and frees the old one. 12 (logged) when the pool refuses, 22 when the sizes overflow: the old
// block then stays where it was.
[[nodiscard]] KtErrorCode build(uint8_t*& block, KtIUIServices* provider, const uint32_t* keys,
                                const uint8_t* kinds, uint32_t count);
// Gives the block back to the provider's UI pool and sets the pointer to null.
void release(uint8_t*& block, KtIUIServices* provider);
// The first entry of key, or null; null for a null block.
uint8_t* find(uint8_t* block, uint32_t key);
uint32_t kindOfEntry(const uint8_t* entry);
// Size-of-kind bytes into or out of the entry's value.
void write(uint8_t* entry, const void* source);
void read(const uint8_t* entry, void* destination);
// The u32 value of key; 22 (recorded) for a null block, a missing key or another type, out
// then unchanged.
[[nodiscard]] KtErrorCode readU32(uint8_t* block, uint32_t key, uint32_t& out);
// Forgets the block without freeing it.
inline void reset(uint8_t*& block) { block = nullptr; }
} // namespace KtUIAttributeBlock
