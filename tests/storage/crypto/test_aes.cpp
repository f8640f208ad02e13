// AES core, keys, memory wrappers and links against FIPS-197 and OpenSSL.
#include "storage/chain/kt_aes_link.h"
#include "storage/crypto/kt_aes_decryptor.h"
#include "storage/crypto/kt_aes_encryptor.h"
#include "storage/crypto/kt_aes_key.h"
#include "storage/crypto/kt_aes_link_key.h"
#include "storage/crypto/kt_null_stream.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// 64 hex digits for 32 bytes. The 128-bit and 192-bit keys of the FIPS-197 examples are the first
// 16 and 24 of these bytes, so this one text serves all three sizes.
const char kKey256[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

std::vector<uint8_t> fromHex(const std::string& text) {
  std::vector<uint8_t> out;
  // Takes two digits at a time and ignores an odd last one. std::stoi throws if a pair does not
  // begin with a hex digit.
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
  // The seed fixes the bytes, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// The reference result for the other tests. The input has to be whole 16-byte blocks, and a key
// that is neither 16 nor 24 bytes long is taken as 32.
std::vector<uint8_t> opensslEcb(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in, bool encrypt) {
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb()
                                                                                      : EVP_aes_256_ecb();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0);
  // Without padding the output is as long as the input and no final call is needed to fetch a last
  // block. When decrypting, zlib-like trimming of a padded end does not occur either.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::vector<uint8_t> out(in.size() + 16);
  int n = 0;
  EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(size_t(n));
  return out;
}

TEST(AesCore, MatchesFips197AppendixC) {
  struct Case {
    uint32_t bits;
    const char* cipher;
  } cases[] = {{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {256, "8ea2b7ca516745bfeafc49904b496089"}};
  const auto plain = fromHex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    KtAesLinkKey key;
    // setKey reads just as many digits as the size calls for: 32 for 128 bits, although the text
    // has 64.
    ASSERT_EQ(key.setKey(c.bits, kKey256), 0);
    // AES uses 10, 12 and 14 rounds for the three sizes.
    EXPECT_EQ(key.rounds, int32_t(KtAesCore::roundsFor(c.bits)));
    uint8_t out[16];
    KtAesCore::encryptBlocks(key.encryptRoundKeys, key.rounds, plain.data(), out, 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), fromHex(c.cipher)) << c.bits;
    // Input and output are the same array, so this also checks decryption in place.
    KtAesCore::decryptBlocks(key.decryptRoundKeys, key.rounds, out, out, 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), plain) << c.bits;
  }
}

TEST(AesCore, AgreesWithOpenSslOnRandomBlocks) {
  // 4144 bytes are 259 blocks.
  const auto data = randomBytes(4096 + 48, 1);  // an odd count of blocks: pairs, then one alone
  for (uint32_t bits : {128u, 192u, 256u}) {
    const auto keyBytes = randomBytes(bits / 8, bits);
    std::string text;
    for (uint8_t b : keyBytes) {
      char h[3];
      // Upper-case digits here and lower-case ones in kKey256, so both forms have to parse. The
      // third character is the terminator.
      snprintf(h, sizeof(h), "%02X", b);
      text += h;
    }
    KtAesLinkKey key;
    ASSERT_EQ(key.setKey(bits, text.c_str()), 0);
    std::vector<uint8_t> enc(data.size()), dec(data.size());
    KtAesCore::encryptBlocks(key.encryptRoundKeys, key.rounds, data.data(), enc.data(), data.size() / 16);
    EXPECT_EQ(enc, opensslEcb(keyBytes, data, true)) << bits;
    KtAesCore::decryptBlocks(key.decryptRoundKeys, key.rounds, enc.data(), dec.data(), data.size() / 16);
    EXPECT_EQ(dec, data) << bits;
    // Has to come last, because it overwrites the ciphertext that the checks above still use.
    KtAesCore::decryptBlocks(key.decryptRoundKeys, key.rounds, enc.data(), enc.data(), data.size() / 16);
    EXPECT_EQ(enc, data) << bits << " in place";
  }
}

TEST(AesKey, SetsBothContextsOrRefusesBadText) {
  KtAesKey key;
  ASSERT_EQ(key.setKeyFromString(kKey256), 0);
  // Mode 0 marks a context for enciphering and mode 1 one for deciphering. The wrappers look at
  // this mark before they use a key.
  EXPECT_EQ(key.encipher.mode, 0);
  EXPECT_EQ(key.decipher.mode, 1);
  EXPECT_EQ(key.encipher.rounds, 14);
  EXPECT_EQ(key.decipher.rounds, 14);
  // The 64 digits fill the array with no terminator, so the string below is built with an explicit
  // length.
  char text[64];
  ASSERT_EQ(key.getKeyText(text), 0);
  EXPECT_EQ(std::string(text, 64), kKey256);

  std::string bad = kKey256;
  // One character that is not a hex digit is enough to refuse the whole key. Text that is too
  // short gets the same code.
  bad[10] = 'g';
  KtErrorScope scope;
  EXPECT_EQ(KtAesKey().setKeyFromString(bad.c_str()), KtErr::kWrongType);
  EXPECT_EQ(KtAesKey().setKeyFromString("0011"), KtErr::kWrongType);
  // A null context is kInvalid, while an unsupported key size is kWrongType, as 100 and 64 show.
  EXPECT_EQ(KtAesKey::setContextKey(nullptr, 0, 256, kKey256), KtErr::kInvalid);
  KtAesContext context;
  EXPECT_EQ(KtAesKey::setContextKey(&context, 0, 100, kKey256), KtErr::kWrongType);
  EXPECT_EQ(KtAesLinkKey().setKey(64, kKey256), KtErr::kWrongType);
  EXPECT_EQ(scope.code, KtErr::kWrongType);
}

TEST(AesWrappers, RawFormsRoundTripAndCheckSizes) {
  const KtAesKey key(kKey256);
  KtAesEncryptor enc(key);
  KtAesDecryptor dec(key);
  // One byte more than 256 blocks, so that the same data can also be offered with a length that is
  // not whole blocks.
  const auto plain = randomBytes(4097, 2);
  std::vector<uint8_t> cipher(4096), back(4096);
  uint32_t n = 0;
  ASSERT_EQ(enc.encryptMemoryRaw(plain.data(), 4096, cipher.data(), 4096, n), 0);
  EXPECT_EQ(cipher, opensslEcb(fromHex(kKey256), std::vector<uint8_t>(plain.begin(), plain.begin() + 4096), true));
  // The arguments are ordered differently from the encryptor's: input length, input, output
  // capacity, output.
  ASSERT_EQ(dec.decryptMemoryRaw(4096, cipher.data(), 4096, back.data(), n), 0);
  EXPECT_EQ(n, 4096u);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), plain.begin()));
  // 4097 is not a multiple of 16, and the next call offers 16 bytes too few. Both have to be
  // refused before anything is written, since the capacity of 8192 stated here is more than back
  // holds.
  EXPECT_EQ(dec.decryptMemoryRaw(4097, plain.data(), 8192, back.data(), n), KtErr::kInvalid);
  EXPECT_EQ(dec.decryptMemoryRaw(4096, cipher.data(), 4080, back.data(), n), KtErr::kInvalid);
  EXPECT_EQ(enc.encryptMemoryRaw(plain.data(), 4097, back.data(), 8192, n), KtErr::kInvalid);

  // Filled with a known value so that a write past the 48 bytes asked for would show in the last
  // 16, although the stated capacity would allow it.
  std::vector<uint8_t> guarded(64, 0xEE);
  ASSERT_EQ(dec.decryptMemoryRaw(48, cipher.data(), 64, guarded.data(), n), 0);
  EXPECT_EQ(n, 48u);
  for (size_t i = 48; i < 64; ++i) EXPECT_EQ(guarded[i], 0xEE);
}

TEST(AesWrappers, PrefixedFormsCarryTheLength) {
  const KtAesKey key(kKey256);
  KtAesEncryptor enc(key);
  KtAesDecryptor dec(key);
  const uint8_t plain[5] = {'h', 'e', 'l', 'l', 'o'};
  uint8_t cipher[20];
  uint32_t written = 0;
  ASSERT_EQ(enc.encryptMemory(plain, 5, cipher, sizeof(cipher), written), 0);
  // A 4-byte prefix plus 5 bytes padded to one 16-byte block makes 20.
  EXPECT_EQ(written, 20u);
  // The prefix holds the length in clear, lowest byte first.
  EXPECT_EQ(cipher[0], 5);
  uint8_t back[8] = {};
  uint32_t length = 0;
  ASSERT_EQ(dec.decryptMemory(cipher, 20, back, sizeof(back), length), 0);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(memcmp(back, plain, 5), 0);
  // The padding never reaches the caller. back has 8 bytes, fewer than one block, so the last
  // block cannot be decrypted straight into it.
  EXPECT_EQ(back[5], 0);

  ASSERT_EQ(enc.encryptMemory(plain, 0, cipher, sizeof(cipher), written), 0);
  // Empty input yields the prefix alone, with no block of padding.
  EXPECT_EQ(written, 4u);
}

// Two 16-byte blocks behind their 4-byte prefix, and a copy whose prefix claims more plaintext
// than the blocks hold.
struct PrefixedInput : ::testing::Test {
  void SetUp() override {
    // 4 + 32 = 36 bytes, which fills cipher exactly.
    ASSERT_EQ(enc.encryptMemory(plain, 32, cipher, sizeof(cipher), written), 0);
    memcpy(lying, cipher, sizeof(lying));
    // The lowest length byte now claims 200 bytes of plaintext where the two blocks hold 32.
    lying[0] = 200;
  }
  // Has to stay ahead of enc and dec: members are initialised in the order of declaration, and
  // both are built from it.
  const KtAesKey key{kKey256};
  KtAesEncryptor enc{key};
  KtAesDecryptor dec{key};
  const uint8_t plain[32] = {1, 2, 3};
  uint8_t cipher[36] = {};
  uint8_t lying[36] = {};
  uint32_t written = 0;
};

TEST_F(PrefixedInput, MemoryFormsRefuseMalformedInput) {
  // Each row breaks one rule. A length of 35 leaves 31 bytes after the prefix, which is not whole
  // blocks. The row with the false prefix offers 512 bytes of room, so a lack of space cannot be
  // what refuses it. A capacity of 31 is one short of the 32 plain bytes.
  struct Case {
    const char* what;
    const uint8_t* input;
    uint32_t length;
    uint32_t capacity;
  } cases[] = {
      {"shorter than the prefix", cipher, 3, 64},
      {"partial block", cipher, 35, 64},
      {"length beyond the blocks", lying, 36, 512},
      {"length beyond the capacity", cipher, 36, 31},
  };
  uint8_t out[512];
  for (const Case& c : cases) {
    uint32_t length = 0;
    EXPECT_EQ(dec.decryptMemory(c.input, c.length, out, c.capacity, length), 22) << c.what;
  }
  // One byte short of the 36 that the prefix and two blocks need.
  EXPECT_EQ(enc.encryptMemory(plain, 32, cipher, 35, written), KtErr::kInvalid);
}

TEST(AesWrappers, KeyForTheWrongDirectionAnswers14) {
  KtAesKey key(kKey256);
  KtAesKey swapped = key;
  // Just the marks are exchanged and the round keys stay as they were, so it is the mode that gets
  // refused.
  swapped.decipher.mode = 0;
  swapped.encipher.mode = 1;
  KtAesDecryptor dec(swapped);
  KtAesEncryptor enc(swapped);
  uint8_t buffer[64] = {};
  uint32_t n = 0;
  KtErrorScope scope;
  EXPECT_EQ(dec.decryptMemoryRaw(16, buffer, 64, buffer + 16, n), KtErr::kMissingObject);
  // The two codes differ: the caller gets kMissingObject, while the error scope has recorded
  // kInvalid.
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_EQ(enc.encryptMemory(buffer, 16, buffer + 16, 48, n), KtErr::kMissingObject);
  // A key that was never set up is refused the same way.
  KtAesDecryptor unset;
  EXPECT_EQ(unset.decryptMemory(buffer, 20, buffer + 20, 16, n), KtErr::kMissingObject);
}

TEST(AesLink, NeedsWhole128ByteBlocks) {
  // The links receive its address, so it is declared before them and outlives them.
  KtAesLinkKey key(kKey256);
  KtAesEncryptLink link(&key);
  const auto plain = randomBytes(256, 3);
  std::vector<uint8_t> out(256);
  uint32_t got = 0;
  // 100 is a multiple of neither 16 nor 128, and 256 is a multiple of both. setRange accepts the
  // odd length, and it is the read that fails.
  ASSERT_EQ(link.setRange(plain.data(), 100), 0);
  EXPECT_EQ(link.read(out.data(), 256, got), KtErr::kInvalid);
  // A new range puts the link back to work after the failed read.
  ASSERT_EQ(link.setRange(plain.data(), 256), 0);
  ASSERT_EQ(link.read(out.data(), 256, got), 0);
  EXPECT_EQ(got, 256u);
  EXPECT_EQ(out, opensslEcb(fromHex(kKey256), plain, true));

  KtAesDecryptLink back(&key);
  std::vector<uint8_t> plainAgain(256);
  ASSERT_EQ(back.setRange(out.data(), 256), 0);
  ASSERT_EQ(back.read(plainAgain.data(), 256, got), 0);
  EXPECT_EQ(plainAgain, plain);
}

TEST(NullStream, RefusesEveryTransferAndAnswersZeroToQueries) {
  KtNullStream& stream = KtNullStream::instance();
  EXPECT_EQ(&stream, &KtNullStream::instance());
  uint8_t byte = 0;
  // count starts at 7 so that the check below can tell that the refused read set it to 0.
  uint32_t count = 7, request = 0;
  KtMemoryReadStream other(&byte, 1);
  KtErrorScope scope;
  EXPECT_EQ(stream.readExact(&byte, 1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.read(&byte, 1, count), KtErr::kNotImplemented);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream.readByte(byte), KtErr::kNotImplemented);
  EXPECT_EQ(stream.write(&byte, 1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.copyFrom(other, 1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.writeByte(1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.skip(1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.rewind(), KtErr::kNotImplemented);
  EXPECT_EQ(stream.readExactAsync(&byte, 1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.readAsync(&byte, 1, request), KtErr::kNotImplemented);
  EXPECT_EQ(stream.writeAsync(&byte, 1), KtErr::kNotImplemented);
  EXPECT_EQ(stream.copyFromAsync(other, 1), KtErr::kNotImplemented);
  EXPECT_EQ(scope.code, KtErr::kNotImplemented);
  EXPECT_EQ(stream.wait(1000), 0);
  EXPECT_EQ(stream.poll(), 0);
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(stream.close(), 0);
  // Both values are unsigned, so the sum checks the two in one line, as the next line does for the
  // four flags.
  EXPECT_EQ(stream.getSize() + stream.tell(), 0u);
  EXPECT_EQ(stream.isOpen() + stream.isSeekable() + stream.isReadable() + stream.isWritable(), 0);
  KtWaitHandle handle;
  stream.getWaitHandle(handle);
  EXPECT_EQ(handle.kind, KtWaitHandle::kNone);
  // A handle of kind kNone counts as this stream's own.
  EXPECT_TRUE(stream.isWaitHandle(handle));
}

TEST(AesWrappers, StreamFormsFailWith5OnTheNullStream) {
  const KtAesKey key(kKey256);
  // No stream is set, so the wrappers work on the null stream. The lengths below are valid, 20
  // being the prefix and one block, so that the stream is what fails and not a size check. The
  // stream's own kNotImplemented reaches the caller as kIoError.
  KtAesEncryptor enc(key);
  KtAesDecryptor dec(key);
  uint8_t buffer[64] = {};
  KtMemoryWriteStream sink(buffer, sizeof(buffer));
  KtMemoryReadStream source(buffer, sizeof(buffer));
  uint32_t n = 0;
  KtErrorScope scope;
  EXPECT_EQ(dec.decryptStream(20, sink, n), KtErr::kIoError);
  EXPECT_EQ(dec.decryptStreamToMemory(20, buffer, 64, n), KtErr::kIoError);
  EXPECT_EQ(dec.decryptStreamRaw(16, sink, n), KtErr::kIoError);
  EXPECT_EQ(dec.decryptStreamRawToMemory(16, buffer, 64, n), KtErr::kIoError);
  EXPECT_EQ(enc.encryptStream(source, 16, n), KtErr::kIoError);
  EXPECT_EQ(enc.encryptMemoryToStream(buffer, 16, n), KtErr::kIoError);
  EXPECT_EQ(scope.code, KtErr::kIoError);
}

// The stream forms write what the memory forms write, chunk boundaries included.
TEST(AesWrappers, StreamFormsMatchTheMemoryForms) {
  const KtAesKey key(kKey256);
  KtAesEncryptor enc(key);
  KtAesDecryptor dec(key);
  // Covers nothing at all, less than a block, 128 and one byte beyond it, and longer runs. A
  // length of 129, for example, pads to 144 and gives 148 bytes with the prefix.
  for (uint32_t length : {0u, 5u, 128u, 129u, 300u, 4096u}) {
    // One byte more than needed keeps data() usable when length is 0.
    const auto plain = randomBytes(length + 1, length);
    std::vector<uint8_t> viaMemory(4 + length + 16), viaStream(4 + length + 16);
    uint32_t memWritten = 0, streamWritten = 0;
    ASSERT_EQ(enc.encryptMemory(plain.data(), length, viaMemory.data(), uint32_t(viaMemory.size()), memWritten), 0);
    KtMemoryWriteStream sink(viaStream.data(), uint32_t(viaStream.size()));
    enc.setStream(&sink);
    ASSERT_EQ(enc.encryptMemoryToStream(plain.data(), length, streamWritten), 0) << length;
    EXPECT_EQ(streamWritten, memWritten);
    EXPECT_EQ(sink.tell(), memWritten);
    // Compares the buffers whole. Both began as zeros, so a stray write after the ciphertext in
    // either one would show.
    EXPECT_EQ(viaStream, viaMemory) << length;

    KtMemoryReadStream cipher(viaStream.data(), streamWritten);
    dec.setStream(&cipher);
    std::vector<uint8_t> back(length + 1, 0xEE);
    uint32_t plainLength = 0;
    ASSERT_EQ(dec.decryptStreamToMemory(streamWritten, back.data(), uint32_t(back.size()), plainLength), 0);
    EXPECT_EQ(plainLength, length);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + length, plain.begin())) << length;
    EXPECT_EQ(back[length], 0xEE);  // nothing beyond the plaintext
  }
  // Raw: straight through, and the same bytes as OpenSSL.
  const auto plain = randomBytes(400, 9);
  std::vector<uint8_t> out(400);
  KtMemoryReadStream source(plain.data(), 400);
  dec.setStream(&source);
  uint32_t n = 0;
  ASSERT_EQ(dec.decryptStreamRawToMemory(400, out.data(), 400, n), 0);
  EXPECT_EQ(n, 400u);
  // The random bytes are fed in as if they were ciphertext, so both sides decrypt them and no
  // encryption has to come first.
  EXPECT_EQ(out, opensslEcb(fromHex(kKey256), plain, false));
  // The raw form refuses a lack of room up front with kInvalid, as it does the length of 17 below.
  EXPECT_EQ(dec.decryptStreamRawToMemory(400, out.data(), 399, n), KtErr::kInvalid);
  KtMemoryWriteStream sink(out.data(), 400);
  EXPECT_EQ(dec.decryptStreamRaw(17, sink, n), KtErr::kInvalid);
}

TEST_F(PrefixedInput, StreamFormsRefuseShortAndLyingInput) {
  struct Case {
    const char* what;
    const uint8_t* input;
    uint32_t available;  // bytes the stream holds
    uint32_t length;     // bytes the caller says there are
    uint32_t capacity;
    KtErrorCode expected;
  } cases[] = {
      {"shorter than the prefix", cipher, 36, 3, 64, KtErr::kInvalid},
      {"partial block", cipher, 36, 35, 64, KtErr::kInvalid},
      {"length beyond the blocks", lying, 36, 36, 512, KtErr::kInvalid},
      {"stream ends early", cipher, 20, 36, 64, KtErr::kOverflow},
      {"output too small", cipher, 36, 36, 31, KtErr::kOverflow},
  };
  uint8_t out[512];
  for (const Case& c : cases) {
    KtMemoryReadStream source(c.input, c.available);
    dec.setStream(&source);
    uint32_t length = 0;
    EXPECT_EQ(dec.decryptStreamToMemory(c.length, out, c.capacity, length), c.expected) << c.what;
  }
  // A source shorter than the length it announces, and a sink too small.
  KtMemoryReadStream shortSource(plain, 10);
  uint8_t sinkBuffer[64];
  KtMemoryWriteStream sink(sinkBuffer, sizeof(sinkBuffer));
  enc.setStream(&sink);
  EXPECT_EQ(enc.encryptStream(shortSource, 32, written), KtErr::kOverflow);
  // Has room for the prefix and 6 bytes more, so the first block does not fit.
  KtMemoryWriteStream tiny(sinkBuffer, 10);
  enc.setStream(&tiny);
  EXPECT_EQ(enc.encryptMemoryToStream(plain, 32, written), KtErr::kOverflow);
  // Taking the stream away brings back the behaviour of a wrapper that never had one.
  enc.setStream(nullptr);
  EXPECT_EQ(enc.encryptMemoryToStream(plain, 32, written), KtErr::kIoError);
}

} // namespace
