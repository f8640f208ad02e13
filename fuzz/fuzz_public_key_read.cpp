// Public-key records over arbitrary bytes; a key that reads is applied to the bytes after it.
#include "base/io/kt_memory_read_stream.h"
#include "storage/crypto/kt_public_key.h"
#include "storage/crypto/kt_rsa_public_transform.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtMemoryReadStream stream(data, uint32_t(size));
  KtPublicKey key;
  if (key.read(stream) != KtErr::kOk) return 0;
  // Keeps each run short: exponentiation cost grows with both sizes.
  if (key.modulus.getSignedBitLength() > 512 || key.exponent.getSignedBitLength() > 64) return 0;
  const uint32_t used = uint32_t(stream.tell());
  static uint8_t out[4096];
  KtRsaPublicTransform transform(&key);
  uint32_t written = 0;
  const uint32_t length = uint32_t(size) - used > 512 ? 512 : uint32_t(size) - used;
  if (transform.transformMemory(data + used, length, out, sizeof(out), written) == KtErr::kOk &&
      written != length + transform.getOverhead(length)) {
    __builtin_trap();
  }
  return 0;
}
