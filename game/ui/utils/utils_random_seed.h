// Seeding the game's random sequence from every bit of a seed.
#pragma once

#include <cstdint>

namespace Utils {
// As seedRandom, from every bit of seed: each of the 2^32 values gives its own sequence (seedRandom
// folds each even value onto the odd one above it). A race asked for by its seed is seeded so.
void seedRandomWhole(uint32_t seed);
} // namespace Utils
