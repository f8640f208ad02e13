// The orientation encoding of network records: a unit rotation in one 32-bit word, shared by
// every component that sends a rotation to its peers.
#pragma once

#include <cstdint>

struct KtBitStream;
struct KtQuaternion;

namespace KtNetOrientation {
// The largest component left out (its index in bits 0-1), the other three as 10-bit
// two's-complement values of component * 511 (the rotation negated first when the largest is
// negative, so that it comes back as a positive root).
uint32_t pack(const KtQuaternion& q);
KtQuaternion unpack(uint32_t word);
// Tag 7, then the packed word; true when both fit.
bool write(KtBitStream& writer, const KtQuaternion& q);
// False, and the all-zero quaternion, when the tag or the word does not read.
bool read(KtBitStream& reader, KtQuaternion& out);
} // namespace KtNetOrientation
