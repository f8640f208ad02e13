// The AES block cipher (FIPS-197) on 32-bit words with table look-ups, shared by the chain's
// AES links and the AES key wrappers. ECB only: every 16-byte block stands alone.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

namespace KtAesCore {

inline constexpr int kMaxRoundKeyWords = 60;

// Parses keyBits/4 hexadecimal digits (first digit high nibble) into keyBits/8 bytes;
// 79 for a key size other than 128, 192 or 256 or a character that is not a digit.
[[nodiscard]] KtErrorCode parseKeyText(const char* text, uint32_t keyBits, uint8_t* out);

// Round count for a valid key size (10, 12, 14), 0 for any other.
int roundsFor(uint32_t keyBits);

// Standard key expansion; returns the round count.
int expandEncryptKey(uint32_t roundKeys[kMaxRoundKeyWords], const uint8_t* key, uint32_t keyBits);
// Schedule of the equivalent inverse cipher: reversed rounds, InvMixColumns on the inner keys.
int expandDecryptKey(uint32_t roundKeys[kMaxRoundKeyWords], const uint8_t* key, uint32_t keyBits);

// in and out may be the same buffer.
void encryptBlocks(const uint32_t* roundKeys, int rounds, const uint8_t* in, uint8_t* out, size_t blockCount);
void decryptBlocks(const uint32_t* roundKeys, int rounds, const uint8_t* in, uint8_t* out, size_t blockCount);

} // namespace KtAesCore
