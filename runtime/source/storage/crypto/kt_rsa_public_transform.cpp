// The public-key operation on blocks and streams.
#include "storage/crypto/kt_rsa_public_transform.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/crypto/kt_null_stream.h"
#include "storage/crypto/kt_public_key.h"

KtRsaPublicTransform::KtRsaPublicTransform(const KtPublicKey* key)
    : m_stream(&KtNullStream::instance()), m_input(m_inputLimbs, kBits), m_output(m_outputLimbs, kBits),
      m_key(key) {}

void KtRsaPublicTransform::setStream(KtStream* stream) {
  m_stream = stream != nullptr ? stream : &KtNullStream::instance();
}

KtErrorCode KtRsaPublicTransform::modPow(const KtBigInteger& base, KtBigInteger& out, const KtBigInteger& exponent,
                                         const KtBigInteger& modulus) {
  if (modulus.getSignedBitLength() <= 0 || KtBigInteger::isGreaterOrEqual(base, modulus)) {
    return KtError::setLast(KtErr::kInvalid);
  }
  KtErrorCode code = KtBigInteger::modPow(base, exponent, modulus, out);
  if (code != KtErr::kOk) return code;
  return out.updateBitLength();
}

KtErrorCode KtRsaPublicTransform::transformBlock(const KtBigInteger& input, KtBigInteger& out) {
  if (m_key == nullptr) return KtError::setLast(KtErr::kInvalid);
  return modPow(input, out, m_key->exponent, m_key->modulus);
}

uint32_t KtRsaPublicTransform::blockBytes() const {
  if (m_key == nullptr || m_key->modulus.getSignedBitLength() <= 0) return 0;
  const uint32_t bytes = (uint32_t(m_key->modulus.getSignedBitLength()) + 7) / 8;
  return bytes & ~1u;
}

uint32_t KtRsaPublicTransform::getOverhead(uint32_t length) {
  const uint32_t k = blockBytes();
  if (k == 0) return 4;
  // Every block, the last short one included, comes out as k + 2 bytes.
  const uint64_t blocks = (uint64_t(length) + k - 1) / k;
  return uint32_t(4 + blocks * (k + 2) - length);
}

KtErrorCode KtRsaPublicTransform::transformStream(KtStream& source, uint32_t length, uint32_t& written) {
  if (!source.isReadable() || !m_stream->isWritable()) return KtError::setLast(KtErr::kIoError);
  // A modulus below 16 bits gives blocks of no bytes: nothing could ever be carried.
  const uint32_t k = blockBytes();
  if (k == 0) return KtError::setLast(KtErr::kInvalid);
  const uint8_t prefix[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  if (m_stream->write(prefix, 4) != KtErr::kOk) return KtError::setLast(KtErr::kOverflow);
  uint8_t bytes[2 * kLimbs];
  uint32_t total = 4;
  KtErrorCode code = KtErr::kOk;
  for (uint32_t left = length; left > 0 && code == KtErr::kOk;) {
    const uint32_t n = left < k ? left : k;
    if (source.readExact(bytes, n) != KtErr::kOk) {
      code = KtError::setLast(KtErr::kOverflow);
      break;
    }
    // Limbs are little-endian whatever the machine's order.
    for (uint32_t i = 0; i < kLimbs; ++i) {
      const uint8_t lo = 2 * i < n ? bytes[2 * i] : 0;
      const uint8_t hi = 2 * i + 1 < n ? bytes[2 * i + 1] : 0;
      m_inputLimbs[i] = uint16_t(lo | hi << 8);
    }
    code = m_input.updateBitLength();
    if (code == KtErr::kOk) code = transformBlock(m_input, m_output);
    if (code == KtErr::kOk) {
      for (uint32_t i = 0; i < kLimbs; ++i) {
        bytes[2 * i] = uint8_t(m_outputLimbs[i]);
        bytes[2 * i + 1] = uint8_t(m_outputLimbs[i] >> 8);
      }
      if (m_stream->write(bytes, k + 2) != KtErr::kOk) code = KtError::setLast(KtErr::kOverflow);
    }
    (void)m_input.setInt(0);  // the limbs exist, so clearing cannot fail
    (void)m_output.setInt(0);  // the limbs exist, so clearing cannot fail
    total += k + 2;
    left -= n;
  }
  if (code != KtErr::kOk) return code;
  written = total;
  return KtErr::kOk;
}

KtErrorCode KtRsaPublicTransform::transformMemoryToStream(const void* data, uint32_t length, uint32_t& written) {
  if (data == nullptr && length > 0) return KtError::setLast(KtErr::kInvalid);
  KtMemoryReadStream source(data, length);
  return transformStream(source, length, written);
}

KtErrorCode KtRsaPublicTransform::transformMemory(const void* data, uint32_t length, void* out, uint32_t capacity,
                                                  uint32_t& written) {
  if ((data == nullptr && length > 0) || out == nullptr) return KtError::setLast(KtErr::kInvalid);
  KtMemoryReadStream source(data, length);
  KtMemoryWriteStream sink(out, capacity);
  KtStream* own = m_stream;
  m_stream = &sink;
  const KtErrorCode code = transformStream(source, length, written);
  m_stream = own;
  return code;
}
