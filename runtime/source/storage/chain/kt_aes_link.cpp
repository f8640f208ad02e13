// AES links: whole blocks go straight from input to output; a read that ends inside a block
// transforms that whole block from the input and delivers only the part that fits.
#include "storage/chain/kt_aes_link.h"

#include "base/core/kt_string.h"
#include "storage/crypto/kt_aes_link_key.h"

KtErrorCode KtAesLink::process(uint8_t* dst, uint32_t size, uint32_t& got) {
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  if (m_inputRemaining % 128 != 0) return KtError::setLast(KtErr::kInvalid);
  if (m_key == nullptr || m_key->rounds == 0) return KtError::setLast(KtErr::kInvalid);
  const uint32_t n = size < m_inputRemaining ? size : m_inputRemaining;
  const uint32_t* roundKeys = m_encrypt ? m_key->encryptRoundKeys : m_key->decryptRoundKeys;
  auto transform = m_encrypt ? KtAesCore::encryptBlocks : KtAesCore::decryptBlocks;
  const uint32_t whole = n / 16;
  transform(roundKeys, m_key->rounds, m_input, dst, whole);
  if (n % 16 != 0) {
    uint8_t block[16];
    transform(roundKeys, m_key->rounds, m_input + whole * 16, block, 1);
    KtMemory::copy(dst + whole * 16, block, n % 16);
  }
  consume(n);
  got = n;
  return KtErr::kOk;
}
