// Counted djb2 and the MD5-based 64-bit name ids.
#include "base/text/kt_hash.h"

#include "base/text/kt_md5.h"

#include <cstring>

namespace KtHash {

// Hashes counted bytes with djb2, or into an id from the first eight MD5 digest bytes, highest
// first.
uint32_t djb2Bytes(const void* data, size_t length) {
  uint32_t h = 5381;
  const auto* p = static_cast<const signed char*>(data);
  // Bytes are sign-extended: 0xFF adds -1 modulo 2^32, so reading them as unsigned would change
  // the hashes.
  for (size_t i = 0; i < length; ++i) h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(p[i]));
  return h;
}

uint64_t md5Id64Bytes(const void* data, size_t length) {
  KtMd5 md5;
  KtMd5::update(md5, data, length);
  KtMd5::finish(md5);
  uint64_t id = 0;
  for (int i = 0; i < 8; ++i) id = id << 8 | md5.digest[i];
  return id;
}

uint64_t md5Id64(const char* text) { return text ? md5Id64Bytes(text, strlen(text)) : 0; }

} // namespace KtHash
