// The public key built into the program, which opens the headers of its storage volumes.
#pragma once

#include <cstdint>

namespace KtVolumePublicKey {
inline constexpr uint32_t kBlobBytes = 526;
// The record KtPublicKey::read takes: "PUBK", modulus, exponent.
const uint8_t* blob();
} // namespace KtVolumePublicKey
