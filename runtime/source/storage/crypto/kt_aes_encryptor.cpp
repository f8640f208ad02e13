// Memory forms of the AES enciphering wrapper.
#include "storage/crypto/kt_aes_encryptor.h"

#include "base/core/kt_string.h"

#include <cstring>

namespace {
// A wrapper whose key is not set up for its direction reports 22 and answers 14.
KtErrorCode checkEncipher(const KtAesContext& context) {
  if (context.mode == KtAesContext::kEncipher) return KtErr::kOk;
  KtError::setLast(KtErr::kEINVAL);
  return KtErr::kEFAULT;
}
} // namespace

KtErrorCode KtAesEncryptor::encryptMemoryRaw(const void* data, uint32_t length, void* out, uint32_t capacity,
                                             uint32_t& written) {
  if (KtErrorCode code = checkEncipher(m_key.encipher)) return code;
  if (length % 16 != 0 || capacity < length || (length > 0 && (data == nullptr || out == nullptr))) {
    return KtError::setLast(KtErr::kEINVAL);
  }
  KtAesCore::encryptBlocks(m_key.encipher.roundKeys, m_key.encipher.rounds, static_cast<const uint8_t*>(data),
                           static_cast<uint8_t*>(out), length / 16);
  written = length;
  return KtErr::kOk;
}

KtErrorCode KtAesEncryptor::encryptMemory(const void* data, uint32_t length, void* out, uint32_t capacity,
                                          uint32_t& written) {
  if (KtErrorCode code = checkEncipher(m_key.encipher)) return code;
  const uint64_t padded = (uint64_t(length) + 15) & ~uint64_t(15);
  if (out == nullptr || (length > 0 && data == nullptr) || capacity < 4 + padded) {
    return KtError::setLast(KtErr::kEINVAL);
  }
  uint8_t* dst = static_cast<uint8_t*>(out);
  memcpy(dst, &length, 4);  // the machine's byte order, little-endian here
  const uint32_t whole = length / 16;
  const KtAesContext& c = m_key.encipher;
  KtAesCore::encryptBlocks(c.roundKeys, c.rounds, static_cast<const uint8_t*>(data), dst + 4, whole);
  if (length % 16 != 0) {
    uint8_t block[16] = {};  // the filler bytes carry no meaning; zeros keep the output reproducible
    KtMemory::copy(block, static_cast<const uint8_t*>(data) + whole * 16, length % 16);
    KtAesCore::encryptBlocks(c.roundKeys, c.rounds, block, dst + 4 + whole * 16, 1);
  }
  written = uint32_t(4 + padded);
  return KtErr::kOk;
}
