// The save file's three layers around the save text, applied in this order on writing and
// undone in reverse on reading:
//   header      "VKRQZH\0", version, device name[64], saves, play seconds, events, gems (91 bytes)
//   cipher      "VKRQZE\0", then AES-256 (ECB) of the compression record
//   compression "VKRQZC\0", C, P, digest of the C bytes, raw deflate (window 8), padding to 128
// Integers are little-endian; the digest is the 64-bit MD5 id of the compressed bytes.
#pragma once

#include "base/core/kt_error.h"
#include "storage/crypto/kt_aes_link_key.h"

#include <cstdint>

class KtIAllocPool;

struct SaveHeaderInfo {
  uint32_t version;
  char deviceName[64];
  uint32_t saveCount;
  uint32_t playTimeSeconds;
  uint32_t eventCount;
  uint32_t gemCount;
};

// Every layer: hasTag, maxEncodedSize, decodedSize, encode and decode; a failed check answers
// false and leaves the output length unset. Lengths are byte counts; inOutLength holds the
// output capacity on entry and the produced length on success.
class SaveFileLayer {
public:
  static constexpr uint32_t kTagSize = 7;
  explicit SaveFileLayer(const char* tag) : m_tag(tag) {}
  bool hasTag(const uint8_t* data, uint32_t length) const;

protected:
  const char* m_tag;  // six letters and the NUL
};

class SaveCompressionLayer : public SaveFileLayer {
public:
  static constexpr uint32_t kRecordHeader = 23;
  static constexpr uint32_t kWindowBits = 8;
  explicit SaveCompressionLayer(KtIAllocPool* pool) : SaveFileLayer("VKRQZC"), m_pool(pool) {}
  static uint32_t maxEncodedSize(uint32_t plainLength);
  static uint32_t decodedSize(const uint8_t* data, uint32_t length);
  bool encode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const;
  bool decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const;

private:
  KtIAllocPool* m_pool;  // the deflate and inflate states, released after every call
};

class SaveCipherLayer : public SaveFileLayer {
public:
  // keyText: 64 hexadecimal digits; another key reads nothing this one wrote.
  explicit SaveCipherLayer(const char* keyText) : SaveFileLayer("VKRQZE"), m_key(keyText) {}
  static uint32_t maxEncodedSize(uint32_t plainLength) { return plainLength + kTagSize; }
  static uint32_t decodedSize(const uint8_t*, uint32_t length) { return length >= kTagSize ? length - kTagSize : 0; }
  bool encode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const;
  bool decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const;

private:
  KtAesLinkKey m_key;
};

class SaveHeaderLayer : public SaveFileLayer {
public:
  static constexpr uint32_t kHeaderSize = 91;
  static constexpr uint32_t kVersion = 10;
  SaveHeaderLayer() : SaveFileLayer("VKRQZH") {}
  static uint32_t maxEncodedSize(uint32_t plainLength) { return plainLength + kHeaderSize; }
  static uint32_t decodedSize(const uint8_t*, uint32_t length) { return length >= kHeaderSize ? length - kHeaderSize : 0; }
  bool encode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength,
              const SaveHeaderInfo& header) const;
  // Fills header field by field as far as the bytes go; output may be null to read the header only.
  bool decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength,
              SaveHeaderInfo& header) const;
};

// The program's cipher key.
extern const char* const kSaveCipherKey;

// The three layers driven together over two work buffers, with one code and one log line per
// failure: 79 a missing tag, 86 a length that does not add up, 75 a digest that differs, 43 a
// file from a newer build (nothing deciphered), 22 a cipher or stream error, 55 too small a buffer.
// The header's own digest is written in the compression record's padding and checked on reading.
class SaveFileLayers {
public:
  SaveFileLayers(KtIAllocPool* pool, const char* keyText) : compression(pool), cipher(keyText) {}
  // The file of text into file (capacity in fileLength, the file's length out); work holds workSize.
  [[nodiscard]] KtErrorCode encodeFile(const uint8_t* text, uint32_t textLength, const SaveHeaderInfo& header,
                                       uint8_t* work, uint32_t workSize, uint8_t* file, uint32_t& fileLength) const;
  // The text of file into text (capacity in textLength, the text's length out); work holds workSize.
  [[nodiscard]] KtErrorCode decodeFile(const uint8_t* file, uint32_t fileLength, SaveHeaderInfo& header, uint8_t* work,
                                       uint32_t workSize, uint8_t* text, uint32_t& textLength) const;

  SaveCompressionLayer compression;
  SaveCipherLayer cipher;
  SaveHeaderLayer headerLayer;

private:
  // The header's 91 bytes against the digest in the deciphered record's padding (75 when they
  // differ); a record without one, as saves had before, passes.
  [[nodiscard]] static KtErrorCode checkHeader(const uint8_t* file, const uint8_t* record, uint32_t recordLength);
};
