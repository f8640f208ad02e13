// The engine's pseudo-random generator: MT19937 with its own seeding rule and range helpers.
// One object per system that needs reproducible draws; no locks.
#pragma once

#include <cstdint>

class KtRandom {
public:
  static constexpr uint32_t kStateWords = 624;
  static constexpr uint32_t kNeverSeeded = 625;  // seeded with 4357 on the first draw
  static constexpr uint32_t kDefaultSeed = 0x12345678u;

  // Not seeded: the first draw seeds with 4357.
  KtRandom() = default;
  explicit KtRandom(uint32_t seed) { this->seed(seed); }

  // The seed is forced odd (2 and 3 give one sequence); the state is filled by x *= 69069.
  void seed(uint32_t seed);
  void reseed(uint32_t seed) { this->seed(seed); }
  // Every bit of the value mixed into every state word (MT19937's own initialisation): each of
  // the 2^32 values gives its own sequence, where seed() folds each even value onto the odd one.
  void seedWhole(uint32_t value);
  uint32_t nextUInt32();
  // min when min == max, else min + draw mod (max - min): [min, max), unsigned arithmetic.
  int32_t rangeInt(int32_t min, int32_t max);
  uint32_t rangeUInt(uint32_t min, uint32_t max);
  // min + (max - min) * u with u = float(draw) * 2^-32; u rounds to 1 for the top draws.
  float rangeFloat(float min, float max);

private:
  void regenerate();

  uint32_t m_state[kStateWords] = {};
  uint32_t m_index = kNeverSeeded;
};
