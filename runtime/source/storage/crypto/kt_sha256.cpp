// SHA-256 compression: fully unrolled rounds over a 16-word schedule ring, or over a schedule
// computed ahead with vector instructions for two blocks at once where the processor has them.
#include "storage/crypto/kt_sha256.h"

#include "base/text/kt_block_feeder.h"
#include "kt_big_endian.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

using KtBigEndian::load32;
using KtBigEndian::store32;

} // namespace

// Rounds rename the working variables instead of shifting them; the schedule is computed in
// place. Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)), and this round's b ^ c is the previous
// round's a ^ b (carried in bc), so each round computes one xor for it.
// kw is the round constant plus the schedule word.
#define KT_SHA_ROUND_KW(a, b, c, d, e, f, g, h, kw)                                           \
  do {                                                                                        \
    uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + (kw);  \
    const uint32_t ab = a ^ b;                                                                \
    uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + (b ^ (ab & bc));                  \
    bc = ab;                                                                                  \
    d += t1;                                                                                  \
    h = t1 + t2;                                                                              \
  } while (0)

#define KT_SHA_SCHED(i)                                                                       \
  (w[(i) & 15] += (rotr(w[((i) + 14) & 15], 17) ^ rotr(w[((i) + 14) & 15], 19) ^             \
                   (w[((i) + 14) & 15] >> 10)) +                                              \
                  w[((i) + 9) & 15] +                                                         \
                  (rotr(w[((i) + 1) & 15], 7) ^ rotr(w[((i) + 1) & 15], 18) ^ (w[((i) + 1) & 15] >> 3)))

// KW(i): round i's constant plus its schedule word.
#define KT_SHA_EIGHT(i, KW)                      \
  KT_SHA_ROUND_KW(a, b, c, d, e, f, g, h, KW(i + 0)); \
  KT_SHA_ROUND_KW(h, a, b, c, d, e, f, g, KW(i + 1)); \
  KT_SHA_ROUND_KW(g, h, a, b, c, d, e, f, KW(i + 2)); \
  KT_SHA_ROUND_KW(f, g, h, a, b, c, d, e, KW(i + 3)); \
  KT_SHA_ROUND_KW(e, f, g, h, a, b, c, d, KW(i + 4)); \
  KT_SHA_ROUND_KW(d, e, f, g, h, a, b, c, KW(i + 5)); \
  KT_SHA_ROUND_KW(c, d, e, f, g, h, a, b, KW(i + 6)); \
  KT_SHA_ROUND_KW(b, c, d, e, f, g, h, a, KW(i + 7))

#define KT_SHA_LOAD(i) (kRoundConstants[i] + (w[i] = load32(block + 4 * (i))))
#define KT_SHA_NEXT(i) (kRoundConstants[i] + KT_SHA_SCHED(i))
#define KT_SHA_KW(i) kw[i]

namespace {
// The same portable code, compiled a second time for processors with BMI2, whose rotate leaves
// its source intact: chosen once at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "bmi2")))
#endif
void compressPortable(uint32_t* state, const uint8_t* block, size_t blockCount) {
  uint32_t w[16];
  for (; blockCount > 0; --blockCount, block += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t bc = b ^ c;
    KT_SHA_EIGHT(0, KT_SHA_LOAD);
    KT_SHA_EIGHT(8, KT_SHA_LOAD);
    for (int i = 16; i < 64; i += 16) {
      KT_SHA_EIGHT(i, KT_SHA_NEXT);
      KT_SHA_EIGHT(i + 8, KT_SHA_NEXT);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KT_SHA_VECTOR_SCHEDULE 1

// The message schedule of two blocks at once, one per 128-bit lane, four words a step, with the
// round constants added. The first block's rounds run while its schedule is being computed
// (the two are independent work the processor overlaps); the second's then read the stored
// words. The rounds are the same as above.
#define KT_SHA_VROR(x, n) _mm256_or_si256(_mm256_srli_epi32(x, n), _mm256_slli_epi32(x, 32 - (n)))

// Stores words + constants t .. t+3 of both blocks.
__attribute__((target("avx2"), always_inline)) inline void storeKw(__m256i words, int t, uint32_t* kwFirst,
                                                                   uint32_t* kwSecond) {
  const __m256i k = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + t)));
  const __m256i kw = _mm256_add_epi32(words, k);
  _mm_store_si128(reinterpret_cast<__m128i*>(kwFirst + t), _mm256_castsi256_si128(kw));
  _mm_store_si128(reinterpret_cast<__m128i*>(kwSecond + t), _mm256_extracti128_si256(kw, 1));
}

// x[0..3] hold W[t-16 .. t-1]; computes W[t .. t+3] and moves the window on.
__attribute__((target("avx2"), always_inline)) inline void scheduleStep(__m256i* x, int t, uint32_t* kwFirst,
                                                                        uint32_t* kwSecond) {
  const __m256i low2 = _mm256_setr_epi32(-1, -1, 0, 0, -1, -1, 0, 0);
  const __m256i w15 = _mm256_alignr_epi8(x[1], x[0], 4);  // W[t-15 .. t-12]
  const __m256i w7 = _mm256_alignr_epi8(x[3], x[2], 4);   // W[t-7 .. t-4]
  const __m256i s0 =
      _mm256_xor_si256(_mm256_xor_si256(KT_SHA_VROR(w15, 7), KT_SHA_VROR(w15, 18)), _mm256_srli_epi32(w15, 3));
  __m256i n = _mm256_add_epi32(_mm256_add_epi32(x[0], s0), w7);
  // sigma1 of W[t-2] and W[t-1] completes the first two words, whose own sigma1 the last two.
  __m256i v = _mm256_shuffle_epi32(x[3], 0xFE);
  __m256i s1 = _mm256_xor_si256(_mm256_xor_si256(KT_SHA_VROR(v, 17), KT_SHA_VROR(v, 19)), _mm256_srli_epi32(v, 10));
  n = _mm256_add_epi32(n, _mm256_and_si256(s1, low2));
  v = _mm256_shuffle_epi32(n, 0x40);
  s1 = _mm256_xor_si256(_mm256_xor_si256(KT_SHA_VROR(v, 17), KT_SHA_VROR(v, 19)), _mm256_srli_epi32(v, 10));
  x[0] = x[1];
  x[1] = x[2];
  x[2] = x[3];
  x[3] = _mm256_add_epi32(n, _mm256_andnot_si256(low2, s1));
  storeKw(x[3], t, kwFirst, kwSecond);
}
#undef KT_SHA_VROR

#define KT_SHA_ADD_STATE() \
  state[0] += a;           \
  state[1] += b;           \
  state[2] += c;           \
  state[3] += d;           \
  state[4] += e;           \
  state[5] += f;           \
  state[6] += g;           \
  state[7] += h

__attribute__((target("avx2,bmi2"))) void compressPair(uint32_t* state, const uint8_t* first, const uint8_t* second) {
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                        11, 10, 9, 8, 15, 14, 13, 12);
  alignas(16) uint32_t kwFirst[64];
  alignas(16) uint32_t kwSecond[64];
  __m256i x[4];
  for (int j = 0; j < 4; ++j) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * j));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * j));
    x[j] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), swap);
    storeKw(x[j], 4 * j, kwFirst, kwSecond);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  uint32_t bc = b ^ c;
  const uint32_t* kw = kwFirst;
  for (int i = 0; i < 64; i += 8) {
    if (i < 48) {
      scheduleStep(x, i + 16, kwFirst, kwSecond);
      scheduleStep(x, i + 20, kwFirst, kwSecond);
    }
    KT_SHA_EIGHT(i, KT_SHA_KW);
  }
  KT_SHA_ADD_STATE();
  a = state[0], b = state[1], c = state[2], d = state[3];
  e = state[4], f = state[5], g = state[6], h = state[7];
  bc = b ^ c;
  kw = kwSecond;
  for (int i = 0; i < 64; i += 8) {
    KT_SHA_EIGHT(i, KT_SHA_KW);
  }
  KT_SHA_ADD_STATE();
}
#undef KT_SHA_ADD_STATE
#endif

void compressBlocks(uint32_t* state, const uint8_t* block, size_t blockCount) {
#ifdef KT_SHA_VECTOR_SCHEDULE
  static const bool vector = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  if (vector) {
    for (; blockCount >= 2; blockCount -= 2, block += 128) compressPair(state, block, block + 64);
  }
#endif
  if (blockCount > 0) compressPortable(state, block, blockCount);
}
} // namespace

void KtSha256::compress(const uint8_t* block, size_t blockCount) { compressBlocks(m_state, block, blockCount); }

#undef KT_SHA_LOAD
#undef KT_SHA_KW
#undef KT_SHA_NEXT
#undef KT_SHA_EIGHT
#undef KT_SHA_SCHED
#undef KT_SHA_ROUND_KW

KtErrorCode KtSha256::update(const void* data, size_t length) {
  if (!m_started) {
    memcpy(m_state, kInitialState, sizeof(m_state));
    m_length = 0;
    m_buffered = 0;
    m_started = true;
  }
  m_length += length;
  m_buffered = uint32_t(KtBlockFeeder::feed(m_buffer, m_buffered, static_cast<const uint8_t*>(data), length,
                                            [this](const uint8_t* blocks, size_t count) { compress(blocks, count); }));
  return KtErr::kOk;
}

KtErrorCode KtSha256::final(uint8_t out[kDigestSize]) {
  if (!m_started) return KtErr::kOk;
  uint64_t bits = m_length * 8;
  m_buffer[m_buffered++] = 0x80;
  if (m_buffered > 56) {
    memset(m_buffer + m_buffered, 0, 64 - m_buffered);
    compress(m_buffer, 1);
    m_buffered = 0;
  }
  memset(m_buffer + m_buffered, 0, 56 - m_buffered);
  store32(m_buffer + 56, uint32_t(bits >> 32));
  store32(m_buffer + 60, uint32_t(bits));
  compress(m_buffer, 1);
  for (int i = 0; i < 8; ++i) store32(out + 4 * i, m_state[i]);
  m_started = false;
  return KtErr::kOk;
}

void KtSha256::digest(const void* data, size_t length, uint8_t out[kDigestSize]) {
  KtSha256 sha;
  (void)sha.update(data, length);  // update and final only hash: they cannot fail
  (void)sha.final(out);  // update and final only hash: they cannot fail
}
