// Deciphers memory blocks written by KtAesEncryptor, raw or behind the 4-byte length prefix.
#pragma once

#include "storage/crypto/kt_aes_key.h"

#include <cstdint>

class KtAesDecryptor {
public:
  KtAesDecryptor() = default;
  explicit KtAesDecryptor(const KtAesKey& key) : m_key(key) {}
  virtual ~KtAesDecryptor() = default;

  KtErrorCode setKey(const KtAesKey& key) {
    m_key = key;
    return KtErr::kOk;
  }

  // Reads the prefix length L and writes L bytes; 22 when the input is shorter than the prefix,
  // when the enciphered part is not whole blocks or cannot hold L bytes, or L exceeds capacity.
  [[nodiscard]] virtual KtErrorCode decryptMemory(const void* input, uint32_t inputLength, void* out,
                                                  uint32_t capacity, uint32_t& plainLength);
  virtual uint32_t getHeaderSize() const { return 4; }
  // length must be a multiple of 16 and capacity at least length; else 22.
  [[nodiscard]] virtual KtErrorCode decryptMemoryRaw(uint32_t inputLength, const void* input, uint32_t capacity,
                                                     void* out, uint32_t& outLength);

private:
  KtAesKey m_key;
};
