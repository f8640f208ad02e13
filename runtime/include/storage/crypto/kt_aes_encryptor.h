// Enciphers data with AES-ECB: raw (multiples of 16) or behind a 4-byte length prefix, into
// memory or into the wrapper's stream.
#pragma once

#include "storage/crypto/kt_aes_key.h"

#include <cstdint>

class KtStream;

class KtAesEncryptor {
public:
  KtAesEncryptor();
  explicit KtAesEncryptor(const KtAesKey& key);
  virtual ~KtAesEncryptor() = default;

  [[nodiscard]] KtErrorCode setKey(const KtAesKey& key) {
    m_key = key;
    return KtErr::kOk;
  }
  // The stream the stream forms write to; null gives back the null stream.
  void setStream(KtStream* stream);

  // Prefixed form of length bytes of source into the wrapper's stream; written = 4 + the length
  // rounded up to 16. 5 when source cannot be read or the wrapper's stream written, 84 when a
  // transfer fails.
  [[nodiscard]] virtual KtErrorCode encryptStream(KtStream& source, uint32_t length, uint32_t& written);
  [[nodiscard]] virtual KtErrorCode encryptMemoryToStream(const void* data, uint32_t length, uint32_t& written);
  // Writes the length (little-endian) then the enciphered data padded to 16:
  // 4 + round-up-16(length) bytes; 22 when capacity is smaller than that.
  [[nodiscard]] virtual KtErrorCode encryptMemory(const void* data, uint32_t length, void* out, uint32_t capacity,
                                                  uint32_t& written);
  virtual uint32_t getHeaderSize() const { return 4; }
  // length must be a multiple of 16 and capacity at least length; else 22.
  [[nodiscard]] KtErrorCode encryptMemoryRaw(const void* data, uint32_t length, void* out, uint32_t capacity,
                                             uint32_t& written);

private:
  KtStream* m_stream;
  KtAesKey m_key;
};
