// Free helpers of the physics engine: four-character tags and block arithmetic.
#pragma once

#include <cstdint>

struct KtMatrix4;
struct KtVector4;

namespace KtPhysics {
// The four bytes of a four-character name as a u32 ("KART" is 0x5452414b); any other
// length, or null, gives 0.
uint32_t makeTag(const char* text);
// size raised to the next multiple of alignment; unchanged when alignment is 0 or divides it.
constexpr uint32_t roundUpSize(uint32_t size, uint32_t alignment) {
  return (alignment == 0 || size % alignment == 0) ? size : size + (alignment - size % alignment);
}
// Turns an offset stored in a cooked block into an address inside that block.
inline void* offsetToAddress(uint32_t offset, void* blockStart) { return static_cast<uint8_t*>(blockStart) + offset; }
// The velocities that carry a body from current to target in dt: linear the translation's
// difference over dt, angular the turn from current's orientation to target's as axis times
// angle over dt. Zero for dt of 0 or less. Answers 1.
int32_t velocitiesToReach(KtVector4& outLinear, KtVector4& outAngular, const KtMatrix4& current,
                          const KtMatrix4& target, float dt);
} // namespace KtPhysics
