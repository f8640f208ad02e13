// Enciphers whole memory blocks with AES-ECB: raw (multiples of 16) or behind a 4-byte length prefix.
#pragma once

#include "storage/crypto/kt_aes_key.h"

#include <cstdint>

class KtAesEncryptor {
public:
  KtAesEncryptor() = default;
  explicit KtAesEncryptor(const KtAesKey& key) : m_key(key) {}
  virtual ~KtAesEncryptor() = default;

  KtErrorCode setKey(const KtAesKey& key) {
    m_key = key;
    return KtErr::kOk;
  }

  // Writes the length (little-endian) then the enciphered data padded to 16:
  // 4 + round-up-16(length) bytes; 22 when capacity is smaller than that.
  [[nodiscard]] virtual KtErrorCode encryptMemory(const void* data, uint32_t length, void* out, uint32_t capacity,
                                                  uint32_t& written);
  virtual uint32_t getHeaderSize() const { return 4; }
  // length must be a multiple of 16 and capacity at least length; else 22.
  [[nodiscard]] KtErrorCode encryptMemoryRaw(const void* data, uint32_t length, void* out, uint32_t capacity,
                                             uint32_t& written);

private:
  KtAesKey m_key;
};
