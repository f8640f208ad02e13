// The save file's layers: the sizes they make, OpenSSL's AES-256 and plain zlib reading what
// they wrote, and a table of damaged files cut or changed at each layer, each refused with its
// code and a log line.
#include "framework/save/save_file_layers.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Writes profile text through SaveFileLayers and reads it back, whole or damaged, comparing the
// bytes with what OpenSSL and zlib make of them. Encoding compresses the text into a record,
// enciphers it and puts a header in front; decoding goes the other way and stops at the first
// layer that refuses. A file is 91 header bytes, a 7-byte cipher tag and the record from byte 98.
// In the deciphered record the compressed length C is at 7, the text length P at 11, the digest at
// 15 and the stream at 23.
constexpr uint32_t kWork = 122880;

// The tests read these values back, and the header damage table picks bytes that differ from them,
// so a change here has to be carried there. Passing 11 makes a file that claims a newer version.
SaveHeaderInfo header(uint32_t version = SaveHeaderLayer::kVersion) {
  SaveHeaderInfo info{};
  info.version = version;
  std::strcpy(info.deviceName, "kova-test");
  info.saveCount = 3, info.playTimeSeconds = 90, info.eventCount = 7, info.gemCount = 12;
  return info;
}

std::string profileText() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Stats {\n   Play\\ Time = uint " + std::to_string(i * 37) + "\n}\n";
  return text;
}

struct Layers : ::testing::Test {
  SaveFileLayers layers{&KtMemorySystem::getDefault(), kSaveCipherKey};
  // Sized with parentheses: braces would be read as a list of elements, not a length.
  std::vector<uint8_t> work = std::vector<uint8_t>(kWork);

  std::vector<uint8_t> file(const std::string& text, const SaveHeaderInfo& info = header()) {
    std::vector<uint8_t> out(kWork);
    uint32_t length = kWork;
    EXPECT_EQ(layers.encodeFile(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), info,
                                work.data(), kWork, out.data(), length), 0);
    out.resize(length);
    return out;
  }
  KtErrorCode decode(const std::vector<uint8_t>& bytes, std::string* text = nullptr, SaveHeaderInfo* info = nullptr) {
    SaveHeaderInfo read{};
    std::vector<uint8_t> plain(102400);
    uint32_t length = static_cast<uint32_t>(plain.size());
    const KtErrorCode code = layers.decodeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), read, work.data(), kWork,
                                               plain.data(), length);
    if (code == 0 && text != nullptr) text->assign(reinterpret_cast<char*>(plain.data()), length);
    // The header is copied out on failure too; the text only on success.
    if (info != nullptr) *info = read;
    return code;
  }
  // The compression record of a file, deciphered by OpenSSL.
  static std::vector<uint8_t> decipher(const std::vector<uint8_t>& bytes, const char* keyText = kSaveCipherKey) {
    uint8_t key[32];
    // Two hex digits make one key byte, so the text must hold at least 64 digits.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(std::stoul(std::string(keyText + 2 * i, 2), nullptr, 16));
    // Needs a file of at least 98 bytes: a shorter one has no record, and the unsigned subtraction
    // can wrap. The 16 spare bytes are the extra block of room OpenSSL may ask for when
    // decrypting.
    std::vector<uint8_t> plain(bytes.size() - 98 + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int got = 0;
    EXPECT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr), 1);
    // With padding on, OpenSSL would hold back the last block for the final call; with it off,
    // every whole block comes out of the update.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_DecryptUpdate(ctx, plain.data(), &got, bytes.data() + 98, static_cast<int>(bytes.size() - 98)), 1);
    EVP_CIPHER_CTX_free(ctx);
    plain.resize(static_cast<size_t>(got));
    return plain;
  }
  // The record enciphered back by OpenSSL into a file with the given header bytes.
  static std::vector<uint8_t> reencipher(const std::vector<uint8_t>& original, const std::vector<uint8_t>& record) {
    uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(std::stoul(std::string(kSaveCipherKey + 2 * i, 2), nullptr, 16));
    std::vector<uint8_t> out(original.begin(), original.begin() + 98);
    out.resize(98 + record.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int got = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr), 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data() + 98, &got, record.data(), static_cast<int>(record.size())), 1);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(98 + static_cast<size_t>(got));
    return out;
  }
  // Lowest byte first: 01 02 00 00 reads as 513. The top byte is widened to unsigned because
  // shifting 128 or more by 24 would overflow an int.
  static uint32_t u32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }
};
} // namespace

TEST_F(Layers, AnEmptyTextMakesA226ByteFileAndEveryTextComesBack) {
  // 98 bytes in front plus a single 128-byte record block.
  EXPECT_EQ(file("").size(), 226u);
  const std::string text = profileText();
  const std::vector<uint8_t> bytes = file(text);
  EXPECT_EQ((bytes.size() - 98) % 128, 0u);
  std::string back;
  SaveHeaderInfo info{};
  ASSERT_EQ(decode(bytes, &back, &info), 0);
  EXPECT_EQ(back, text);
  EXPECT_EQ(info.version, 10u);
  EXPECT_STREQ(info.deviceName, "kova-test");
  EXPECT_EQ(info.saveCount, 3u);
  EXPECT_EQ(info.playTimeSeconds, 90u);
  EXPECT_EQ(info.eventCount, 7u);
  EXPECT_EQ(info.gemCount, 12u);
}

TEST_F(Layers, OpenSslAndPlainZlibReadTheLayers) {
  const std::string text = profileText();
  const std::vector<uint8_t> bytes = file(text);
  EXPECT_EQ(std::memcmp(bytes.data(), "VKRQZH\0", 7), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 91, "VKRQZE\0", 7), 0);
  const std::vector<uint8_t> record = decipher(bytes);
  ASSERT_EQ(record.size(), bytes.size() - 98);
  ASSERT_EQ(std::memcmp(record.data(), "VKRQZC\0", 7), 0);
  const uint32_t compressed = u32(record.data() + 7);
  EXPECT_EQ(u32(record.data() + 11), text.size());
  // the digest: MD5's first eight bytes, stored in reverse
  uint8_t digest[16];
  ASSERT_EQ(EVP_Digest(record.data() + 23, compressed, digest, nullptr, EVP_md5(), nullptr), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(record[15 + i], digest[7 - i]) << i;
  std::string inflated(text.size(), '\0');
  z_stream zs{};
  // Negative window bits mean a raw deflate stream without zlib's header and checksum, and 8
  // limits it to a 256-byte window.
  ASSERT_EQ(inflateInit2(&zs, -8), Z_OK);
  zs.next_in = const_cast<Bytef*>(record.data() + 23);
  zs.avail_in = compressed;
  zs.next_out = reinterpret_cast<Bytef*>(inflated.data());
  zs.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  inflateEnd(&zs);
  EXPECT_EQ(inflated, text);
}

TEST_F(Layers, ANameWithoutItsNulReadsBackCutAt63Bytes) {
  SaveHeaderInfo info = header();
  // Fills the last byte as well, leaving no terminator; the std::string made below would run past
  // the array unless decoding puts one in.
  std::memset(info.deviceName, 'n', sizeof(info.deviceName));
  SaveHeaderInfo read{};
  ASSERT_EQ(decode(file("a = int 1\n", info), nullptr, &read), 0);
  EXPECT_EQ(std::string(read.deviceName), std::string(63, 'n'));
}

TEST_F(Layers, DamagedFilesAreRefusedWithTheirCodeAndALine) {
  const std::vector<uint8_t> good = file(profileText());
  const std::vector<uint8_t> record = decipher(good);
  const uint32_t compressed = u32(record.data() + 7);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
  };
  std::vector<Case> cases;
  // The first 7 bytes are the tag: a cut at 0 or 6 leaves it incomplete, a wrong type, while from
  // 7 on the tag is good and the fields are what is missing.
  for (uint32_t cut : {0u, 6u, 7u, 10u, 74u, 90u})
    cases.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + cut), cut < 7 ? KtErr::kWrongType : KtErr::kMalformed});
  cases.push_back({"cut after the header (91 bytes)", std::vector<uint8_t>(good.begin(), good.begin() + 91), KtErr::kWrongType});
  cases.push_back({"cut in the cipher tag", std::vector<uint8_t>(good.begin(), good.begin() + 95), KtErr::kWrongType});
  // Both tags are whole here but the record is empty, so it is the record's own tag that is not
  // found.
  cases.push_back({"cut after the cipher tag", std::vector<uint8_t>(good.begin(), good.begin() + 98), KtErr::kWrongType});
  cases.push_back({"a record not whole blocks", std::vector<uint8_t>(good.begin(), good.end() - 1), KtErr::kMalformed});
  // The code expected depends on the data: if the remaining record still holds its 23 leading
  // bytes and all C compressed bytes, the text can be read and the result is 0.
  cases.push_back({"a record a block short", std::vector<uint8_t>(good.begin(), good.end() - 128),
                   good.size() - 98 - 128 >= 23 + compressed ? 0 : KtErr::kMalformed});
  std::vector<uint8_t> badTag = good;
  badTag[2] ^= 1;
  cases.push_back({"a bad header tag", badTag, KtErr::kWrongType});
  std::vector<uint8_t> newer = good;
  newer[7] = 11;
  cases.push_back({"version 11", newer, KtErr::kUnsupportedVersion});
  std::vector<uint8_t> badCipherTag = good;
  badCipherTag[92] ^= 1;
  cases.push_back({"a bad cipher tag", badCipherTag, KtErr::kWrongType});
  std::vector<uint8_t> scrambled = good;
  // Byte 67 of the record lies in the cipher block 64 to 79, and in ECB one flipped bit garbles
  // that whole block after deciphering, so the digest over the compressed bytes fails.
  scrambled[98 + 64 + 3] ^= 0x40;  // inside the compressed bytes
  cases.push_back({"a flipped ciphertext bit", scrambled, KtErr::kDigestMismatch});
  std::vector<uint8_t> changed = record;
  changed[15] ^= 1;
  cases.push_back({"a flipped digest bit", reencipher(good, changed), KtErr::kDigestMismatch});
  changed = record;
  changed[7 + 1] = 0xFF;  // C past the record
  cases.push_back({"C past the record", reencipher(good, changed), KtErr::kMalformed});
  changed = record;
  // 0x10 in the third byte makes P at least 0x100000 = 1048576.
  changed[11 + 2] = 0x10;  // P past the text buffer
  cases.push_back({"P past 102400", reencipher(good, changed), KtErr::kBufferTooSmall});
  changed = record;
  changed[11] ^= 1;  // P one off: the stream ends elsewhere
  cases.push_back({"P one off", reencipher(good, changed), KtErr::kInvalid});
  changed = record;
  changed[23 + compressed / 2] ^= 0xFF;  // damaged stream under a matching digest
  // Without a new digest the load would stop at the digest check and never reach the damaged
  // stream. The value is stored lowest byte first.
  const uint64_t digest = KtHash::md5Id64Bytes(changed.data() + 23, compressed);
  for (int i = 0; i < 8; ++i) changed[15 + i] = static_cast<uint8_t>(digest >> (8 * i));
  cases.push_back({"a damaged stream with a matching digest", reencipher(good, changed), KtErr::kInvalid});
  for (const Case& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(decode(c.bytes), c.code) << c.what;
    if (c.code != 0) {
      EXPECT_TRUE(log.contains("Save: ")) << c.what;
    }
  }
}

TEST_F(Layers, ANewerFileIsNotDecipheredAndAnotherKeyReadsNothing) {
  std::vector<uint8_t> newer = file("a = int 1\n", header(11));
  // Must follow file(), which uses the same work buffer. The untouched 0xA5 at both ends of the
  // first 128 bytes shows that the version was refused before anything was deciphered there.
  std::fill(work.begin(), work.end(), 0xA5);
  EXPECT_EQ(decode(newer), KtErr::kUnsupportedVersion);
  EXPECT_EQ(work[0], 0xA5);
  EXPECT_EQ(work[127], 0xA5);
  SaveFileLayers other(&KtMemorySystem::getDefault(), "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF");
  const std::vector<uint8_t> bytes = file("a = int 1\n");
  std::vector<uint8_t> text(1024);
  uint32_t length = 1024;
  SaveHeaderInfo info{};
  KtCaptureLog log;
  EXPECT_EQ(other.decodeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), info, work.data(), kWork, text.data(), length),
            KtErr::kWrongType);
  // A wrong key turns the record's tag to noise, giving the same kWrongType as a damaged tag, so
  // the log line has to name the key as a cause.
  EXPECT_TRUE(log.contains("another key"));
}

TEST_F(Layers, EachLayerSaysWhatRoomItNeedsAndRefusesLess) {
  EXPECT_EQ(SaveCompressionLayer::maxEncodedSize(0) % 128, 0u);
  EXPECT_GE(SaveCompressionLayer::maxEncodedSize(102400), 102400u + 23u);
  EXPECT_LE(SaveCompressionLayer::maxEncodedSize(102400) + 98, kWork) << "the largest text fits the work buffers";
  EXPECT_EQ(SaveCipherLayer::maxEncodedSize(128), 135u);
  EXPECT_EQ(SaveHeaderLayer::maxEncodedSize(135), 226u);
  const uint8_t input[128] = {};
  uint8_t output[256];
  uint32_t length = 134;
  EXPECT_FALSE(layers.cipher.encode(input, 128, output, length)) << "one byte short";
  length = 256;
  EXPECT_FALSE(layers.cipher.encode(input, 127, output, length)) << "not whole blocks";
  length = SaveCompressionLayer::maxEncodedSize(128) - 1;
  std::vector<uint8_t> room(length);
  EXPECT_FALSE(layers.compression.encode(input, 128, room.data(), length));
}

TEST_F(Layers, IncompressibleTextStillFits) {
  std::string text(102400, '\0');
  uint32_t seed = 1;
  // A fixed seed gives the same text on each run, in characters 33 to 122; the unsigned arithmetic
  // is meant to wrap.
  for (char& c : text) seed = seed * 1664525u + 1013904223u, c = static_cast<char>(33 + (seed >> 24) % 90);
  std::string back;
  ASSERT_EQ(decode(file(text), &back), 0);
  EXPECT_EQ(back, text);
}

// The header is checked against its digest in the compression record's padding: any header
// field changed after writing fails the load, and a save written before the digest (zeros in the
// padding) loads as it always did.
TEST_F(Layers, TheHeaderIsCheckedAndSavesWrittenBeforeTheCheckStillLoad) {
  const std::string text = profileText();
  const std::vector<uint8_t> good = file(text);
  // The offset counts from the start of the file: the name fills bytes 11 to 74 and the four
  // counts start at 75, 79, 83 and 87. Byte 90 is the top byte of the gem count, so a 1 there adds
  // 16777216.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"a device name byte", 11 + 2, 'X'}, {"the end of the device name", 74, 'Y'}, {"the save count", 75, 4},
               {"the play time", 79, 91}, {"the event count", 83, 0}, {"the gem count", 87 + 3, 1}, {"an older version", 7, 9}};
  for (const Case& c : cases) {
    std::vector<uint8_t> changed = good;
    ASSERT_NE(changed[c.at], c.value) << c.what;
    changed[c.at] = c.value;
    KtCaptureLog log;
    EXPECT_EQ(decode(changed), KtErr::kDigestMismatch) << c.what;
    EXPECT_TRUE(log.contains("Save: the file's header does not match its digest")) << c.what;
  }
  // the same save as written before: nothing after the compressed bytes
  std::vector<uint8_t> record = decipher(good);
  const uint32_t compressed = u32(record.data() + 7);
  // Clears all that follows the stream, the header's digest included. C and the stream's own
  // digest stay right, since that digest covers only the compressed bytes.
  std::fill(record.begin() + 23 + compressed, record.end(), 0);
  std::vector<uint8_t> older = reencipher(good, record);
  older[75] = 99;  // nothing to check it against
  std::string back;
  SaveHeaderInfo info{};
  ASSERT_EQ(decode(older, &back, &info), 0);
  EXPECT_EQ(back, text);
  EXPECT_EQ(info.saveCount, 99u);
}

// Whatever room the compressed bytes leave in their last block, the digest gets its place: a block
// more when the padding is too short, and every file reads back.
TEST_F(Layers, TheHeadersDigestFindsRoomAfterEveryLengthOfCompressedBytes) {
  std::string text;
  uint32_t seed = 7;
  std::vector<bool> extended(2);
  for (int length = 60; length < 260; ++length) {
    seed = seed * 1664525u + 1013904223u;
    text += static_cast<char>(33 + (seed >> 24) % 90);
    const std::vector<uint8_t> bytes = file(text);
    const std::vector<uint8_t> record = decipher(bytes);
    const uint32_t end = 23 + u32(record.data() + 7);
    ASSERT_GE(record.size(), end + 15u) << length;
    EXPECT_EQ(std::memcmp(record.data() + end, "VKRQZD\0", 7), 0) << length;
    // True when the record is a block longer than the stream alone needs. A stream ending at 100
    // has room for the 15 bytes in its 128; one ending at 120 would reach 135, so the record
    // becomes 256 and 256 - 128 = 128.
    extended[record.size() - (end + 127) / 128 * 128 == 128] = true;
    std::string back;
    ASSERT_EQ(decode(bytes, &back), 0) << length;
    EXPECT_EQ(back, text) << length;
  }
  EXPECT_TRUE(extended[0] && extended[1]) << "both a fitting and a short padding were met";
}
