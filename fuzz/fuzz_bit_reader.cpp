// The bit reader in typed and untyped mode, and the endian binary reader over the same bytes.
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_memory_read_stream.h"

#include <cstddef>
#include <cstdint>

// Runs up to 64 bit reads, cycling through six kinds until the stream is marked failed. A
// byte-based reader then starts again at the first byte, whose lowest bit sets the reader's flag.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cap keeps the bit count within 32 bits: 0xFFFFFF bytes make 134,217,720 bits.
  if (size > 0xFFFFFF) return 0;
  KtBitStream s;
  KtBitReader::init(s, data, static_cast<uint32_t>(size * 8));
  for (int round = 0; round < 64 && !s.failed; ++round) {
    uint32_t u = 0;
    int32_t i = 0;
    float f = 0;
    uint8_t raw[5];
    switch (round % 6) {
      case 0: (void)KtBitReader::readRanged(s, u, 3, 1000); break;
      case 1: (void)KtBitReader::readInt(s, i, -50, 50); break;
      case 2: (void)KtBitReader::readVarUInt(s, u); break;
      case 3: (void)KtBitReader::readQuantisedFloat(s, f, -1.0f, 1.0f, 0.01f); break;
      case 4: (void)KtBitReader::readBits(s, raw, 37); break;
      default: (void)KtBitReader::readFloat(s, f); break;
    }
  }
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtBinaryReader reader(&stream, size && (data[0] & 1));
  char text[32];
  uint64_t v = 0;
  // The integer is tried only when the string read fails, so the loop ends once both fail in
  // succession.
  while (reader.readString(text, sizeof(text)) == 0 || reader.readUInt64(v) == 0) {
  }
  return 0;
}
