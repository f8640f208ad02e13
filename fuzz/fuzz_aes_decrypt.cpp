// The AES decryptor over arbitrary input: the prefixed forms trust a stored length, so every
// form is fed the same bytes from memory and from a stream, into roomy and tight outputs.
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/crypto/kt_aes_decryptor.h"
#include "storage/crypto/kt_aes_key.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  static const KtAesKey key("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  KtAesDecryptor decryptor(key);
  // The first byte chooses how tight the output is; the rest is the enciphered input.
  const uint32_t length = uint32_t(size - 1);
  const uint32_t capacity = data[0] % 2 ? length + 16 : length / (1 + data[0] % 5);
  std::vector<uint8_t> out(capacity + 1);
  uint32_t written = 0;
  (void)decryptor.decryptMemory(data + 1, length, out.data(), capacity, written);
  (void)decryptor.decryptMemoryRaw(length, data + 1, capacity, out.data(), written);

  KtMemoryReadStream source(data + 1, length);
  decryptor.setStream(&source);
  std::vector<uint8_t> sink(capacity + 16);
  KtMemoryWriteStream destination(sink.data(), uint32_t(sink.size()));
  (void)decryptor.decryptStream(length, destination, written);
  KtMemoryReadStream again(data + 1, length);
  decryptor.setStream(&again);
  (void)decryptor.decryptStreamToMemory(length, out.data(), capacity, written);
  KtMemoryReadStream raw(data + 1, length);
  decryptor.setStream(&raw);
  (void)decryptor.decryptStreamRawToMemory(length, out.data(), capacity, written);
  decryptor.setStream(nullptr);
  return 0;
}
