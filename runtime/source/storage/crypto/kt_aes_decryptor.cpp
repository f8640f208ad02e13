// Memory and stream forms of the AES deciphering wrapper.
#include "storage/crypto/kt_aes_decryptor.h"

#include "base/core/kt_string.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/crypto/kt_null_stream.h"

#include <cstring>

namespace {
constexpr uint32_t kChunk = 128;

// Deciphers `remaining` bytes of whole blocks from src in chunks and writes the first `keep`
// plaintext bytes of them to dst.
[[nodiscard]] KtErrorCode decipherChunks(const KtAesContext& c, KtStream& src, KtStream& dst, uint32_t remaining, uint32_t keep) {
  uint8_t chunk[2 * kChunk];  // input half, output half
  while (remaining > 0) {
    const uint32_t n = remaining < kChunk ? remaining : kChunk;
    if (src.readExact(chunk, n) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
    KtAesCore::decryptBlocks(c.roundKeys, c.rounds, chunk, chunk + kChunk, n / 16);
    const uint32_t out = keep < n ? keep : n;
    if (out > 0 && dst.write(chunk + kChunk, out) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
    remaining -= n;
    keep -= out;
  }
  return KtErr::kOk;
}
} // namespace

KtAesDecryptor::KtAesDecryptor() : m_stream(&KtNullStream::instance()) {}

KtAesDecryptor::KtAesDecryptor(const KtAesKey& key) : m_stream(&KtNullStream::instance()), m_key(key) {}

void KtAesDecryptor::setStream(KtStream* stream) {
  m_stream = stream != nullptr ? stream : &KtNullStream::instance();
}

KtErrorCode KtAesDecryptor::decryptStream(uint32_t length, KtStream& dst, uint32_t& plainLength) {
  if (KtErrorCode code = m_key.decipher.requireMode(KtAesContext::kDecipher)) return code;
  if (!m_stream->isReadable() || !dst.isWritable()) return KtError::setLast(KtErr::kIoError);
  if (length < 4 || (length - 4) % 16 != 0) return KtError::setLast(KtErr::kInvalid);
  uint8_t prefix[4];
  if (m_stream->readExact(prefix, 4) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
  uint32_t plain = 0;
  memcpy(&plain, prefix, 4);
  // Outside data: the length must be backed by the blocks that follow.
  if (plain > length - 4) return KtError::setLast(KtErr::kInvalid);
  plainLength = plain;
  return decipherChunks(m_key.decipher, *m_stream, dst, length - 4, plain);
}

KtErrorCode KtAesDecryptor::decryptStreamToMemory(uint32_t length, void* out, uint32_t capacity,
                                                  uint32_t& plainLength) {
  if (out == nullptr) return KtError::setLast(KtErr::kInvalid);
  KtMemoryWriteStream dst(out, capacity);
  return decryptStream(length, dst, plainLength);
}

KtErrorCode KtAesDecryptor::decryptStreamRaw(uint32_t length, KtStream& dst, uint32_t& outLength) {
  if (KtErrorCode code = m_key.decipher.requireMode(KtAesContext::kDecipher)) return code;
  if (!m_stream->isReadable() || !dst.isWritable()) return KtError::setLast(KtErr::kIoError);
  if (length % 16 != 0) return KtError::setLast(KtErr::kInvalid);
  outLength = length;
  return decipherChunks(m_key.decipher, *m_stream, dst, length, length);
}

KtErrorCode KtAesDecryptor::decryptStreamRawToMemory(uint32_t length, void* out, uint32_t capacity,
                                                     uint32_t& outLength) {
  if (out == nullptr || capacity < length) return KtError::setLast(KtErr::kInvalid);
  KtMemoryWriteStream dst(out, capacity);
  return decryptStreamRaw(length, dst, outLength);
}

KtErrorCode KtAesDecryptor::decryptMemoryRaw(uint32_t inputLength, const void* input, uint32_t capacity, void* out,
                                             uint32_t& outLength) {
  if (KtErrorCode code = m_key.decipher.requireMode(KtAesContext::kDecipher)) return code;
  if (inputLength % 16 != 0 || capacity < inputLength ||
      (inputLength > 0 && (input == nullptr || out == nullptr))) {
    return KtError::setLast(KtErr::kInvalid);
  }
  KtAesCore::decryptBlocks(m_key.decipher.roundKeys, m_key.decipher.rounds, static_cast<const uint8_t*>(input),
                           static_cast<uint8_t*>(out), inputLength / 16);
  outLength = inputLength;
  return KtErr::kOk;
}

KtErrorCode KtAesDecryptor::decryptMemory(const void* input, uint32_t inputLength, void* out, uint32_t capacity,
                                          uint32_t& plainLength) {
  if (KtErrorCode code = m_key.decipher.requireMode(KtAesContext::kDecipher)) return code;
  if (input == nullptr || inputLength < 4) return KtError::setLast(KtErr::kInvalid);
  const uint8_t* src = static_cast<const uint8_t*>(input);
  uint32_t length = 0;
  memcpy(&length, src, 4);
  const uint32_t body = inputLength - 4;
  // Outside data: the prefix must be backed by whole blocks and fit the caller's buffer.
  if (body % 16 != 0 || length > body || length > capacity || (length > 0 && out == nullptr)) {
    return KtError::setLast(KtErr::kInvalid);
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
