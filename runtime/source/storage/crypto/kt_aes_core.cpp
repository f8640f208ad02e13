// AES with the classic four-table formulation: one 32-bit table look-up per byte per round.
// The tables are derived at compile time from the field arithmetic of GF(2^8).
#include "storage/crypto/kt_aes_core.h"

#include "kt_big_endian.h"

#include <array>

namespace {

constexpr uint8_t xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

constexpr uint8_t gmul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

// Multiplicative inverses through powers of the generator 3 keep the compile-time work small.
constexpr std::array<uint8_t, 256> makeSbox() {
  std::array<uint8_t, 256> exp{};
  std::array<uint8_t, 256> log{};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = p;
    log[p] = uint8_t(i);
    p = uint8_t(p ^ xtime(p));
  }
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = x == 0 ? 0 : exp[(255 - log[x]) % 255];
    uint8_t v = inv;
    uint8_t r = inv;
    for (int i = 0; i < 4; ++i) {
      r = uint8_t((r << 1) | (r >> 7));
      v ^= r;
    }
    s[x] = uint8_t(v ^ 0x63);
  }
  return s;
}

constexpr std::array<uint8_t, 256> kSbox = makeSbox();

constexpr std::array<uint8_t, 256> makeInvSbox() {
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) s[kSbox[x]] = uint8_t(x);
  return s;
}

constexpr std::array<uint8_t, 256> kInvSbox = makeInvSbox();

constexpr uint32_t rotr8(uint32_t x) { return (x >> 8) | (x << 24); }

// Te0[x] = column (2s, s, s, 3s) of MixColumns applied to S-box output; Te1..3 are rotations.
constexpr std::array<std::array<uint32_t, 256>, 4> makeEncTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t s = kSbox[x];
    uint32_t w = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | gmul(s, 3);
    for (int k = 0; k < 4; ++k) {
      t[k][x] = w;
      w = rotr8(w);
    }
  }
  return t;
}

constexpr std::array<std::array<uint32_t, 256>, 4> makeDecTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t s = kInvSbox[x];
    uint32_t w = (uint32_t(gmul(s, 14)) << 24) | (uint32_t(gmul(s, 9)) << 16) | (uint32_t(gmul(s, 13)) << 8) |
                 gmul(s, 11);
    for (int k = 0; k < 4; ++k) {
      t[k][x] = w;
      w = rotr8(w);
    }
  }
  return t;
}

alignas(64) constexpr std::array<std::array<uint32_t, 256>, 4> kTe = makeEncTables();
alignas(64) constexpr std::array<std::array<uint32_t, 256>, 4> kTd = makeDecTables();

constexpr uint32_t kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000};

using KtBigEndian::load32;
using KtBigEndian::store32;

inline uint32_t subWord(uint32_t w) {
  return (uint32_t(kSbox[w >> 24]) << 24) | (uint32_t(kSbox[(w >> 16) & 0xff]) << 16) |
         (uint32_t(kSbox[(w >> 8) & 0xff]) << 8) | kSbox[w & 0xff];
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

namespace KtAesCore {

[[nodiscard]] KtErrorCode parseKeyText(const char* text, uint32_t keyBits, uint8_t* out) {
  if (roundsFor(keyBits) == 0 || text == nullptr) return KtError::setLast(KtErr::kWrongType);
  for (uint32_t i = 0; i < keyBits / 8; ++i) {
    int hi = hexValue(text[2 * i]);
    int lo = hi < 0 ? -1 : hexValue(text[2 * i + 1]);
    if (lo < 0) return KtError::setLast(KtErr::kWrongType);
    out[i] = uint8_t((hi << 4) | lo);
  }
  return KtErr::kOk;
}

int roundsFor(uint32_t keyBits) {
  switch (keyBits) {
  case 128: return 10;
  case 192: return 12;
  case 256: return 14;
  default: return 0;
  }
}

int expandEncryptKey(uint32_t rk[kMaxRoundKeyWords], const uint8_t* key, uint32_t keyBits) {
  const int rounds = roundsFor(keyBits);
  const int nk = int(keyBits / 32);
  const int total = 4 * (rounds + 1);
  for (int i = 0; i < nk; ++i) rk[i] = load32(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t t = rk[i - 1];
    if (i % nk == 0) {
      t = subWord((t << 8) | (t >> 24)) ^ kRcon[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      t = subWord(t);
    }
    rk[i] = rk[i - nk] ^ t;
  }
  return rounds;
}

int expandDecryptKey(uint32_t rk[kMaxRoundKeyWords], const uint8_t* key, uint32_t keyBits) {
  uint32_t enc[kMaxRoundKeyWords];
  const int rounds = expandEncryptKey(enc, key, keyBits);
  for (int r = 0; r <= rounds; ++r) {
    for (int j = 0; j < 4; ++j) {
      uint32_t w = enc[4 * (rounds - r) + j];
      if (r > 0 && r < rounds) {
        // InvMixColumns(w) = Td(S(x)) since Td folds the inverse S-box in; undo it with the S-box.
        w = kTd[0][kSbox[w >> 24]] ^ kTd[1][kSbox[(w >> 16) & 0xff]] ^ kTd[2][kSbox[(w >> 8) & 0xff]] ^
            kTd[3][kSbox[w & 0xff]];
      }
      rk[4 * r + j] = w;
    }
  }
  return rounds;
}

namespace {

// One block loop for both directions: the inverse cipher walks the columns the other way
// (InvShiftRows) with the inverse tables. Every loop below is unrolled, so indices are constants
// and the state stays in registers. Lanes blocks go through each round side by side: a round's
// look-ups wait on the last round's, and the other blocks' fill those waits.
template <bool Inverse, int Lanes>
void cryptLanes(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  const auto& T = Inverse ? kTd : kTe;
  const auto& S = Inverse ? kInvSbox : kSbox;
  constexpr int kStep = Inverse ? 3 : 1;  // the column a row's byte comes from, one row further down
  uint32_t s[Lanes][4];
#pragma GCC unroll 8
  for (int i = 0; i < 4 * Lanes; ++i) s[i / 4][i % 4] = load32(in + 4 * i) ^ rk[i % 4];
  auto column = [&s](const auto& table, int b, int c) {
    return table(0, s[b][c] >> 24) ^ table(1, (s[b][(c + kStep) & 3] >> 16) & 0xff) ^
           table(2, (s[b][(c + 2 * kStep) & 3] >> 8) & 0xff) ^ table(3, s[b][(c + 3 * kStep) & 3] & 0xff);
  };
  auto round = [](int row, uint32_t x) { return T[row][x]; };
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    uint32_t t[Lanes][4];
#pragma GCC unroll 8
    for (int i = 0; i < 4 * Lanes; ++i) t[i / 4][i % 4] = column(round, i / 4, i % 4) ^ rk[i % 4];
#pragma GCC unroll 8
    for (int i = 0; i < 4 * Lanes; ++i) s[i / 4][i % 4] = t[i / 4][i % 4];
  }
  rk += 4;
  auto last = [](int row, uint32_t x) { return uint32_t(S[x]) << (24 - 8 * row); };
#pragma GCC unroll 8
  for (int i = 0; i < 4 * Lanes; ++i) store32(out + 4 * i, column(last, i / 4, i % 4) ^ rk[i % 4]);
}

template <bool Inverse>
void cryptBlocks(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out, size_t blockCount) {
  for (; blockCount >= 2; blockCount -= 2, in += 32, out += 32) cryptLanes<Inverse, 2>(rk, rounds, in, out);
  if (blockCount != 0) cryptLanes<Inverse, 1>(rk, rounds, in, out);
}

} // namespace

void encryptBlocks(const uint32_t* rk0, int rounds, const uint8_t* in, uint8_t* out, size_t blockCount) {
  cryptBlocks<false>(rk0, rounds, in, out, blockCount);
}

void decryptBlocks(const uint32_t* rk0, int rounds, const uint8_t* in, uint8_t* out, size_t blockCount) {
  cryptBlocks<true>(rk0, rounds, in, out, blockCount);
}

} // namespace KtAesCore
