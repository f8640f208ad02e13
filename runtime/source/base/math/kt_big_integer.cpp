// Schoolbook multi-precision arithmetic in base 65536 over caller buffers; modular powers over odd
// moduli run in Montgomery form on 64-bit words.
#include "base/math/kt_big_integer.h"

#include "base/core/kt_log.h"
#include "base/io/kt_stream.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {
// Division works on stack copies of its operands; numbers beyond this are refused with 84.
constexpr uint32_t kMaxDivLimbs = 1024;

int topBit16(uint32_t v) { return 31 - __builtin_clz(v); }
} // namespace

KtBigInteger::KtBigInteger(uint16_t* buffer, uint32_t capacity)
    : limbs(buffer), bitCapacity(capacity), limbCount((capacity + 15) / 16), signedBitLength(0) {
  clear();
}

void KtBigInteger::clear() {
  if (limbs != nullptr && limbCount != 0) std::memset(limbs, 0, limbCount * sizeof(uint16_t));
}

uint32_t KtBigInteger::usedLimbs() const {
  if (limbs == nullptr) return 0;
  uint32_t n = limbCount;
  while (n > 0 && limbs[n - 1] == 0) --n;
  return n;
}

void KtBigInteger::setBitLength(bool negative) {
  uint32_t n = usedLimbs();
  int32_t len = n == 0 ? 1 : int32_t((n - 1) * 16 + topBit16(limbs[n - 1]) + 1);
  signedBitLength = negative ? -len : len;
}

KtErrorCode KtBigInteger::setInt(int32_t value) {
  if (limbs == nullptr) return KtError::setLast(KtErr::kNoMemory);
  clear();
  uint32_t mag = value < 0 ? uint32_t(-int64_t(value)) : uint32_t(value);
  if (limbCount > 0) limbs[0] = uint16_t(mag);
  if (limbCount > 1) limbs[1] = uint16_t(mag >> 16);
  setBitLength(value < 0);
  return KtErr::kOk;
}

void KtBigInteger::assign(const KtBigInteger& source) {
  assert(source.limbCount >= limbCount);
  std::memcpy(limbs, source.limbs, limbCount * sizeof(uint16_t));
  signedBitLength = source.signedBitLength;
}

KtErrorCode KtBigInteger::updateBitLength() {
  if (limbs == nullptr) return KtError::setLast(KtErr::kNoMemory);
  setBitLength(false);
  return KtErr::kOk;
}

KtErrorCode KtBigInteger::read(KtStream& stream, int bigEndian) {
  if (limbs == nullptr) return KtError::setLast(KtErr::kNoMemory);
  uint8_t c[4];
  if (stream.readExact(c, 4) != KtErr::kOk) {
    KtLog::outputArgs("BigInteger", "short read of the byte count");
    return KtError::setLast(KtErr::kOverflow);
  }
  uint32_t count = bigEndian ? (uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3])
                             : (uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]);
  if (count > limbCount * 2) {
    KtLog::outputArgs("BigInteger", "byte count %u exceeds the %u-byte buffer", count, limbCount * 2);
    return KtError::setLast(KtErr::kOverflow);
  }
  // The stream reads are checked: a short read leaves the number zero instead of half-filled.
  clear();
  uint8_t sign = 1;
  if (stream.readExact(limbs, count) != KtErr::kOk || stream.readExact(&sign, 1) != KtErr::kOk) {
    clear();
    setBitLength(false);
    KtLog::outputArgs("BigInteger", "short read of a %u-byte number", count);
    return KtError::setLast(KtErr::kOverflow);
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(limbs);
  for (uint32_t i = 0; i < limbCount; ++i) {
    uint8_t first = bytes[2 * i], second = bytes[2 * i + 1];
    limbs[i] = bigEndian ? uint16_t(first << 8 | second) : uint16_t(second << 8 | first);
  }
  setBitLength(sign == 0);
  return KtErr::kOk;
}

int KtBigInteger::isZero() const { return usedLimbs() == 0 ? 1 : 0; }

int KtBigInteger::isEven() const { return (limbs == nullptr || limbCount == 0 || (limbs[0] & 1) == 0) ? 1 : 0; }

uint32_t KtBigInteger::getByteLength() const {
  uint32_t bits = uint32_t(std::abs(signedBitLength));
  return 2 * ((bits + 15) / 16);
}

namespace {
uint16_t limbAt(const KtBigInteger& n, uint32_t i) { return i < n.limbCount ? n.limbs[i] : 0; }

// -1, 0 or 1 comparing |a| and |b|.
int compareMagnitude(const KtBigInteger& a, const KtBigInteger& b) {
  uint32_t n = a.limbCount > b.limbCount ? a.limbCount : b.limbCount;
  for (uint32_t i = n; i-- > 0;) {
    uint16_t x = limbAt(a, i), y = limbAt(b, i);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}
} // namespace

int KtBigInteger::isGreaterOrEqual(const KtBigInteger& a, const KtBigInteger& b) {
  bool aZero = a.isZero(), bZero = b.isZero();
  bool aNeg = a.signedBitLength < 0 && !aZero, bNeg = b.signedBitLength < 0 && !bZero;
  if (aNeg != bNeg) return bNeg ? 1 : 0;
  int c = compareMagnitude(a, b);
  return (aNeg ? c <= 0 : c >= 0) ? 1 : 0;
}

KtErrorCode KtBigInteger::multiply(const KtBigInteger& a, const KtBigInteger& b, KtBigInteger& out) {
  assert(&out != &a && &out != &b);
  if (a.limbs == nullptr || b.limbs == nullptr || out.limbs == nullptr) return KtError::setLast(KtErr::kNoMemory);
  uint32_t na = a.usedLimbs(), nb = b.usedLimbs();
  uint32_t bits = uint32_t(std::abs(a.signedBitLength)) + uint32_t(std::abs(b.signedBitLength));
  out.clear();
  // Only a product wider than a's capacity is refused; out must also hold the product's limbs.
  if (a.bitCapacity < bits || out.limbCount < (bits + 15) / 16) {
    out.setBitLength(false);
    return KtError::setLast(KtErr::kOverflow);
  }
  for (uint32_t j = 0; j < nb; ++j) {
    uint32_t carry = 0, bj = b.limbs[j];
    // i + j stays below na + nb - 1, which is at most the product's limb count.
    for (uint32_t i = 0; i < na; ++i) {
      uint32_t t = a.limbs[i] * bj + out.limbs[i + j] + carry;
      out.limbs[i + j] = uint16_t(t);
      carry = t >> 16;
    }
    // The last carry can only land past out's end when the product fits without it, so it is 0.
    if (j + na < out.limbCount) out.limbs[j + na] = uint16_t(carry);
    else assert(carry == 0);
  }
  out.setBitLength((a.signedBitLength < 0) != (b.signedBitLength < 0) && na != 0 && nb != 0);
  return KtErr::kOk;
}

void KtBigInteger::shiftRight(const KtBigInteger& a, uint32_t bits, KtBigInteger& out) {
  bool negative = a.signedBitLength < 0;
  uint32_t q = bits / 16, r = bits % 16;
  // Ascending order reads only limbs at or above the one written, so out may be a.
  for (uint32_t i = 0; i < out.limbCount; ++i) {
    uint32_t lo = limbAt(a, i + q), hi = limbAt(a, i + q + 1);
    out.limbs[i] = uint16_t(r == 0 ? lo : (lo >> r) | (hi << (16 - r)));
  }
  out.setBitLength(negative);
}

namespace {
// Knuth's algorithm D on normalised copies: un (na + 1 limbs) becomes the shifted remainder.
void longDivide(uint16_t* un, uint32_t na, const uint16_t* vn, uint32_t nb, KtBigInteger& quotient) {
  const uint64_t vTop = vn[nb - 1], vNext = vn[nb - 2];
  for (uint32_t j = na - nb + 1; j-- > 0;) {
    uint64_t num = (uint64_t(un[j + nb]) << 16) | un[j + nb - 1];
    uint64_t qhat = num / vTop, rhat = num % vTop;
    while (qhat > 0xFFFF || qhat * vNext > ((rhat << 16) | un[j + nb - 2])) {
      --qhat;
      rhat += vTop;
      if (rhat > 0xFFFF) break;
    }
    int64_t borrow = 0;
    uint64_t carry = 0;
    for (uint32_t i = 0; i < nb; ++i) {
      uint64_t p = qhat * vn[i] + carry;
      carry = p >> 16;
      int64_t t = int64_t(un[i + j]) - int64_t(p & 0xFFFF) - borrow;
      borrow = t < 0 ? 1 : 0;
      un[i + j] = uint16_t(t + (borrow << 16));
    }
    int64_t top = int64_t(un[j + nb]) - int64_t(carry) - borrow;
    un[j + nb] = uint16_t(top);
    if (top < 0) {  // estimate one too large: add the divisor back once
      --qhat;
      uint32_t c = 0;
      for (uint32_t i = 0; i < nb; ++i) {
        uint32_t t = uint32_t(un[i + j]) + vn[i] + c;
        un[i + j] = uint16_t(t);
        c = t >> 16;
      }
      un[j + nb] = uint16_t(un[j + nb] + c);
    }
    if (j < quotient.limbCount) quotient.limbs[j] = uint16_t(qhat);
  }
}

// Writes limbs (n of them) as the magnitude of out with the given sign; 84 when they do not fit.
[[nodiscard]] KtErrorCode storeMagnitude(KtBigInteger& out, const uint16_t* src, uint32_t n, bool negative) {
  while (n > 0 && src[n - 1] == 0) --n;
  std::memset(out.limbs, 0, out.limbCount * sizeof(uint16_t));
  if (n > out.limbCount) {
    out.signedBitLength = 1;
    return KtError::setLast(KtErr::kOverflow);
  }
  std::memmove(out.limbs, src, n * sizeof(uint16_t));
  (void)out.updateBitLength();  // refused only without limbs, and this number has them
  if (negative) out.signedBitLength = -out.signedBitLength;
  return KtErr::kOk;
}
} // namespace

KtErrorCode KtBigInteger::divide(const KtBigInteger& a, const KtBigInteger& b, KtBigInteger& quotient,
                                 KtBigInteger& remainder) {
  if (a.limbs == nullptr || b.limbs == nullptr || quotient.limbs == nullptr || remainder.limbs == nullptr)
    return KtError::setLast(KtErr::kNoMemory);
  const bool negative = a.signedBitLength < 0;
  // The divisor is checked first so that a bad divisor is reported whatever the dividend.
  if (b.isZero() || b.signedBitLength < 0) {
    remainder.clear();
    remainder.signedBitLength = 1;
    return KtError::setLast(KtErr::kInvalid);
  }
  uint32_t na = a.usedLimbs(), nb = b.usedLimbs();
  if (na > kMaxDivLimbs || nb > kMaxDivLimbs) return KtError::setLast(KtErr::kOverflow);
  // Operands are read (copied, compared) before any output is written, so outputs may alias them.
  uint16_t un[kMaxDivLimbs + 1];
  std::memcpy(un, a.limbs, na * sizeof(uint16_t));
  const int cmp = compareMagnitude(a, b);
  uint16_t vn[kMaxDivLimbs];
  const int shift = 15 - topBit16(b.limbs[nb - 1]);
  for (uint32_t i = nb; i-- > 0;)
    vn[i] = uint16_t((uint32_t(b.limbs[i]) << shift) | (i > 0 && shift ? b.limbs[i - 1] >> (16 - shift) : 0));
  quotient.clear();
  if (cmp < 0) {
    quotient.setBitLength(false);
    return storeMagnitude(remainder, un, na, negative);
  }
  if (nb == 1) {
    uint32_t d = vn[0] >> shift, rem = 0;
    for (uint32_t i = na; i-- > 0;) {
      uint32_t cur = (rem << 16) | un[i];
      if (i < quotient.limbCount) quotient.limbs[i] = uint16_t(cur / d);
      rem = cur % d;
    }
    quotient.setBitLength(negative);
    uint16_t r = uint16_t(rem);
    return storeMagnitude(remainder, &r, 1, negative);
  }
  // Normalised so the divisor's top limb has its top bit set; the quotient estimates then err by at most 2.
  un[na] = uint16_t(shift ? un[na - 1] >> (16 - shift) : 0);
  for (uint32_t i = na; i-- > 0;)
    un[i] = uint16_t((uint32_t(un[i]) << shift) | (i > 0 && shift ? un[i - 1] >> (16 - shift) : 0));
  longDivide(un, na, vn, nb, quotient);
  quotient.setBitLength(negative);
  for (uint32_t i = 0; i < nb; ++i)
    un[i] = uint16_t((un[i] >> shift) | (shift ? uint32_t(un[i + 1]) << (16 - shift) : 0));
  return storeMagnitude(remainder, un, nb, negative);
}

namespace {
// Montgomery arithmetic on 64-bit words for odd moduli. R = 2^(64 N) with N a multiple of four words, so
// the fixed-size loops exist for eight sizes only; a modulus shorter than N words works the same (m < R).
using Wide = unsigned __int128;
constexpr uint32_t kMaxWords = KtBigInteger::kMaxModPowBits / 64;

// Three-word running sum of one column of the product-scanning loops below.
struct ColumnSum {
  Wide v = 0;
  uint64_t over = 0;

  void add(uint64_t x, uint64_t y) {
    Wide p = Wide(x) * y;
    v += p;
    over += v < p;
  }
  void addTwice(const ColumnSum& c) {
    Wide d = c.v << 1;
    v += d;
    over += uint64_t(v < d) + (c.over << 1) + uint64_t(c.v >> 127);
  }
  // Hands out the low word and moves the sum down one word.
  uint64_t next() {
    uint64_t low = uint64_t(v);
    v = (v >> 64) | (Wide(over) << 64);
    over = 0;
    return low;
  }
};

template <uint32_t N>
struct MontgomeryField {
  uint64_t m[N];
  uint64_t inv;  // -m^-1 mod 2^64

  // out = t - m when t (N + 1 words, below 2m) is at least m, else t.
  void reduceOnce(const uint64_t* t, uint64_t* out) const {
    uint64_t d[N], borrow = 0;
    for (uint32_t j = 0; j < N; ++j) {
      Wide s = Wide(t[j]) - m[j] - borrow;
      d[j] = uint64_t(s);
      borrow = uint64_t(s >> 64) & 1;
    }
    const uint64_t* src = (t[N] != 0 || borrow == 0) ? d : t;
    if (src != out) std::memcpy(out, src, N * sizeof(uint64_t));
  }

  // Product scanning with the reduction folded into the same columns: column(i, sum) adds column i of the
  // product, each low column then picks the multiple of m that clears it. The column sum stays in
  // registers, which the word-by-word form does not manage with 128-bit arithmetic.
  template <class Column>
  void reduceColumns(Column column, uint64_t* out) const {
    uint64_t q[N], t[N + 1];
    ColumnSum sum;
    for (uint32_t i = 0; i < N; ++i) {
      column(i, sum);
      for (uint32_t j = 0; j < i; ++j) sum.add(q[j], m[i - j]);
      q[i] = uint64_t(sum.v) * inv;
      sum.add(q[i], m[0]);
      (void)sum.next();
    }
    for (uint32_t i = N; i < 2 * N - 1; ++i) {
      column(i, sum);
      for (uint32_t j = i - N + 1; j < N; ++j) sum.add(q[j], m[i - j]);
      t[i - N] = sum.next();
    }
    t[N - 1] = sum.next();
    t[N] = uint64_t(sum.v);
    reduceOnce(t, out);
  }

  // out = a b / R mod m for a, b < m; out may alias a or b.
  void mul(const uint64_t* a, const uint64_t* b, uint64_t* out) const {
    reduceColumns(
        [a, b](uint32_t i, ColumnSum& sum) {
          for (uint32_t j = i < N ? 0 : i - N + 1; j <= i && j < N; ++j) sum.add(a[j], b[i - j]);
        },
        out);
  }

  // out = a^2 / R mod m: each cross product is formed once and counted twice.
  void square(const uint64_t* a, uint64_t* out) const {
    reduceColumns(
        [a](uint32_t i, ColumnSum& sum) {
          ColumnSum cross;
          for (uint32_t j = i < N ? 0 : i - N + 1; 2 * j < i; ++j) cross.add(a[j], a[i - j]);
          sum.addTwice(cross);
          if (i % 2 == 0) sum.add(a[i / 2], a[i / 2]);
        },
        out);
  }

  // R^2 mod m from R mod m, without a wide division: 2N doublings make 2^(2N) R, and five squarings
  // raise 2^(2N) to 2^(64N) = R.
  void rSquared(const uint64_t* oneR, uint64_t* out) const {
    uint64_t x[N + 1];
    std::memcpy(x, oneR, N * sizeof(uint64_t));
    for (uint32_t k = 0; k < 2 * N; ++k) {
      x[N] = x[N - 1] >> 63;
      for (uint32_t j = N - 1; j > 0; --j) x[j] = (x[j] << 1) | (x[j - 1] >> 63);
      x[0] <<= 1;
      reduceOnce(x, x);
    }
    for (int k = 0; k < 5; ++k) square(x, x);
    std::memcpy(out, x, N * sizeof(uint64_t));
  }
};

uint64_t wordAt(const KtBigInteger& n, uint32_t w) {
  uint64_t v = 0;
  for (uint32_t k = 4; k-- > 0;) v = (v << 16) | limbAt(n, 4 * w + k);
  return v;
}

int exponentBit(const KtBigInteger& e, uint32_t i) { return (e.limbs[i / 16] >> (i % 16)) & 1; }

// Left-to-right sliding window over the odd powers b, b^3, ..., b^(2^k - 1), all in Montgomery form.
template <uint32_t N>
void montgomeryWindowPow(const MontgomeryField<N>& f, const uint64_t* base, const uint64_t* oneR,
                         const KtBigInteger& e, uint64_t* out) {
  const uint32_t bits = uint32_t(e.signedBitLength);
  const uint32_t k = bits > 239 ? 5 : bits > 79 ? 4 : bits > 23 ? 3 : bits > 6 ? 2 : 1;
  uint64_t table[1u << 4][N], acc[N];
  f.rSquared(oneR, acc);
  f.mul(base, acc, table[0]);
  if (k > 1) f.square(table[0], acc);
  for (uint32_t i = 1; i < (1u << (k - 1)); ++i) f.mul(table[i - 1], acc, table[i]);
  std::memcpy(acc, oneR, N * sizeof(uint64_t));
  bool started = false;  // squaring the leading one would be wasted work
  for (int32_t i = int32_t(bits) - 1; i >= 0;) {
    if (!exponentBit(e, uint32_t(i))) {
      f.square(acc, acc);
      --i;
      continue;
    }
    int32_t j = i + 1 - int32_t(k) < 0 ? 0 : i + 1 - int32_t(k);
    while (!exponentBit(e, uint32_t(j))) ++j;  // the window ends on a set bit, so its value is odd
    uint32_t value = 0;
    for (int32_t b = i; b >= j; --b) {
      if (started) f.square(acc, acc);
      value = (value << 1) | uint32_t(exponentBit(e, uint32_t(b)));
    }
    if (started) f.mul(acc, table[value >> 1], acc);
    else std::memcpy(acc, table[value >> 1], N * sizeof(uint64_t));
    started = true;
    i = j - 1;
  }
  uint64_t one[N] = {1};
  f.mul(acc, one, out);
}

template <uint32_t N>
void montgomeryPowFixed(const uint64_t* mod, const uint64_t* base, const uint64_t* oneR, const KtBigInteger& e,
                        uint64_t* out) {
  MontgomeryField<N> f;
  std::memcpy(f.m, mod, N * sizeof(uint64_t));
  uint64_t x = 1;  // Newton's iteration doubles the correct low bits of m^-1 each step
  for (int i = 0; i < 6; ++i) x *= 2 - mod[0] * x;
  f.inv = 0 - x;
  montgomeryWindowPow(f, base, oneR, e, out);
}

// result = b^e mod m for an odd m of at most kMaxModPowBits, b already reduced, e > 0, over words (a
// multiple of four) 64-bit words; wide and scratch hold 2 kMaxModPowBits + 16 bits.
[[nodiscard]] KtErrorCode montgomeryPow(const KtBigInteger& b, const KtBigInteger& e, const KtBigInteger& modulus, uint32_t words,
                          KtBigInteger& result, KtBigInteger& wide, KtBigInteger& scratch) {
  // R mod m by one short division: 2^(64 words) is only a word or so wider than m.
  std::memset(wide.limbs, 0, wide.limbCount * sizeof(uint16_t));
  wide.limbs[4 * words] = 1;
  (void)wide.updateBitLength();  // refused only without limbs, and this number has them
  uint16_t rBuf[kMaxWords * 4];
  KtBigInteger oneRem(rBuf, kMaxWords * 64);
  KtErrorCode err = KtBigInteger::divide(wide, modulus, scratch, oneRem);
  if (err != KtErr::kOk) return err;
  uint64_t mod[kMaxWords], base[kMaxWords], oneR[kMaxWords], out[kMaxWords];
  for (uint32_t w = 0; w < words; ++w) {
    mod[w] = wordAt(modulus, w);
    base[w] = wordAt(b, w);
    oneR[w] = wordAt(oneRem, w);
  }
  switch (words) {
    case 4: montgomeryPowFixed<4>(mod, base, oneR, e, out); break;
    case 8: montgomeryPowFixed<8>(mod, base, oneR, e, out); break;
    case 12: montgomeryPowFixed<12>(mod, base, oneR, e, out); break;
    case 16: montgomeryPowFixed<16>(mod, base, oneR, e, out); break;
    case 20: montgomeryPowFixed<20>(mod, base, oneR, e, out); break;
    case 24: montgomeryPowFixed<24>(mod, base, oneR, e, out); break;
    case 28: montgomeryPowFixed<28>(mod, base, oneR, e, out); break;
    default: montgomeryPowFixed<32>(mod, base, oneR, e, out); break;
  }
  std::memset(result.limbs, 0, result.limbCount * sizeof(uint16_t));
  for (uint32_t i = 0; i < 4 * words && i < result.limbCount; ++i)
    result.limbs[i] = uint16_t(out[i / 4] >> (16 * (i % 4)));
  (void)result.updateBitLength();  // refused only without limbs, and this number has them
  return KtErr::kOk;
}

// The general loop, kept for even moduli: bottom-up square-and-multiply, each step reduced by division.
[[nodiscard]] KtErrorCode squareAndMultiply(KtBigInteger& result, KtBigInteger& b, KtBigInteger& e, const KtBigInteger& modulus,
                              KtBigInteger& t, KtBigInteger& q) {
  KtErrorCode err = KtErr::kOk;
  while (err == KtErr::kOk && !e.isZero()) {
    if (!e.isEven()) {
      err = KtBigInteger::multiply(result, b, t);
      if (err == KtErr::kOk) err = KtBigInteger::divide(t, modulus, q, result);
    }
    if (err == KtErr::kOk) err = KtBigInteger::multiply(b, b, t);
    if (err == KtErr::kOk) err = KtBigInteger::divide(t, modulus, q, b);
    KtBigInteger::shiftRight(e, 1, e);
  }
  return err;
}
} // namespace

KtErrorCode KtBigInteger::modPow(const KtBigInteger& base, const KtBigInteger& exponent, const KtBigInteger& modulus,
                                 KtBigInteger& out) {
  constexpr uint32_t kWide = 2 * kMaxModPowBits + 16;
  if (out.limbs == nullptr || exponent.limbs == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (modulus.isZero() || modulus.signedBitLength < 0 || exponent.signedBitLength < 0)
    return KtError::setLast(KtErr::kInvalid);
  if (uint32_t(modulus.signedBitLength) > kMaxModPowBits || exponent.usedLimbs() * 16 > kWide)
    return KtError::setLast(KtErr::kOverflow);
  uint16_t rBuf[kWide / 16], bBuf[kWide / 16], tBuf[kWide / 16], qBuf[kWide / 16], eBuf[kWide / 16];
  KtBigInteger result(rBuf, kWide), b(bBuf, kWide), t(tBuf, kWide), q(qBuf, kWide), e(eBuf, kWide);
  std::memcpy(eBuf, exponent.limbs, exponent.usedLimbs() * sizeof(uint16_t));
  (void)e.updateBitLength();  // refused only without limbs, and this number has them
  (void)result.setInt(1);  // refused only without limbs, and this number has them
  KtErrorCode err = divide(result, modulus, q, t);  // 1 mod m: 0 when m is 1
  if (err == KtErr::kOk) result.assign(t);
  if (err == KtErr::kOk) err = divide(base, modulus, q, b);
  // A negative base leaves a negative remainder: move it into 0..m-1.
  if (err == KtErr::kOk && b.signedBitLength < 0 && !b.isZero()) {
    uint32_t borrow = 0;
    for (uint32_t i = 0; i < b.limbCount; ++i) {
      int32_t d = int32_t(limbAt(modulus, i)) - int32_t(b.limbs[i]) - int32_t(borrow);
      borrow = d < 0 ? 1 : 0;
      b.limbs[i] = uint16_t(d + int32_t(borrow << 16));
    }
    b.setBitLength(false);
  }
  // Odd moduli (every public key) take the Montgomery path; its words cover at most kMaxModPowBits.
  const uint32_t modLimbs = modulus.usedLimbs();
  const bool montgomery = !modulus.isEven() && modLimbs * 16 <= kMaxModPowBits && !e.isZero();
  if (err == KtErr::kOk && montgomery) err = montgomeryPow(b, e, modulus, (modLimbs + 15) / 16 * 4, result, t, q);
  else if (err == KtErr::kOk) err = squareAndMultiply(result, b, e, modulus, t, q);
  if (err != KtErr::kOk) return err;
  return storeMagnitude(out, rBuf, result.limbCount, false);
}

KtBigInteger KtBigIntegerFromInt(uint16_t* buffer, uint32_t bitCapacity, int32_t value) {
  KtBigInteger n(buffer, bitCapacity);
  if (buffer != nullptr) (void)n.setInt(value);  // refused only without limbs, and this number has them
  return n;
}

KtBigInteger KtBigIntegerFromBytes(uint16_t* buffer, uint32_t bitCapacity, int sign, const uint8_t* bytes,
                                   uint32_t length) {
  KtBigInteger n(buffer, bitCapacity);
  if (buffer == nullptr) return n;
  uint32_t count = length < n.limbCount * 2 ? length : n.limbCount * 2;
  for (uint32_t i = 0; i < count; ++i) n.limbs[i / 2] |= uint16_t(bytes[i] << (8 * (i % 2)));
  uint32_t used = n.limbCount;
  while (used > 0 && n.limbs[used - 1] == 0) --used;
  int32_t len = used == 0 ? 1 : int32_t((used - 1) * 16 + topBit16(n.limbs[used - 1]) + 1);
  n.signedBitLength = sign == 1 ? len : -len;
  return n;
}

KtBigInteger KtBigIntegerCopy(uint16_t* buffer, uint32_t bitCapacity, const KtBigInteger& source) {
  KtBigInteger n(buffer, bitCapacity);
  n.assign(source);
  return n;
}
