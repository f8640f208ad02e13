// Reading the public-key record.
#include "storage/crypto/kt_public_key.h"

#include "base/core/kt_log.h"
#include "base/io/kt_stream.h"

KtPublicKey::KtPublicKey() = default;

void KtPublicKey::clear() {
  for (uint8_t& b : magic) b = 0;
  (void)modulus.setInt(0);  // no limbs means nothing to clear
  (void)exponent.setInt(0);  // no limbs means nothing to clear
}

KtErrorCode KtPublicKey::read(KtStream& stream) {
  KtErrorScope scope;
  uint8_t bytes[4];
  if (stream.readExact(bytes, 4) != KtErr::kOk) {
    KtLog::outputArgs("PublicKey", "short read of the magic");
    clear();
    return KtError::setLast(KtErr::kOverflow);
  }
  int bigEndian = 0;
  if (bytes[0] == 'P' && bytes[1] == 'U' && bytes[2] == 'B' && bytes[3] == 'K') {
    bigEndian = 0;
  } else if (bytes[0] == 'K' && bytes[1] == 'B' && bytes[2] == 'U' && bytes[3] == 'P') {
    bigEndian = 1;
  } else {
    KtLog::outputArgs("PublicKey", "bad magic %02x %02x %02x %02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    clear();
    return KtError::setLast(KtErr::kWrongType);
  }
  // The first failure ends the read: a later number is never taken from a misaligned stream.
  KtErrorCode code = modulus.read(stream, bigEndian);
  if (code == KtErr::kOk) code = exponent.read(stream, bigEndian);
  if (code != KtErr::kOk) {
    KtLog::outputArgs("PublicKey", "bad %s record: %d", bigEndian ? "big-endian" : "little-endian", code);
    clear();
    return KtError::setLast(code);
  }
  magic[0] = 'P';
  magic[1] = 'U';
  magic[2] = 'B';
  magic[3] = 'K';
  return scope.code;
}
