// Big-integer arithmetic, checked against OpenSSL's BN over random operands up to 2048 bits.
#include "base/math/kt_big_integer.h"
#include "base/math/kt_fixed_big_integer.h"
#include "base/io/kt_memory_read_stream.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <type_traits>
#include <vector>

namespace {
constexpr uint32_t kBits = 4096;  // wide enough for products of 2048-bit operands

// n keeps a pointer into buf of the same object, so a Num is filled in place. A copied n would go
// on using the first object's limbs.
struct Num {
  uint16_t buf[kBits / 16];
  KtBigInteger n{buf, kBits};
};

using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
BnPtr bn() { return BnPtr(BN_new(), &BN_free); }

// Limbs are 16 bits wide with the lowest first, and each is split low byte first: 0x1234 becomes
// 0x34, 0x12. The loop takes all limbCount limbs and not just those the bit length covers, so a
// stray high limb shows up as a wrong value.
BnPtr toBn(const KtBigInteger& k) {
  std::vector<uint8_t> bytes(k.limbCount * 2);
  for (uint32_t i = 0; i < k.limbCount; ++i) {
    bytes[2 * i] = uint8_t(k.limbs[i]);
    bytes[2 * i + 1] = uint8_t(k.limbs[i] >> 8);
  }
  BnPtr b(BN_lebin2bn(bytes.data(), int(bytes.size()), nullptr), &BN_free);
  // The sign lives in signedBitLength, not in the limbs. BN has no negative zero, so a zero of
  // length -1 converts to plain 0 and compares equal.
  BN_set_negative(b.get(), k.signedBitLength < 0);
  return b;
}

// The text from BN_bn2hex belongs to OpenSSL's allocator, so it is copied and then freed with
// OPENSSL_free.
std::string hex(const BIGNUM* b) {
  char* s = BN_bn2hex(b);
  std::string r(s);
  OPENSSL_free(s);
  return r;
}

// bits is an upper limit, since the top bits may come out as zeros. For 12 bits it draws 2 bytes
// and masks the last with (1 << 4) - 1 = 0x0F.
void randomInto(Num& out, std::mt19937& rng, uint32_t bits, bool allowNegative) {
  std::vector<uint8_t> bytes((bits + 7) / 8);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  if (bits % 8) bytes.back() &= uint8_t((1u << (bits % 8)) - 1);
  // A sign of 0 means negative and 1 positive. The extra rng draw happens only when allowNegative
  // is set, so changing that flag shifts the numbers that follow.
  int sign = allowNegative && (rng() & 1) ? 0 : 1;
  new (&out.n) KtBigInteger(KtBigIntegerFromBytes(out.buf, kBits, sign, bytes.data(), uint32_t(bytes.size())));
}

// Gives 1 to 2048 bits, so the product of two such operands needs at most 4096 bits and fits a
// Num.
uint32_t randomBits(std::mt19937& rng) { return 1 + rng() % 2048; }
} // namespace

TEST(BigInteger, SmallValuesAndBitLengths) {
  uint16_t buf[8];
  // The limbs hold the magnitude. 5 is 101 in binary, three bits, and the minus sign turns the
  // length into -3. The byte length is 2, one whole limb, although three bits would fit one byte.
  KtBigInteger five = KtBigIntegerFromInt(buf, 128, -5);
  EXPECT_EQ(five.limbs[0], 5);
  EXPECT_EQ(five.limbs[1], 0);
  EXPECT_EQ(five.getSignedBitLength(), -3);
  EXPECT_EQ(five.getByteLength(), 2u);

  uint16_t zbuf[8];
  KtBigInteger zero = KtBigIntegerFromInt(zbuf, 128, 0);
  // Zero has length 1, not 0, which leaves room for a sign: a negative zero has length -1.
  EXPECT_EQ(zero.getSignedBitLength(), 1);
  EXPECT_EQ(zero.isZero(), 1);
  EXPECT_EQ(zero.isEven(), 1);
  EXPECT_EQ(five.isEven(), 0);

  uint16_t mbuf[8];
  // The magnitude 2^31 does not fit a positive int32_t, so negating the input as an int would
  // overflow. It must end up as bit 15 of limb 1, 32 bits in all.
  KtBigInteger minInt = KtBigIntegerFromInt(mbuf, 128, INT32_MIN);
  EXPECT_EQ(minInt.limbs[1], 0x8000);
  EXPECT_EQ(minInt.getSignedBitLength(), -32);

  // Without a buffer, calls that need limbs answer kNoMemory, while isZero still gives an answer.
  KtBigInteger none(nullptr, 0);
  EXPECT_EQ(none.setInt(3), KtErr::kNoMemory);
  EXPECT_EQ(none.updateBitLength(), KtErr::kNoMemory);
  EXPECT_EQ(none.isZero(), 1);
}

TEST(BigInteger, CompareTreatsSignedZerosAsEqual) {
  uint16_t a[4], b[4];
  // Sign 0 with no bytes makes a negative zero. Comparing by signed length alone would put its -1
  // below the 1 of plain zero, yet each must count as greater or equal to the other.
  KtBigInteger negZero = KtBigIntegerFromBytes(a, 64, 0, nullptr, 0);
  KtBigInteger zero = KtBigIntegerFromInt(b, 64, 0);
  EXPECT_EQ(negZero.getSignedBitLength(), -1);
  EXPECT_EQ(KtBigInteger::isGreaterOrEqual(negZero, zero), 1);
  EXPECT_EQ(KtBigInteger::isGreaterOrEqual(zero, negZero), 1);
  uint16_t c[4], d[4];
  KtBigInteger m3 = KtBigIntegerFromInt(c, 64, -3), m7 = KtBigIntegerFromInt(d, 64, -7);
  EXPECT_EQ(KtBigInteger::isGreaterOrEqual(m3, m7), 1);
  EXPECT_EQ(KtBigInteger::isGreaterOrEqual(m7, m3), 0);
  EXPECT_EQ(KtBigInteger::isGreaterOrEqual(zero, m7), 1);
}

TEST(BigInteger, DivideExamplesAndBadDivisors) {
  struct Case {
    int32_t a, b, rem;
    KtErrorCode code;
  };
  // The remainder takes the sign of the dividend: -7 / 2 is -3, which leaves -1. Zero and negative
  // divisors are refused, also when the divisor is longer than the dividend, as in 1 / -200000.
  const Case cases[] = {{7, 7, 0, 0}, {5, 7, 5, 0}, {-7, 2, -1, 0}, {100000, 3, 1, 0},
                        {9, 0, 0, KtErr::kInvalid}, {9, -2, 0, KtErr::kInvalid}, {1, -200000, 0, KtErr::kInvalid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    uint16_t ab[8], bb[8], qb[8], rb[8];
    KtBigInteger a = KtBigIntegerFromInt(ab, 128, c.a), b = KtBigIntegerFromInt(bb, 128, c.b);
    KtBigInteger q(qb, 128), r(rb, 128);
    (void)r.setInt(77);
    // r held 77 before the call, so the rows with a bad divisor also check that divide sets the
    // remainder to 0 when it refuses.
    EXPECT_EQ(KtBigInteger::divide(a, b, q, r), c.code);
    uint32_t mag = c.rem < 0 ? -c.rem : c.rem;
    EXPECT_EQ(r.limbs[0], mag);
    EXPECT_EQ(r.getSignedBitLength() < 0, c.rem < 0);
  }
}

TEST(BigInteger, MultiplyThatDoesNotFitAnswers84) {
  uint16_t ab[128], bb[128], ob[128];
  // 1100 / 8 + 1 is 138 bytes: 137 full ones plus 4 bits from the 0x0F give 1100 bits. The product
  // of two such numbers has about 2200 bits, more than the 2048 available.
  std::vector<uint8_t> bytes(1100 / 8 + 1, 0xA5);
  bytes.back() = 0x0F;  // 1100 bits
  KtBigInteger a = KtBigIntegerFromBytes(ab, 2048, 1, bytes.data(), uint32_t(bytes.size()));
  KtBigInteger b = KtBigIntegerFromBytes(bb, 2048, 1, bytes.data(), uint32_t(bytes.size()));
  // Starts at 99 so that the later isZero check proves the refused call cleared it.
  KtBigInteger out = KtBigIntegerFromInt(ob, 2048, 99);
  ASSERT_EQ(a.getSignedBitLength(), 1100);
  EXPECT_EQ(KtBigInteger::multiply(a, b, out), KtErr::kOverflow);
  EXPECT_EQ(out.isZero(), 1);
  // An output narrower than the product is refused too, instead of being overrun.
  uint16_t wa[256], small[16];
  // The first factor now has 4096 bits of capacity, enough for the product, which leaves the
  // 256-bit output as the one reason to refuse.
  KtBigInteger wide = KtBigIntegerFromBytes(wa, 4096, 1, bytes.data(), uint32_t(bytes.size()));
  KtBigInteger narrow(small, 256);
  EXPECT_EQ(KtBigInteger::multiply(wide, b, narrow), KtErr::kOverflow);
}

// Only a product wider than a's capacity is refused: products that fill 2048 bits exactly fit.
TEST(BigInteger, MultiplyFillsTheWholeCapacity) {
  // The codes follow the sum of the two bit lengths, which may reach 2048 but not pass it. 1023 +
  // 1025 = 2048 is accepted. 2048 + 1 = 2049 is refused, even though multiplying by a one-bit 1
  // would give back the same 2048 bits.
  const struct {
    uint32_t aBits, bBits;
    KtErrorCode code;
  } cases[] = {
      {2047, 1, KtErr::kOk},       {1023, 1025, KtErr::kOk},   {1024, 1024, KtErr::kOk},
      {16, 2032, KtErr::kOk},      {2048, 1, KtErr::kOverflow}, {1025, 1025, KtErr::kOverflow},
  };
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aBits << " x " << c.bBits);
    // All ones: the widest value of each length.
    auto ones = [](uint32_t bits) {
      std::vector<uint8_t> bytes((bits + 7) / 8, 0xFF);
      // 1023 bits take 128 bytes, and the last is cut to (1 << 7) - 1 = 0x7F.
      if (bits % 8) bytes.back() = uint8_t((1u << (bits % 8)) - 1);
      return bytes;
    };
    std::vector<uint8_t> aBytes = ones(c.aBits), bBytes = ones(c.bBits);
    uint16_t ab[128], bb[128], ob[128];
    KtBigInteger a = KtBigIntegerFromBytes(ab, 2048, 1, aBytes.data(), uint32_t(aBytes.size()));
    KtBigInteger b = KtBigIntegerFromBytes(bb, 2048, 1, bBytes.data(), uint32_t(bBytes.size()));
    KtBigInteger out(ob, 2048);
    ASSERT_EQ(a.getSignedBitLength(), int32_t(c.aBits));
    ASSERT_EQ(KtBigInteger::multiply(a, b, out), c.code);
    if (c.code != KtErr::kOk) continue;
    BnPtr expect = bn();
    BN_mul(expect.get(), toBn(a).get(), toBn(b).get(), ctx.get());
    EXPECT_EQ(hex(toBn(out).get()), hex(expect.get()));
  }
}

TEST(BigInteger, ArithmeticMatchesOpenSsl) {
  // The fixed seed repeats the same operands on each run, so the iteration number in a failure
  // message is enough to find them again.
  std::mt19937 rng(20240611);
  BN_CTX* ctx = BN_CTX_new();
  for (int iter = 0; iter < 300; ++iter) {
    SCOPED_TRACE(iter);
    Num a, b, out, q, r;
    randomInto(a, rng, randomBits(rng), true);
    randomInto(b, rng, randomBits(rng), true);
    BnPtr ba = toBn(a.n), bb = toBn(b.n), expect = bn(), er = bn();

    ASSERT_EQ(KtBigInteger::multiply(a.n, b.n, out.n), KtErr::kOk);
    BN_mul(expect.get(), ba.get(), bb.get(), ctx);
    EXPECT_EQ(hex(toBn(out.n).get()), hex(expect.get()));
    // BN counts 0 bits for zero where KtBigInteger counts 1, hence the max.
    EXPECT_EQ(uint32_t(std::abs(out.n.getSignedBitLength())), std::max(1, BN_num_bits(expect.get())));

    EXPECT_EQ(KtBigInteger::isGreaterOrEqual(a.n, b.n), BN_cmp(ba.get(), bb.get()) >= 0 ? 1 : 0);

    BIGNUM* absB = BN_dup(bb.get());
    BN_set_negative(absB, 0);
    Num pb;  // positive divisor
    new (&pb.n) KtBigInteger(KtBigIntegerCopy(pb.buf, kBits, b.n));
    // divide refuses a negative divisor, so the sign is dropped from this copy. b itself keeps its
    // sign.
    pb.n.signedBitLength = std::abs(pb.n.signedBitLength);
    if (!pb.n.isZero()) {
      // out is a * b, so this remainder must be 0. It also exercises a dividend of up to 4096
      // bits.
      ASSERT_EQ(KtBigInteger::divide(out.n, pb.n, q.n, r.n), KtErr::kOk);  // product by divisor
      BN_div(expect.get(), er.get(), toBn(out.n).get(), absB, ctx);
      EXPECT_EQ(hex(toBn(r.n).get()), hex(er.get()));
      ASSERT_EQ(KtBigInteger::divide(a.n, pb.n, q.n, r.n), KtErr::kOk);
      BN_div(expect.get(), er.get(), ba.get(), absB, ctx);
      EXPECT_EQ(hex(toBn(r.n).get()), hex(er.get()));
      // The quotient is compared by magnitude: both signs are dropped, and a quotient of 0, which
      // comes from |a| < |b|, is skipped.
      if (!BN_is_zero(expect.get())) {
        BN_set_negative(expect.get(), 0);
        q.n.signedBitLength = std::abs(q.n.signedBitLength);
        EXPECT_EQ(hex(toBn(q.n).get()), hex(expect.get()));
      }
    }
    BN_free(absB);

    // Shifts go up to 2099, past the widest operand, so the case where every bit is shifted out is
    // covered too.
    uint32_t shift = rng() % 2100;
    KtBigInteger::shiftRight(a.n, shift, r.n);
    BIGNUM* absA = BN_dup(ba.get());
    BN_set_negative(absA, 0);
    BN_rshift(expect.get(), absA, int(shift));
    r.n.signedBitLength = std::abs(r.n.signedBitLength);
    EXPECT_EQ(hex(toBn(r.n).get()), hex(expect.get()));
    // ba was converted earlier, so a may be overwritten here. The memcmp covers the whole buffer,
    // which means the limbs above the result must match those of the separate output as well.
    KtBigInteger::shiftRight(a.n, shift, a.n);  // in place
    EXPECT_EQ(0, std::memcmp(a.buf, r.buf, sizeof(a.buf)));
    BN_free(absA);
  }
  BN_CTX_free(ctx);
}

TEST(BigInteger, ModPowMatchesOpenSsl) {
  std::mt19937 rng(99);
  BN_CTX* ctx = BN_CTX_new();
  const uint32_t sizes[] = {17, 64, 512, 1024, 2048};
  for (uint32_t bits : sizes) {
    SCOPED_TRACE(bits);
    Num base, exp, mod;
    // Exactly as wide as the largest modulus, since a result is always below its modulus.
    uint16_t outBuf[2048 / 16];
    KtBigInteger out(outBuf, 2048);
    randomInto(base, rng, bits + 40, true);  // larger than the modulus and sometimes negative
    randomInto(exp, rng, bits, false);
    randomInto(mod, rng, bits, false);
    mod.n.limbs[0] |= 1;
    // Setting the top bit makes the modulus exactly this wide: for 17 bits it is bit 0 of limb 1.
    // The line above made it odd. Both write limbs directly, so the stored bit length is stale
    // until updateBitLength runs.
    mod.n.limbs[(bits - 1) / 16] |= uint16_t(1u << ((bits - 1) % 16));
    (void)mod.n.updateBitLength();
    ASSERT_EQ(KtBigInteger::modPow(base.n, exp.n, mod.n, out), KtErr::kOk);
    BnPtr expect = bn();
    BnPtr bb = toBn(base.n), bm = toBn(mod.n);
    // BN_nnmod moves a negative base into 0..m-1, for example -5 mod 7 becomes 2, which is the
    // result modPow is held to.
    BN_nnmod(bb.get(), bb.get(), bm.get(), ctx);
    BN_mod_exp(expect.get(), bb.get(), toBn(exp.n).get(), bm.get(), ctx);
    EXPECT_EQ(hex(toBn(out).get()), hex(expect.get()));
  }
  BN_CTX_free(ctx);
}

TEST(BigInteger, ReadFromStream) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int bigEndian;
    KtErrorCode code;
    uint16_t limb0, limb1;
    int32_t bitLength;
    uint64_t consumed;
  };
  // A record is a 4-byte count of bytes, the limbs, then a sign byte where 0 is negative. Big
  // endian swaps the bytes inside the count and each limb, but the lowest limb still comes first:
  // 12 34 00 01 gives 0x1234, then 0x0001. The limb and length columns are not checked for failing
  // rows.
  const Case cases[] = {
      {"little endian", {4, 0, 0, 0, 0x34, 0x12, 0x01, 0x00, 1}, 0, 0, 0x1234, 0x0001, 17, 9},
      {"big endian", {0, 0, 0, 4, 0x12, 0x34, 0x00, 0x01, 1}, 1, 0, 0x1234, 0x0001, 17, 9},
      {"sign 0 is negative", {2, 0, 0, 0, 5, 0, 0}, 0, 0, 5, 0, -3, 7},
      {"count beyond buffer", {9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1}, 0, KtErr::kOverflow, 0, 0, 0, 4},
      {"short count", {4, 0}, 0, KtErr::kOverflow, 0, 0, 0, 2},
      {"short limbs", {4, 0, 0, 0, 0x34, 0x12}, 0, KtErr::kOverflow, 0, 0, 1, 6},
      {"missing sign", {2, 0, 0, 0, 0x34, 0x12}, 0, KtErr::kOverflow, 0, 0, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four limbs are 8 bytes, so a count of 9 is refused right after the 4 count bytes, before a
    // limb is read.
    uint16_t buf[4];
    KtBigInteger n(buf, 64);
    KtMemoryReadStream stream(c.bytes.data(), uint32_t(c.bytes.size()));
    KtCaptureLog log;
    EXPECT_EQ(n.read(stream, c.bigEndian), c.code);
    EXPECT_EQ(stream.tell(), c.consumed);
    // A failed read must write to the log and leave the number at zero, even if some limb bytes
    // had already been consumed.
    if (c.code != KtErr::kOk) {
      EXPECT_FALSE(log.lines().empty());
      EXPECT_EQ(n.isZero(), 1);
      continue;
    }
    EXPECT_EQ(n.limbs[0], c.limb0);
    EXPECT_EQ(n.limbs[1], c.limb1);
    EXPECT_EQ(n.getSignedBitLength(), c.bitLength);
  }
}

// A fixed number holds 2048 bits of its own: a 256-byte record fits, one limb more does not.
TEST(FixedBigInteger, HoldsTwoThousandFortyEightBitsOfItsOwn) {
  static_assert(!std::is_copy_constructible_v<KtFixedBigInteger>, "a copy would share the limbs");
  KtFixedBigInteger n;
  EXPECT_EQ(n.isZero(), 1);
  EXPECT_EQ(n.bitCapacity, 2048u);
  for (uint32_t bytes : {256u, 258u}) {
    SCOPED_TRACE(bytes);
    // The count is stored low byte first: 256 is 0, 1, 0, 0 and 258 is 2, 1, 0, 0.
    std::vector<uint8_t> record = {uint8_t(bytes), uint8_t(bytes >> 8), 0, 0};
    record.insert(record.end(), bytes, 0xA5);
    record.push_back(1);
    KtMemoryReadStream stream(record.data(), uint32_t(record.size()));
    KtCaptureLog log;
    const KtErrorCode code = n.read(stream, 0);
    EXPECT_EQ(code, bytes == 256 ? KtErr::kOk : KtErr::kOverflow);
    if (code == KtErr::kOk) {
      EXPECT_EQ(n.limbs[0], 0xA5A5);
      EXPECT_EQ(n.limbs[127], 0xA5A5);
      EXPECT_EQ(n.getSignedBitLength(), 2048);
    }
  }
}

namespace {
// A test number from hex text (a leading '-' makes it negative), through OpenSSL.
void fromHex(Num& out, const std::string& text) {
  BIGNUM* b = nullptr;
  bool negative = !text.empty() && text[0] == '-';
  // The minus sign is skipped here and passed on as the sign argument below.
  BN_hex2bn(&b, text.c_str() + (negative ? 1 : 0));
  std::vector<uint8_t> bytes(kBits / 8);
  // Pads with zeros to the full 512 bytes, so text may have up to 1024 hex digits.
  BN_bn2lebinpad(b, bytes.data(), int(bytes.size()));
  BN_free(b);
  new (&out.n) KtBigInteger(KtBigIntegerFromBytes(out.buf, kBits, negative ? 0 : 1, bytes.data(), kBits / 8));
}

// base^exp mod m the way modPow defines it: the base first moved into 0..m-1.
std::string expectedModPow(const KtBigInteger& base, const KtBigInteger& exp, const KtBigInteger& mod, BN_CTX* ctx) {
  BnPtr b = toBn(base), m = toBn(mod), r = bn();
  BN_nnmod(b.get(), b.get(), m.get(), ctx);
  BN_mod_exp(r.get(), b.get(), toBn(exp).get(), m.get(), ctx);
  return hex(r.get());
}

// Each digit adds 4 one-bits, so ones(512) is 2048 bits.
std::string ones(uint32_t hexDigits) { return std::string(hexDigits, 'F'); }
} // namespace

TEST(BigInteger, ModPowEdgeCasesMatchOpenSsl) {
  struct Case {
    const char* name;
    std::string base, exp, mod;
  };
  // 6 + 250 + 7 = 263 digits, or 1052 bits.
  const std::string big = "C0FFEE" + ones(250) + "1234567";
  // Moduli sit on both sides of 64 bits (16 and 17 digits) and of even and odd. Some rows can be
  // checked by hand: 5 is -1 mod 3 and ones(30) is odd, so the result is 2; (m - 1) squared is 1.
  const Case cases[] = {
      {"exponent 0 gives 1", "1234", "0", "F1"},
      {"exponent 0 with modulus 1 gives 0", "1234", "0", "1"},
      {"modulus 1 gives 0", "1234", "5", "1"},
      {"base 0", "0", "5", "F1"},
      {"base 0 exponent 0", "0", "0", "F1"},
      {"exponent 1 reduces the base", big, "1", "F1"},
      {"base equal to the modulus", "F1", "7", "F1"},
      {"base above the modulus", "F1" + ones(40), "10001", "E3" + ones(30)},
      {"negative base", "-" + big, "10001", ones(64) + "61"},
      {"modulus 3", "5", ones(30), "3"},
      {"modulus of one word", big, big, "FFFFFFFFFFFFFFC5"},
      {"modulus just above one word", big, big, "1" + std::string(15, '0') + "D"},
      {"even modulus 2", "7", "3", "2"},
      {"even modulus of one word", big, "10001", "FFFFFFFFFFFFFFC4"},
      {"even 2048-bit modulus", big, "10001", ones(511) + "E"},
      {"m - 1 to an even power", ones(511) + "E", "2", ones(512)},
      {"2048-bit operands", ones(512), ones(512), ones(511) + "D"},
      {"2048-bit modulus, exponent beyond it", big + big, ones(520), "8" + std::string(510, '0') + "1"},
  };
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Num base, exp, mod, out;
    fromHex(base, c.base);
    fromHex(exp, c.exp);
    fromHex(mod, c.mod);
    ASSERT_EQ(KtBigInteger::modPow(base.n, exp.n, mod.n, out.n), KtErr::kOk);
    // Has to run before the in-place call below, which overwrites base.
    EXPECT_EQ(hex(toBn(out.n).get()), expectedModPow(base.n, exp.n, mod.n, ctx));
    // Holds for a result of 0 too, because its length is 1. A negative zero would fail.
    EXPECT_GT(out.n.getSignedBitLength(), 0);
    // out is written last, so it may be the base itself.
    ASSERT_EQ(KtBigInteger::modPow(base.n, exp.n, mod.n, base.n), KtErr::kOk);
    EXPECT_EQ(0, std::memcmp(base.buf, out.buf, sizeof(base.buf)));
  }
  BN_CTX_free(ctx);
}

TEST(BigInteger, ModPowRandomOddAndEvenModuli) {
  std::mt19937 rng(7151);
  BN_CTX* ctx = BN_CTX_new();
  for (int iter = 0; iter < 120; ++iter) {
    SCOPED_TRACE(iter);
    const bool odd = iter % 4 != 0;
    Num base, exp, mod, out;
    // The first eight rounds alternate between 2048 and 2047 bits, so the widest moduli are tested
    // whatever the generator yields.
    uint32_t modBits = iter < 8 ? 2048 - uint32_t(iter % 2) : randomBits(rng);
    randomInto(mod, rng, modBits, false);
    if (mod.n.isZero()) continue;
    mod.n.limbs[0] = uint16_t(odd ? mod.n.limbs[0] | 1 : mod.n.limbs[0] & ~1u);
    // Clearing the low bit turns a modulus of 1 into 0, which modPow refuses, so zero is tested
    // for a second time.
    if (mod.n.isZero()) continue;
    (void)mod.n.updateBitLength();
    randomInto(base, rng, 1 + rng() % (modBits + 64), true);
    // The division loop of even moduli is slow under the sanitizers: shorter exponents there.
    randomInto(exp, rng, 1 + rng() % (odd ? 2100 : 200), false);
    ASSERT_EQ(KtBigInteger::modPow(base.n, exp.n, mod.n, out.n), KtErr::kOk);
    EXPECT_EQ(hex(toBn(out.n).get()), expectedModPow(base.n, exp.n, mod.n, ctx));
  }
  BN_CTX_free(ctx);
}

TEST(BigInteger, ModPowRefusesBadArguments) {
  struct Case {
    const char* name;
    std::string base, exp, mod;
    uint32_t outBits;
    KtErrorCode code;
  };
  // The wide modulus has 514 digits, 2053 bits. In the last row the modulus has 264 bits while out
  // takes only 64.
  const Case cases[] = {
      {"zero modulus", "3", "5", "0", 2048, KtErr::kInvalid},
      {"negative modulus", "3", "5", "-7", 2048, KtErr::kInvalid},
      {"negative exponent", "3", "-5", "7", 2048, KtErr::kInvalid},
      {"modulus above 2048 bits", "3", "5", "1" + std::string(512, '0') + "1", 2048, KtErr::kOverflow},
      {"result wider than out", "3", "10001", ones(64) + "61", 64, KtErr::kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Num base, exp, mod;
    fromHex(base, c.base);
    fromHex(exp, c.exp);
    fromHex(mod, c.mod);
    uint16_t outBuf[2048 / 16];
    // The array always has 2048 bits; only the capacity given to out changes.
    KtBigInteger out(outBuf, c.outBits);
    EXPECT_EQ(KtBigInteger::modPow(base.n, exp.n, mod.n, out), c.code);
  }
  KtBigInteger none(nullptr, 0);
  Num three;
  fromHex(three, "3");
  // 3^3 mod 3 is a valid request, so the missing output buffer is the one reason to refuse.
  EXPECT_EQ(KtBigInteger::modPow(three.n, three.n, three.n, none), KtErr::kNoMemory);
}
