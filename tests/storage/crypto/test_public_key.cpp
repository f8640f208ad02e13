// Public-key records and the public-key transform, with OpenSSL's RSA as the oracle.
#include "storage/crypto/kt_public_key.h"
#include "storage/crypto/kt_rsa_public_transform.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
// Takes ownership of b. The default argument is evaluated on each call, so bn() gives a fresh
// BIGNUM of value zero, while bn(nullptr) gives an empty holder to be filled later.
BnPtr bn(BIGNUM* b = BN_new()) { return BnPtr(b, &BN_free); }

// One number of a record: u32 byte count, the limbs least significant first, sign byte 1.
void appendNumber(std::vector<uint8_t>& out, const std::vector<uint8_t>& le, bool bigEndian) {
  // The count is in bytes, not limbs. The shift runs 24, 16, 8, 0 for big-endian and 0, 8, 16, 24
  // otherwise, so a count of 26 is written as 00 00 00 1A or 1A 00 00 00.
  const uint32_t count = uint32_t(le.size());
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(count >> (bigEndian ? 24 - 8 * i : 8 * i)));
  // Limbs are 16 bits wide. The limb order is the same in both forms and big-endian swaps just the
  // two bytes inside a limb. The loop reads le[i + 1], so le must have an even length, which
  // leBytes provides.
  for (size_t i = 0; i < le.size(); i += 2) {
    out.push_back(le[i + (bigEndian ? 1 : 0)]);
    out.push_back(le[i + (bigEndian ? 0 : 1)]);
  }
  out.push_back(1);
}

std::vector<uint8_t> leBytes(const BIGNUM* b) {
  // Rounds the length up to even so that the number fills whole limbs: 65537 needs 3 bytes and
  // gets 4, stored as 01 00 01 00. Zero gives an empty vector.
  std::vector<uint8_t> v((BN_num_bytes(b) + 1) & ~1);
  BN_bn2lebinpad(b, v.data(), int(v.size()));
  return v;
}

std::vector<uint8_t> record(const BIGNUM* n, const BIGNUM* e, bool bigEndian) {
  // The big-endian tag is the little-endian one reversed, as a 32-bit value would be, so the magic
  // also tells a reader the byte order of the numbers behind it.
  std::vector<uint8_t> out = bigEndian ? std::vector<uint8_t>{'K', 'B', 'U', 'P'}
                                       : std::vector<uint8_t>{'P', 'U', 'B', 'K'};
  appendNumber(out, leBytes(n), bigEndian);
  appendNumber(out, leBytes(e), bigEndian);
  return out;
}

BnPtr toBn(const KtBigInteger& k) {
  // Splits the limbs low byte first by shifting, which gives the same bytes on a host of either
  // byte order. Nothing but the limbs is read, so comparisons made through this function are of
  // magnitudes.
  std::vector<uint8_t> bytes(k.limbCount * 2);
  for (uint32_t i = 0; i < k.limbCount; ++i) {
    bytes[2 * i] = uint8_t(k.limbs[i]);
    bytes[2 * i + 1] = uint8_t(k.limbs[i] >> 8);
  }
  return bn(BN_lebin2bn(bytes.data(), int(bytes.size()), nullptr));
}

// An RSA key pair made by OpenSSL; the private exponent makes the data our transform undoes.
struct RsaPair {
  BnPtr n = bn(nullptr), e = bn(nullptr), d = bn(nullptr);
  explicit RsaPair(size_t bits) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits);
    // The pointers must start null: EVP_PKEY_get_bn_param then allocates the BIGNUMs itself
    // instead of filling existing ones.
    BIGNUM *pn = nullptr, *pe = nullptr, *pd = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &pn);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &pe);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &pd);
    // The three numbers are copies owned by this struct from here on, so they outlive the key
    // freed below.
    n.reset(pn);
    e.reset(pe);
    d.reset(pd);
    EVP_PKEY_free(key);
  }
};

// Compares values, not limb counts, so zero limbs at the top of k make no difference.
bool sameNumber(const KtBigInteger& k, const BIGNUM* b) { return BN_cmp(toBn(k).get(), b) == 0; }

TEST(PublicKey, ReadsTheRecordInBothByteOrders) {
  BIGNUM* parsed = nullptr;
  // parsed starts null so that BN_hex2bn allocates the number, which n then owns. The 52 digits
  // make 26 bytes, or 13 limbs.
  BN_hex2bn(&parsed, "C5A3D2E4F10987654321FEDCBA9876543210ABCDEF0123456789");
  BnPtr n = bn(parsed), e = bn();
  BN_set_word(e.get(), 65537);
  for (bool bigEndian : {false, true}) {
    const auto bytes = record(n.get(), e.get(), bigEndian);
    KtMemoryReadStream stream(bytes.data(), uint32_t(bytes.size()));
    KtPublicKey key;
    ASSERT_EQ(key.read(stream), 0) << bigEndian;
    // The magic is held in its little-endian spelling even when the record began with KBUP.
    EXPECT_EQ(memcmp(key.magic, "PUBK", 4), 0);
    EXPECT_TRUE(sameNumber(key.modulus, n.get())) << bigEndian;
    EXPECT_TRUE(sameNumber(key.exponent, e.get())) << bigEndian;
    // The read must stop exactly at the end of the record: 4 bytes of magic, 4 + 26 + 1 for the
    // modulus and 4 + 4 + 1 for the exponent make 44.
    EXPECT_EQ(stream.tell(), bytes.size());
  }
}

TEST(PublicKey, RefusesBadRecordsAndStaysZero) {
  BnPtr n = bn(), e = bn();
  BN_set_word(n.get(), 0xC0FFEE1);
  BN_set_word(e.get(), 3);
  // This record has 20 bytes: magic 0 to 3, modulus count 4 to 7, four modulus bytes, a sign, then
  // exponent count, two exponent bytes and a sign. The edits and cuts below rely on these
  // positions.
  const auto good = record(n.get(), e.get(), false);
  auto badMagic = good;
  badMagic[0] = 'Q';
  auto halfSwapped = good;  // "BUPK": neither order
  halfSwapped[0] = 'U';
  halfSwapped[1] = 'P';
  // The count bytes become 02 01 00 00, which is 258 bytes or 2064 bits in little-endian order.
  auto tooLong = good;
  tooLong[4] = 0x02;  // 258 + 256 * ... : far beyond 2048 bits
  tooLong[5] = 0x01;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode expected;
  } cases[] = {
      {"bad magic", badMagic, KtErr::kWrongType},
      {"half-swapped magic", halfSwapped, KtErr::kWrongType},
      {"no magic", std::vector<uint8_t>(good.begin(), good.begin() + 3), KtErr::kOverflow},
      {"cut inside the modulus", std::vector<uint8_t>(good.begin(), good.begin() + 9), KtErr::kOverflow},
      {"cut inside the exponent", std::vector<uint8_t>(good.begin(), good.end() - 3), KtErr::kOverflow},
      {"cut before the exponent's sign", std::vector<uint8_t>(good.begin(), good.end() - 1), KtErr::kOverflow},
      {"number beyond the storage", tooLong, KtErr::kOverflow},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtMemoryReadStream stream(c.bytes.data(), uint32_t(c.bytes.size()));
    KtPublicKey key;
    KtErrorScope scope;
    EXPECT_EQ(key.read(stream), c.expected) << c.what;
    // The code seen by the error scope has to agree with the returned one, so a caller may look at
    // either.
    EXPECT_EQ(scope.code, c.expected) << c.what;
    // In the cases cut at the exponent the modulus has already been read in full. It must still
    // come out zero, so that a failed read never leaves half a key behind.
    EXPECT_TRUE(key.modulus.isZero() && key.exponent.isZero()) << c.what;
    EXPECT_EQ(key.magic[0], 0) << c.what;
    EXPECT_FALSE(log.lines().empty()) << c.what;
  }
}

TEST(RsaPublicTransform, ModPowOfSmallValues) {
  // Eight 16-bit limbs give the 128 bits passed as capacity below.
  uint16_t a[8], b[8], m[8], o[8];
  // The base has to be below the modulus: 1000 and 1001 against 1000 are refused, not reduced, and
  // so is a modulus of zero. Of the good cases, 2^10 = 1024 leaves 24 modulo 1000, and an exponent
  // of 0 gives 1.
  struct Case {
    int32_t base, exponent, modulus, expected;
    KtErrorCode code;
  } cases[] = {{7, 0, 13, 1, 0}, {2, 10, 1000, 24, 0}, {1000, 1, 1000, 0, KtErr::kInvalid}, {1001, 1, 1000, 0, KtErr::kInvalid},
               {3, 5, 0, 0, KtErr::kInvalid}};
  for (const Case& c : cases) {
    KtBigInteger base = KtBigIntegerFromInt(a, 128, c.base), exponent = KtBigIntegerFromInt(b, 128, c.exponent);
    KtBigInteger modulus = KtBigIntegerFromInt(m, 128, c.modulus), out(o, 128);
    EXPECT_EQ(KtRsaPublicTransform::modPow(base, out, exponent, modulus), c.code) << c.base;
    if (c.code == 0) {
      // Comparing the lowest limb is enough here, since the expected values fit in 16 bits.
      EXPECT_EQ(out.limbs[0], c.expected) << c.base;
    }
  }
}

// What OpenSSL enciphers with the private key, the transform gives back with the public one.
TEST(RsaPublicTransform, UndoesOpenSslsPrivateKeyOperation) {
  // The fixed seed repeats the message bytes from run to run; the key pairs are still generated
  // anew.
  std::mt19937 rng(7);
  BN_CTX* ctx = BN_CTX_new();
  for (size_t bits : {512u, 1024u, 2048u}) {
    RsaPair pair(bits);
    // The 1024-bit key goes through a big-endian record and the others through little-endian ones,
    // so keys from both forms are used for real work.
    const auto bytes = record(pair.n.get(), pair.e.get(), bits == 1024);
    KtMemoryReadStream stream(bytes.data(), uint32_t(bytes.size()));
    KtPublicKey key;
    ASSERT_EQ(key.read(stream), 0);
    KtRsaPublicTransform transform(&key);
    for (int round = 0; round < 3; ++round) {
      // One byte shorter than the modulus keeps the message below it: at 512 bits the message is
      // under 2^504 while n is at least 2^511. A larger message would come back reduced and not
      // match.
      std::vector<uint8_t> message(bits / 8 - 1);
      for (uint8_t& b : message) b = uint8_t(rng());
      BnPtr m = bn(BN_lebin2bn(message.data(), int(message.size()), nullptr)), c = bn();
      // Computes c = m^d mod n; the transform then raises c to e, which gives m again.
      ASSERT_EQ(BN_mod_exp(c.get(), m.get(), pair.d.get(), pair.n.get(), ctx), 1);
      const auto cipher = leBytes(c.get());
      // 128 limbs of 16 bits match the 2048 bits of capacity, enough for the largest key in the
      // loop.
      uint16_t inBuf[128], outBuf[128];
      KtBigInteger in = KtBigIntegerFromBytes(inBuf, 2048, 1, cipher.data(), uint32_t(cipher.size()));
      KtBigInteger out(outBuf, 2048);
      ASSERT_EQ(transform.transformBlock(in, out), 0) << bits;
      EXPECT_TRUE(sameNumber(out, m.get())) << bits;
    }
  }
  BN_CTX_free(ctx);
}

// Each k-byte block comes out as k + 2 bytes of block^e mod n, as OpenSSL computes it.
TEST(RsaPublicTransform, StreamFormsWriteOneNumberPerBlock) {
  RsaPair pair(1024);
  const auto bytes = record(pair.n.get(), pair.e.get(), false);
  KtMemoryReadStream stream(bytes.data(), uint32_t(bytes.size()));
  KtPublicKey key;
  ASSERT_EQ(key.read(stream), 0);
  KtRsaPublicTransform transform(&key);
  const uint32_t k = 128;  // a 1024-bit modulus
  std::mt19937 rng(3);
  BN_CTX* ctx = BN_CTX_new();
  // The lengths cover no block at all, a block of one byte, a block one byte short of full, and
  // 300 bytes, which split into 128, 128 and 44.
  for (uint32_t length : {0u, 1u, 127u, 300u}) {
    std::vector<uint8_t> data(length);
    for (uint8_t& b : data) b = uint8_t(rng() & 0x7F);  // top byte below the modulus's
    const uint32_t blocks = (length + k - 1) / k;
    // The output is a 4-byte length, k + 2 bytes per block and one guard byte: 300 bytes of input
    // need 4 + 3 * 130 = 394, plus the guard.
    std::vector<uint8_t> out(4 + blocks * (k + 2) + 1, 0xEE);
    uint32_t written = 0;
    ASSERT_EQ(transform.transformMemory(data.data(), length, out.data(), uint32_t(out.size()), written), 0);
    EXPECT_EQ(written, 4 + blocks * (k + 2));
    EXPECT_EQ(transform.getOverhead(length), written - length);
    // The header holds the input length, low byte first. Two bytes of it are enough for lengths up
    // to 300.
    EXPECT_EQ(out[0] | out[1] << 8, int(length));
    for (uint32_t i = 0; i < blocks; ++i) {
      const uint32_t n = std::min(k, length - i * k);
      BnPtr block = bn(BN_lebin2bn(data.data() + i * k, int(n), nullptr)), expected = bn();
      BN_mod_exp(expected.get(), block.get(), pair.e.get(), pair.n.get(), ctx);
      // Reads the full k + 2 bytes of the slot, so the unused high bytes must have been written as
      // zero and not left at 0xEE.
      BnPtr got = bn(BN_lebin2bn(out.data() + 4 + i * (k + 2), int(k + 2), nullptr));
      EXPECT_EQ(BN_cmp(got.get(), expected.get()), 0) << length << " block " << i;
    }
    // The guard byte shows that nothing was written past the reported size.
    EXPECT_EQ(out[written], 0xEE);
  }
  BN_CTX_free(ctx);
}

TEST(RsaPublicTransform, StreamFormsReportTheirFailures) {
  BnPtr n = bn(), e = bn();
  BN_set_word(n.get(), 0xFFF1);  // 16 bits: blocks of two bytes, not all below n
  BN_set_word(e.get(), 3);
  const auto bytes = record(n.get(), e.get(), false);
  KtMemoryReadStream keyStream(bytes.data(), uint32_t(bytes.size()));
  KtPublicKey key;
  ASSERT_EQ(key.read(keyStream), 0);
  KtRsaPublicTransform transform(&key);
  const uint8_t small[4] = {1, 2, 3, 4}, big[2] = {0xFF, 0xFF};
  uint8_t out[64];
  uint32_t written = 0;
  KtErrorScope scope;
  EXPECT_EQ(transform.transformMemoryToStream(small, 4, written), KtErr::kIoError);  // the null stream
  KtMemoryReadStream source(small, 4);
  EXPECT_EQ(transform.transformStream(source, 4, written), KtErr::kIoError);
  // The two bytes form the number 0xFFFF, which is not below the modulus 0xFFF1.
  EXPECT_EQ(transform.transformMemory(big, 2, out, sizeof(out), written), KtErr::kInvalid);
  // Four bytes make two blocks and need 4 + 2 * (2 + 2) = 12 bytes of output, so 7 cannot hold
  // them.
  EXPECT_EQ(transform.transformMemory(small, 4, out, 7, written), KtErr::kOverflow);
  KtMemoryWriteStream sink(out, sizeof(out));
  transform.setStream(&sink);
  // The source holds 2 bytes while the call below asks for 4.
  KtMemoryReadStream shortSource(small, 2);
  EXPECT_EQ(transform.transformStream(shortSource, 4, written), KtErr::kOverflow);
  // The same transform still works after the failures above.
  ASSERT_EQ(transform.transformMemory(small, 4, out, sizeof(out), written), 0);
  EXPECT_EQ(written, 4u + 2 * 4);
  EXPECT_EQ(transform.getOverhead(4), 8u);

  KtRsaPublicTransform keyless(nullptr);
  EXPECT_EQ(keyless.transformMemory(small, 4, out, sizeof(out), written), KtErr::kInvalid);
  // Without a key there is no block size, so just the 4-byte length header is counted.
  EXPECT_EQ(keyless.getOverhead(10), 4u);
  uint16_t a[8], o[8];
  KtBigInteger in = KtBigIntegerFromInt(a, 128, 5), result(o, 128);
  EXPECT_EQ(keyless.transformBlock(in, result), KtErr::kInvalid);
}

} // namespace
