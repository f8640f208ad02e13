// The car simulation's linear congruential generator. Every car owns its generators, so
// cars stepped in parallel jobs draw the same numbers whatever the worker count.
#pragma once

#include <cstdint>

class KtCarRandom {
public:
  static constexpr int32_t kDamageSeed = 200679;

  explicit KtCarRandom(int32_t seed = kDamageSeed) : m_seed(static_cast<uint32_t>(seed)) {}

  // seed = seed x 1103515245 + 1079528463 (32-bit wrap); the signed seed's remainder by 65535.
  int32_t nextRandom() {
    m_seed = m_seed * 1103515245u + 1079528463u;
    return static_cast<int32_t>(m_seed) % 65535;
  }
  // A draw in 0..1 in steps of 1/255.
  float nextUnit() { return static_cast<float>(nextRandom() & 0xff) / 255.0f; }

  void setSeed(int32_t seed) { m_seed = static_cast<uint32_t>(seed); }
  int32_t getSeed() const { return static_cast<int32_t>(m_seed); }

private:
  uint32_t m_seed;
};
