// Memory forms of the AES deciphering wrapper.
#include "storage/crypto/kt_aes_decryptor.h"

#include "base/core/kt_string.h"

#include <cstring>

namespace {
KtErrorCode checkDecipher(const KtAesContext& context) {
  if (context.mode == KtAesContext::kDecipher) return KtErr::kOk;
  KtError::setLast(KtErr::kEINVAL);
  return KtErr::kEFAULT;
}
} // namespace

KtErrorCode KtAesDecryptor::decryptMemoryRaw(uint32_t inputLength, const void* input, uint32_t capacity, void* out,
                                             uint32_t& outLength) {
  if (KtErrorCode code = checkDecipher(m_key.decipher)) return code;
  if (inputLength % 16 != 0 || capacity < inputLength ||
      (inputLength > 0 && (input == nullptr || out == nullptr))) {
    return KtError::setLast(KtErr::kEINVAL);
  }
  KtAesCore::decryptBlocks(m_key.decipher.roundKeys, m_key.decipher.rounds, static_cast<const uint8_t*>(input),
                           static_cast<uint8_t*>(out), inputLength / 16);
  outLength = inputLength;
  return KtErr::kOk;
}

KtErrorCode KtAesDecryptor::decryptMemory(const void* input, uint32_t inputLength, void* out, uint32_t capacity,
                                          uint32_t& plainLength) {
  if (KtErrorCode code = checkDecipher(m_key.decipher)) return code;
  if (input == nullptr || inputLength < 4) return KtError::setLast(KtErr::kEINVAL);
  const uint8_t* src = static_cast<const uint8_t*>(input);
  uint32_t length = 0;
  memcpy(&length, src, 4);
  const uint32_t body = inputLength - 4;
  // Outside data: the prefix must be backed by whole blocks and fit the caller's buffer.
  if (body % 16 != 0 || length > body || length > capacity || (length > 0 && out == nullptr)) {
    return KtError::setLast(KtErr::kEINVAL);
  }
  const KtAesContext& c = m_key.decipher;
  const uint32_t whole = length / 16;
  KtAesCore::decryptBlocks(c.roundKeys, c.rounds, src + 4, static_cast<uint8_t*>(out), whole);
  if (length % 16 != 0) {
    uint8_t block[16];
    KtAesCore::decryptBlocks(c.roundKeys, c.rounds, src + 4 + whole * 16, block, 1);
    KtMemory::copy(static_cast<uint8_t*>(out) + whole * 16, block, length % 16);
  }
  plainLength = length;
  return KtErr::kOk;
}
