// MT19937 recurrence and tempering over the engine's own seeding.
#include "base/time/kt_random.h"

// Either seeding fills the state words and marks them used up, so the next draw regenerates the
// block; each draw then tempers one word, and the range methods scale that word.
void KtRandom::seed(uint32_t seed) {
  // Forced odd, so seeds 4 and 5 give the same sequence.
  uint32_t x = seed | 1u;
  m_state[0] = x;
  for (uint32_t i = 1; i < kStateWords; ++i) {
    x *= 69069u;
    m_state[i] = x;
  }
  m_index = kStateWords;
}

void KtRandom::seedWhole(uint32_t value) {
  m_state[0] = value;
  for (uint32_t i = 1; i < kStateWords; ++i) m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
  m_index = kStateWords;
}

void KtRandom::regenerate() {
  constexpr uint32_t kMiddle = 397;
  // Works in place: the last words mix in words already renewed in this pass, so the order
  // matters.
  for (uint32_t k = 0; k < kStateWords; ++k) {
    uint32_t y = (m_state[k] & 0x80000000u) | (m_state[(k + 1) % kStateWords] & 0x7FFFFFFFu);
    m_state[k] = m_state[(k + kMiddle) % kStateWords] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  }
  m_index = 0;
}

uint32_t KtRandom::nextUInt32() {
  if (m_index >= kStateWords) {
    if (m_index == kNeverSeeded) seed(4357);
    regenerate();
  }
  uint32_t y = m_state[m_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

int32_t KtRandom::rangeInt(int32_t min, int32_t max) {
  if (min == max) return min;
  // Unsigned, so a wide range cannot overflow. From -5 to 5 the span is 10 and results run from -5
  // to 4.
  uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
  return static_cast<int32_t>(static_cast<uint32_t>(min) + nextUInt32() % span);
}

uint32_t KtRandom::rangeUInt(uint32_t min, uint32_t max) {
  if (min == max) return min;
  return min + nextUInt32() % (max - min);
}

float KtRandom::rangeFloat(float min, float max) {
  float u = static_cast<float>(nextUInt32()) * 0x1p-32f;
  return min + (max - min) * u;
}
