// Applies a public key to single big-integer blocks (the volume's key recovery) or to whole
// streams cut into blocks just below the modulus size.
#pragma once

#include "base/math/kt_big_integer.h"

#include <cstdint>

class KtPublicKey;
class KtStream;

class KtRsaPublicTransform {
public:
  // Both numbers empty, stream = the null stream. The key must outlive the transform.
  explicit KtRsaPublicTransform(const KtPublicKey* key);
  virtual ~KtRsaPublicTransform() = default;
  KtRsaPublicTransform(const KtRsaPublicTransform&) = delete;
  KtRsaPublicTransform& operator=(const KtRsaPublicTransform&) = delete;

  // out = base^exponent mod modulus, right to left; 22 when base >= modulus (or the modulus is
  // not positive), 84 when a number is too large for the working storage.
  [[nodiscard]] static KtErrorCode modPow(const KtBigInteger& base, KtBigInteger& out, const KtBigInteger& exponent,
                                          const KtBigInteger& modulus);

  // out = input^e mod n; 22 without a key or for an input not below n, 12 when out has no storage.
  [[nodiscard]] KtErrorCode transformBlock(const KtBigInteger& input, KtBigInteger& out);

  // Writes length (4 bytes, little-endian), then for every block of k input bytes (k = the
  // modulus byte length rounded down to even; the last block may be shorter) k + 2 bytes of
  // block^e mod n, least significant first. 5 when source cannot be read or the stream written,
  // 84 for a failed transfer, 22 for a block not below n or a key too small to carry a block.
  [[nodiscard]] virtual KtErrorCode transformStream(KtStream& source, uint32_t length, uint32_t& written);
  [[nodiscard]] virtual KtErrorCode transformMemoryToStream(const void* data, uint32_t length, uint32_t& written);
  // Memory to memory: the transform's stream is a write stream over (out, capacity) for the call.
  [[nodiscard]] virtual KtErrorCode transformMemory(const void* data, uint32_t length, void* out, uint32_t capacity,
                                                    uint32_t& written);
  // Bytes the stream forms add to length input bytes: written - length.
  virtual uint32_t getOverhead(uint32_t length);

  // The stream the stream forms write to; null gives back the null stream.
  void setStream(KtStream* stream);

private:
  static constexpr uint32_t kBits = 2048;
  // One spare limb: a block's output is k + 2 bytes, which for a 2048-bit modulus is one limb
  // more than the number holds.
  static constexpr uint32_t kLimbs = kBits / 16 + 1;

  // Block size in bytes for the key, 0 when there is no key or it is too small.
  uint32_t blockBytes() const;

  KtStream* m_stream;
  uint16_t m_inputLimbs[kLimbs] = {};
  uint16_t m_outputLimbs[kLimbs] = {};
  KtBigInteger m_input;
  KtBigInteger m_output;
  const KtPublicKey* m_key;
};
