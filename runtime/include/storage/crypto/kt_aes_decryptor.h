// Deciphers data written by KtAesEncryptor, raw or behind the 4-byte length prefix, from memory
// or from the wrapper's stream.
#pragma once

#include "storage/crypto/kt_aes_key.h"

#include <cstdint>

class KtStream;

class KtAesDecryptor {
public:
  KtAesDecryptor();
  explicit KtAesDecryptor(const KtAesKey& key);
  virtual ~KtAesDecryptor() = default;

  [[nodiscard]] KtErrorCode setKey(const KtAesKey& key) {
    m_key = key;
    return KtErr::kOk;
  }
  // The stream the stream forms read from; null gives back the null stream.
  void setStream(KtStream* stream);

  // Prefixed form from the wrapper's stream: length counts the prefix. 5 when the wrapper's stream
  // cannot be read or dst written, 84 when a transfer fails, 22 for a prefix length the blocks
  // cannot hold or an enciphered part that is not whole blocks.
  [[nodiscard]] virtual KtErrorCode decryptStream(uint32_t length, KtStream& dst, uint32_t& plainLength);
  [[nodiscard]] virtual KtErrorCode decryptStreamToMemory(uint32_t length, void* out, uint32_t capacity,
                                                          uint32_t& plainLength);
  // Reads the prefix length L and writes L bytes; 22 when the input is shorter than the prefix,
  // when the enciphered part is not whole blocks or cannot hold L bytes, or L exceeds capacity.
  [[nodiscard]] virtual KtErrorCode decryptMemory(const void* input, uint32_t inputLength, void* out,
                                                  uint32_t capacity, uint32_t& plainLength);
  virtual uint32_t getHeaderSize() const { return 4; }
  // Raw forms: length must be a multiple of 16 (and, into memory, capacity at least length); else 22.
  [[nodiscard]] virtual KtErrorCode decryptStreamRaw(uint32_t length, KtStream& dst, uint32_t& outLength);
  [[nodiscard]] virtual KtErrorCode decryptStreamRawToMemory(uint32_t length, void* out, uint32_t capacity,
                                                             uint32_t& outLength);
  [[nodiscard]] virtual KtErrorCode decryptMemoryRaw(uint32_t inputLength, const void* input, uint32_t capacity,
                                                     void* out, uint32_t& outLength);

private:
  KtStream* m_stream;
  KtAesKey m_key;
};
