// The game's ids, random numbers and texts: 64-bit name ids, MD5 digests, the two game-wide
// random generators, race-time texts and the kart's wheel bone names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Utils {

// The 64-bit name id: the first eight bytes of the text's MD5, big-endian; 0 for null.
uint64_t md5NameHash(const char* text);
// MD5 of prefix's characters (when not null) followed by length bytes of data, into out.
void md5Digest(const void* data, size_t length, uint8_t out[16], const char* prefix);

// Game-wide random numbers, one generator for floats and one for integers (game-update thread
// only). A uniform float in [min, max), never max; an integer min + draw mod (max - min), min
// when they are equal.
float randomFloat(float min, float max);
int32_t randomInt(int32_t min, int32_t max);
// The float that one 32-bit draw gives: min + (max - min) x draw x 2^-32, below max even for the
// top draws, which single precision would round up to it.
float randomFloatOf(uint32_t draw, float min, float max);
// Restarts both generators, so a replay repeats; until then they run from a fixed seed.
void seedRandom(uint32_t seed);

// Race time t as seconds and hundredths ("83.45", "-03.20", "+05.50"), truncated, into buffer of
// size bytes (cut short, never overrun). Separator null means "."; showPlus 1 signs a positive
// time; minimumOne 1 shows a positive time under a hundredth as "0.01"; a positive limit caps
// |t|. Zero and not-a-number give "00.00".
void formatRaceTime(float t, char* buffer, size_t size, int showPlus, int minimumOne, const char* separator,
                    float limit);
// The same as minutes, seconds and hundredths ("01:23.45"); separators null mean ":" and ".".
void formatRaceTimeMinutes(float t, char* buffer, size_t size, int showPlus, int minimumOne,
                           const char* minuteSeparator, const char* secondSeparator, float limit);

// Wheel 0-3 ("fl", "fr", "br", "bl") of part 0-3 ("bone_wheel_", "bone_hub_", "bone_susp_",
// "tyre_"), e.g. "bone_wheel_br"; one shared buffer, overwritten by the next call.
const char* getWheelBoneName(uint32_t wheel, uint32_t part);

} // namespace Utils
