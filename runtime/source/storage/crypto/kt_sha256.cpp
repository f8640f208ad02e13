// SHA-256 compression with the message schedule kept in a 16-word ring, fully unrolled rounds.
#include "storage/crypto/kt_sha256.h"

#include "base/text/kt_block_feeder.h"
#include "kt_big_endian.h"

#include <cstring>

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
#define KT_SHA_ROUND(a, b, c, d, e, f, g, h, i, w)                                              \
  do {                                                                                        \
    uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) +        \
                  kRoundConstants[i] + (w);                                                   \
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

#define KT_SHA_EIGHT(i, W)                      \
  KT_SHA_ROUND(a, b, c, d, e, f, g, h, i + 0, W(i + 0)); \
  KT_SHA_ROUND(h, a, b, c, d, e, f, g, i + 1, W(i + 1)); \
  KT_SHA_ROUND(g, h, a, b, c, d, e, f, i + 2, W(i + 2)); \
  KT_SHA_ROUND(f, g, h, a, b, c, d, e, i + 3, W(i + 3)); \
  KT_SHA_ROUND(e, f, g, h, a, b, c, d, i + 4, W(i + 4)); \
  KT_SHA_ROUND(d, e, f, g, h, a, b, c, i + 5, W(i + 5)); \
  KT_SHA_ROUND(c, d, e, f, g, h, a, b, i + 6, W(i + 6)); \
  KT_SHA_ROUND(b, c, d, e, f, g, h, a, i + 7, W(i + 7))

#define KT_SHA_LOAD(i) (w[i] = load32(block + 4 * (i)))

namespace {
// The same portable code, compiled a second time for processors with BMI2, whose rotate leaves
// its source intact: chosen once at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("default", "bmi2")))
#endif
void compressBlocks(uint32_t* state, const uint8_t* block, size_t blockCount) {
  uint32_t w[16];
  for (; blockCount > 0; --blockCount, block += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t bc = b ^ c;
    KT_SHA_EIGHT(0, KT_SHA_LOAD);
    KT_SHA_EIGHT(8, KT_SHA_LOAD);
    for (int i = 16; i < 64; i += 16) {
      KT_SHA_EIGHT(i, KT_SHA_SCHED);
      KT_SHA_EIGHT(i + 8, KT_SHA_SCHED);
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
} // namespace

void KtSha256::compress(const uint8_t* block, size_t blockCount) { compressBlocks(m_state, block, blockCount); }

#undef KT_SHA_LOAD
#undef KT_SHA_EIGHT
#undef KT_SHA_SCHED
#undef KT_SHA_ROUND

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
