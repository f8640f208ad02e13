// The save file's header, cipher and compression layers.
#include "save_file_layers.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "storage/chain/kt_aes_link.h"
#include "storage/chain/kt_zlib_link.h"

#include <zlib.h>

#include <cstring>

// Turns save text into the bytes of a file and back, through compression, encipherment and a plain
// header. On writing, the compression record is built in the work buffer, the header's digest goes
// into its padding, the record is enciphered into the file behind a gap of 91 bytes, and the
// header fills that gap last. Reading walks the same steps backwards and tests lengths, tags and
// digests before the step that relies on them, so damage found at different steps gets different
// codes. Results live only in the caller's buffers, and an output length is set once its step has
// succeeded.
const char* const kSaveCipherKey = "5B0E29C7A4D1F38862E7C05D9A1B4F7E3C8D2A6F0B91E4D7C25A8F3E6B0D9C14";

namespace {
// Lowest byte first by shifting, so the layout depends neither on the host's byte order nor on
// alignment; the fields sit at odd offsets such as 7 and 11.
void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putU64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is widened before its shift: as a promoted int, a value of 128 or more shifted by
// 24 would run into the sign bit.
uint32_t getU32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24; }
uint64_t getU64(const uint8_t* at) { return getU32(at) | static_cast<uint64_t>(getU32(at + 4)) << 32; }
// The sum is made in 64 bits so that adding 127 cannot wrap. 223 becomes 256, 256 stays 256 and 0
// stays 0.
uint32_t roundUp128(uint64_t n) { return static_cast<uint32_t>((n + 127) / 128 * 128); }

void putTag(uint8_t* at, const char* tag) { std::memcpy(at, tag, SaveFileLayer::kTagSize); }

// The header lies outside the compressed bytes' digest: its own digest rides in the padding of
// the compression record, right after the compressed bytes, which every reader skips. Saves
// written before it have zeros there and load unchecked.
constexpr char kHeaderDigestTag[] = "VKRQZD";
// 7 bytes of tag and 8 of digest: 15 bytes of padding are needed to hold it.
constexpr uint32_t kHeaderDigestSize = SaveFileLayer::kTagSize + 8;

uint64_t headerDigest(const uint8_t* file) { return KtHash::md5Id64Bytes(file, SaveHeaderLayer::kHeaderSize); }
} // namespace

// Null and short input are refused before the compare. Success proves only that 7 bytes are there,
// so callers check the length again before reading further fields.
bool SaveFileLayer::hasTag(const uint8_t* data, uint32_t length) const {
  return data != nullptr && length >= kTagSize && std::memcmp(data, m_tag, kTagSize) == 0;
}

// This is both the least capacity encode accepts and the limit it gives the deflater. Being a
// multiple of 128, it also has room for the padding.
uint32_t SaveCompressionLayer::maxEncodedSize(uint32_t plainLength) {
  // without a stream zlib answers its most careful bound, which holds for memory level 1
  return roundUp128(uint64_t(deflateBound(nullptr, plainLength)) + kRecordHeader);
}

// Reads the plain length at offset 11, hence the 15 bytes required. The tag is not looked at, and
// 0 can mean either too few bytes or an empty text.
uint32_t SaveCompressionLayer::decodedSize(const uint8_t* data, uint32_t length) {
  return data != nullptr && length >= 15 ? getU32(data + 11) : 0;
}

// Deflates straight to offset 23 and fills the record's header afterwards, because the compressed
// length and digest are known only then. A failure may leave partial bytes in output, but
// inOutLength keeps the capacity.
bool SaveCompressionLayer::encode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const {
  const uint32_t required = maxEncodedSize(inputLength);
  if (output == nullptr || inOutLength < required) return false;
  KtDeflateLink deflater;
  if (deflater.createDeflateState(m_pool, 9, kWindowBits, 1) != 0) return false;
  if (deflater.setRange(input, inputLength) != 0) return false;
  uint32_t produced = 0;
  if (deflater.read(output + kRecordHeader, required - kRecordHeader, produced) != 0) return false;
  // a stream that filled the room may not have ended
  uint8_t extra = 0;
  uint32_t more = 0;
  if (deflater.read(&extra, 1, more) != 0 || more != 0) return false;
  putTag(output, m_tag);
  putU32(output + 7, produced);
  putU32(output + 11, inputLength);
  putU64(output + 15, KtHash::md5Id64Bytes(output + kRecordHeader, produced));
  // With 200 compressed bytes the record is 223 long and grows to 256, which leaves 33 bytes of
  // padding.
  const uint32_t length = roundUp128(uint64_t(kRecordHeader) + produced);
  if (length > required) return false;
  // The zeros keep old buffer contents out of the file and let checkHeader tell a record without a
  // header digest from one that has it.
  std::memset(output + kRecordHeader + produced, 0, length - kRecordHeader - produced);
  inOutLength = length;
  return true;
}

bool SaveCompressionLayer::decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const {
  if (!hasTag(input, inputLength) || inputLength < kRecordHeader) return false;
  const uint32_t compressed = getU32(input + 7);
  const uint32_t plain = getU32(input + 11);
  // The subtraction cannot wrap, since at least 23 bytes were required above. In a record of 256
  // bytes the compressed part may take at most 233.
  if (compressed > inputLength - kRecordHeader || plain > inOutLength) return false;
  // The digest is compared before inflating, so bytes that were changed by accident are refused
  // before the inflater sees them.
  if (KtHash::md5Id64Bytes(input + kRecordHeader, compressed) != getU64(input + 15)) return false;
  KtInflateLink inflater;
  if (inflater.createInflateState(m_pool, nullptr, kWindowBits) != 0) return false;
  if (inflater.setRange(input + kRecordHeader, compressed) != 0) return false;
  uint32_t produced = 0;
  // An empty text skips this read, but its stream must still pass the end check below.
  if (plain != 0 && (inflater.read(output, plain, produced) != 0 || produced != plain)) return false;
  // the stream must end right there: nothing more, and not cut short
  uint8_t extra = 0;
  uint32_t more = 0;
  if (inflater.read(&extra, 1, more) != 0 || more != 0) return false;
  inOutLength = plain;
  return true;
}

// The ciphertext is as long as the record, so a record of 256 bytes gives 263 with the tag. The
// whole-block demand is met by the padding the compression layer adds.
bool SaveCipherLayer::encode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const {
  if (inputLength % 128 != 0 || output == nullptr || inOutLength < inputLength + kTagSize) return false;
  KtAesEncryptLink link(&m_key);
  uint32_t produced = 0;
  if (link.setRange(input, inputLength) != 0) return false;
  if (inputLength != 0 && (link.read(output + kTagSize, inputLength, produced) != 0 || produced != inputLength)) return false;
  putTag(output, m_tag);
  inOutLength = inputLength + kTagSize;
  return true;
}

// Another key is not noticed here: the blocks decipher to meaningless bytes and the call succeeds.
// decodeFile finds out from the missing compression tag.
bool SaveCipherLayer::decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength) const {
  if (!hasTag(input, inputLength)) return false;
  const uint32_t length = inputLength - kTagSize;
  if (length % 128 != 0 || output == nullptr || inOutLength < length) return false;
  KtAesDecryptLink link(&m_key);
  uint32_t produced = 0;
  if (link.setRange(input + kTagSize, length) != 0) return false;
  if (length != 0 && (link.read(output, length, produced) != 0 || produced != length)) return false;
  inOutLength = length;
  return true;
}

// The payload is moved before any field is written, since an input that overlaps the first 91
// bytes would otherwise be overwritten. The fields then lie at 7, 11, 75, 79, 83 and 87, ending at
// 91.
bool SaveHeaderLayer::encode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength,
                             const SaveHeaderInfo& header) const {
  if (output == nullptr || inOutLength < inputLength + kHeaderSize) return false;
  // the payload may already sit where it belongs
  if (inputLength != 0 && input != output + kHeaderSize) std::memmove(output + kHeaderSize, input, inputLength);
  putTag(output, m_tag);
  putU32(output + 7, header.version);
  std::memcpy(output + 11, header.deviceName, 64);
  putU32(output + 75, header.saveCount);
  putU32(output + 79, header.playTimeSeconds);
  putU32(output + 83, header.eventCount);
  putU32(output + 87, header.gemCount);
  inOutLength = inputLength + kHeaderSize;
  return true;
}

// Each length is checked before at moves on, so the subtractions cannot wrap. A file of 80 bytes
// yields the version, device name and saveCount, then fails at 79 with one byte left.
bool SaveHeaderLayer::decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t& inOutLength,
                             SaveHeaderInfo& header) const {
  std::memset(&header, 0, sizeof(header));
  if (!hasTag(input, inputLength)) return false;
  uint32_t at = kTagSize;
  uint32_t* const counters[] = {&header.saveCount, &header.playTimeSeconds, &header.eventCount, &header.gemCount};
  if (inputLength - at < 4) return false;
  header.version = getU32(input + at), at += 4;
  if (inputLength - at < 64) return false;
  std::memcpy(header.deviceName, input + at, 64), at += 64;
  // The name comes from the file and may fill all 64 bytes, so it is terminated here before anyone
  // prints it.
  header.deviceName[63] = '\0';
  for (uint32_t* counter : counters) {
    if (inputLength - at < 4) return false;
    *counter = getU32(input + at), at += 4;
  }
  const uint32_t payload = inputLength - kHeaderSize;
  // With a null output the capacity is ignored and only the payload's length is reported, which is
  // how decodeFile can pass in a payload of 0.
  if (output != nullptr) {
    if (inOutLength < payload) return false;
    std::memcpy(output, input + kHeaderSize, payload);
  }
  inOutLength = payload;
  return true;
}

KtErrorCode SaveFileLayers::encodeFile(const uint8_t* text, uint32_t textLength, const SaveHeaderInfo& header,
                                       uint8_t* work, uint32_t workSize, uint8_t* file, uint32_t& fileLength) const {
  uint32_t record = workSize;
  KT_FAIL_IF(!compression.encode(text, textLength, work, record), KtErr::kBufferTooSmall,
             "Save: cannot compress %u bytes of save text", textLength);
  // Tested before the capacity left behind the header is worked out below, where the subtraction
  // would wrap.
  KT_FAIL_IF(fileLength < SaveHeaderLayer::kHeaderSize, KtErr::kBufferTooSmall, "Save: no room for the file");
  // The header is first made alone on the stack: its digest must be in the record before
  // enciphering, while the file's own header is written last. Both come from the same fields and
  // so have the same bytes.
  uint8_t head[SaveHeaderLayer::kHeaderSize];
  uint32_t headLength = sizeof(head);
  KT_FAIL_IF(!headerLayer.encode(nullptr, 0, head, headLength, header), KtErr::kBufferTooSmall, "Save: no room for the header");
  // too little padding for the header's digest: one more block of it
  const uint32_t digestAt = SaveCompressionLayer::kRecordHeader + getU32(work + 7);
  // With 230 compressed bytes the digest would start at 253 of 256, and 3 bytes cannot hold 15. A
  // zeroed block is added, the record becomes 384 bytes and the file 91 + 7 + 384 = 482.
  if (record - digestAt < kHeaderDigestSize) {
    KT_FAIL_IF(workSize - record < 128, KtErr::kBufferTooSmall, "Save: no room for the header's digest");
    std::memset(work + record, 0, 128);
    record += 128;
  }
  putTag(work + digestAt, kHeaderDigestTag);
  putU64(work + digestAt + SaveFileLayer::kTagSize, headerDigest(head));
  uint32_t enciphered = fileLength - SaveHeaderLayer::kHeaderSize;
  KT_FAIL_IF(!cipher.encode(work, record, file + SaveHeaderLayer::kHeaderSize, enciphered), KtErr::kInvalid,
             "Save: cannot encipher the save");
  // The payload already lies at offset 91, so nothing is moved. fileLength still holds the
  // capacity here and leaves as the file's length.
  KT_FAIL_IF(!headerLayer.encode(file + SaveHeaderLayer::kHeaderSize, enciphered, file, fileLength, header),
             KtErr::kBufferTooSmall, "Save: no room for the file's header");
  return 0;
}

// The caller must already have checked that the compressed length fits the record; otherwise room
// would wrap to a huge value and the compare would read past the end.
KtErrorCode SaveFileLayers::checkHeader(const uint8_t* file, const uint8_t* record, uint32_t recordLength) {
  const uint32_t digestAt = SaveCompressionLayer::kRecordHeader + getU32(record + 7);
  const uint32_t room = recordLength - digestAt;
  if (room < kHeaderDigestSize || std::memcmp(record + digestAt, kHeaderDigestTag, SaveFileLayer::kTagSize) != 0) {
    // no digest: a save from before it (zeros there), accepted as it always was
    return 0;
  }
  KT_FAIL_IF(getU64(record + digestAt + SaveFileLayer::kTagSize) != headerDigest(file), KtErr::kDigestMismatch,
             "Save: the file's header does not match its digest");
  return 0;
}

// Repeats checks that the layers make themselves, to give each failure its own code and log line
// before the layer's plain false.
KtErrorCode SaveFileLayers::decodeFile(const uint8_t* file, uint32_t fileLength, SaveHeaderInfo& header, uint8_t* work,
                                       uint32_t workSize, uint8_t* text, uint32_t& textLength) const {
  uint32_t payload = 0;
  KT_FAIL_IF(!headerLayer.hasTag(file, fileLength), KtErr::kWrongType, "Save: the file has no save header");
  KT_FAIL_IF(!headerLayer.decode(file, fileLength, nullptr, payload, header), KtErr::kMalformed,
             "Save: the file's header is cut short (%u bytes)", fileLength);
  // Comes before deciphering, with header already filled, so the caller can still name the version
  // it met. Version 10 and older pass, 11 does not.
  KT_FAIL_IF(header.version > SaveHeaderLayer::kVersion, KtErr::kUnsupportedVersion,
             "Save: the file was written by a newer version (%u)", header.version);
  const uint8_t* record = file + SaveHeaderLayer::kHeaderSize;
  KT_FAIL_IF(!cipher.hasTag(record, payload), KtErr::kWrongType, "Save: the file has no cipher record");
  KT_FAIL_IF((payload - SaveFileLayer::kTagSize) % 128 != 0, KtErr::kMalformed,
             "Save: the cipher record's %u bytes are not whole blocks", payload - SaveFileLayer::kTagSize);
  uint32_t plain = workSize;
  KT_FAIL_IF(!cipher.decode(record, payload, work, plain), KtErr::kInvalid, "Save: cannot decipher the save");
  KT_FAIL_IF(!compression.hasTag(work, plain), KtErr::kWrongType, "Save: no compression record (another key?)");
  KT_FAIL_IF(plain < SaveCompressionLayer::kRecordHeader || getU32(work + 7) > plain - SaveCompressionLayer::kRecordHeader,
             KtErr::kMalformed, "Save: the compression record's lengths do not add up");
  const uint32_t size = SaveCompressionLayer::decodedSize(work, plain);
  // A text too long for the buffer is reported as such here; inside compression.decode it would
  // look like a damaged stream.
  KT_FAIL_IF(size > textLength, KtErr::kBufferTooSmall, "Save: the text's %u bytes pass the %u allowed", size, textLength);
  const uint32_t compressed = getU32(work + 7);
  KT_FAIL_IF(KtHash::md5Id64Bytes(work + SaveCompressionLayer::kRecordHeader, compressed) != getU64(work + 15),
             KtErr::kDigestMismatch, "Save: the compressed bytes do not match their digest");
  if (KtErrorCode code = checkHeader(file, work, plain)) return code;
  uint32_t length = size;
  KT_FAIL_IF(!compression.decode(work, plain, text, length), KtErr::kInvalid, "Save: the compressed save text is damaged");
  textLength = length;
  return 0;
}
