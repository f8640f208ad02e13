// Memory and stream forms of the AES enciphering wrapper.
#include "storage/crypto/kt_aes_encryptor.h"

#include "base/core/kt_string.h"
#include "base/io/kt_memory_read_stream.h"
#include "storage/crypto/kt_null_stream.h"

#include <cstring>

KtAesEncryptor::KtAesEncryptor() : m_stream(&KtNullStream::instance()) {}

KtAesEncryptor::KtAesEncryptor(const KtAesKey& key) : m_stream(&KtNullStream::instance()), m_key(key) {}

void KtAesEncryptor::setStream(KtStream* stream) {
  m_stream = stream != nullptr ? stream : &KtNullStream::instance();
}

KtErrorCode KtAesEncryptor::encryptStream(KtStream& source, uint32_t length, uint32_t& written) {
  if (KtErrorCode code = m_key.encipher.requireMode(KtAesContext::kEncipher)) return code;
  if (!source.isReadable() || !m_stream->isWritable()) return KtError::setLast(KtErr::kIoError);
  uint8_t prefix[4];
  memcpy(prefix, &length, 4);  // the machine's byte order, little-endian here
  if (m_stream->write(prefix, 4) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
  constexpr uint32_t kChunk = 128;
  uint8_t chunk[2 * kChunk];  // input half, output half
  const KtAesContext& c = m_key.encipher;
  uint32_t total = 4;
  for (uint32_t left = length; left > 0;) {
    const uint32_t n = left < kChunk ? left : kChunk;
    const uint32_t padded = (n + 15) & ~15u;
    if (source.readExact(chunk, n) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
    // The filler bytes carry no meaning; zeros keep the output reproducible.
    for (uint32_t i = n; i < padded; ++i) chunk[i] = 0;
    KtAesCore::encryptBlocks(c.roundKeys, c.rounds, chunk, chunk + kChunk, padded / 16);
    if (m_stream->write(chunk + kChunk, padded) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
    total += padded;
    left -= n;
  }
  written = total;
  return KtErr::kOk;
}

KtErrorCode KtAesEncryptor::encryptMemoryToStream(const void* data, uint32_t length, uint32_t& written) {
  if (data == nullptr && length > 0) return KtError::setLast(KtErr::kInvalid);
  KtMemoryReadStream source(data, length);
  return encryptStream(source, length, written);
}

KtErrorCode KtAesEncryptor::encryptMemoryRaw(const void* data, uint32_t length, void* out, uint32_t capacity,
                                             uint32_t& written) {
  if (KtErrorCode code = m_key.encipher.requireMode(KtAesContext::kEncipher)) return code;
  if (length % 16 != 0 || capacity < length || (length > 0 && (data == nullptr || out == nullptr))) {
    return KtError::setLast(KtErr::kInvalid);
  }
  KtAesCore::encryptBlocks(m_key.encipher.roundKeys, m_key.encipher.rounds, static_cast<const uint8_t*>(data),
                           static_cast<uint8_t*>(out), length / 16);
  written = length;
  return KtErr::kOk;
}

KtErrorCode KtAesEncryptor::encryptMemory(const void* data, uint32_t length, void* out, uint32_t capacity,
                                          uint32_t& written) {
  if (KtErrorCode code = m_key.encipher.requireMode(KtAesContext::kEncipher)) return code;
  const uint64_t padded = (uint64_t(length) + 15) & ~uint64_t(15);
  if (out == nullptr || (length > 0 && data == nullptr) || capacity < 4 + padded) {
    return KtError::setLast(KtErr::kInvalid);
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
