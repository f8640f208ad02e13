// Name ids, MD5 digests, the game-wide random generators, race-time texts and wheel bone names.
#include "ui/utils/utils_text.h"

#include "ui/utils/utils_random_seed.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "base/text/kt_md5.h"
#include "base/time/kt_random.h"

#include <cmath>
#include <cstring>

namespace Utils {

// Provides name ids, digests, random numbers, race-time texts and wheel bone names. Float and
// integer draws come from two separate generators, so drawing one kind does not shift the other,
// and both seeding functions reset the pair together. The time formatters split a non-negative
// time into whole numbers and leave the sign to the format string.
uint64_t md5NameHash(const char* text) { return KtHash::md5Id64(text); }

void md5Digest(const void* data, size_t length, uint8_t out[16], const char* prefix) {
  KtMd5 md5;
  // The prefix is hashed straight before the data with nothing between them, so prefix "ab" with
  // data "c" gives the digest of "abc".
  if (prefix != nullptr) KtMd5::update(md5, prefix, std::strlen(prefix));
  KtMd5::update(md5, data, length);
  KtMd5::finish(md5);
  std::memcpy(out, md5.digest, 16);
}

namespace {
// Made at first use; a function-local static is made once even when threads race to it.
KtRandom& floatRandom() {
  static KtRandom random(KtRandom::kDefaultSeed);
  return random;
}
KtRandom& intRandom() {
  static KtRandom random(KtRandom::kDefaultSeed);
  return random;
}
} // namespace

float randomFloatOf(uint32_t draw, float min, float max) {
  // A double holds all 32 bits of the draw, so u stays below 1: draw 0x80000000 between 2 and 4
  // gives 3.
  const double u = static_cast<double>(draw) * 0x1p-32;
  const float value = min + static_cast<float>((static_cast<double>(max) - min) * u);
  // Rounding to float can still land on max, as draw 0xFFFFFFFF does between 0 and 1. The next
  // float towards min is returned then, which keeps max out unless both ends are equal.
  return value == max && max != min ? std::nextafter(max, min) : value;
}

float randomFloat(float min, float max) { return randomFloatOf(floatRandom().nextUInt32(), min, max); }

int32_t randomInt(int32_t min, int32_t max) { return intRandom().rangeInt(min, max); }

void seedRandom(uint32_t seed) {
  floatRandom().seed(seed);
  intRandom().seed(seed);
}

void seedRandomWhole(uint32_t seed) {
  floatRandom().seedWhole(seed);
  intRandom().seedWhole(seed);
}

namespace {
// Whole units of a non-negative time, kept within int (an infinite time shows the cap).
int wholeOf(float t) { return t < 1.0e9f ? static_cast<int>(t) : 1000000000; }
// A fraction outside [0, 1) is left only past the whole units' cap (an infinite time) or by NaN:
// it shows none, and never reaches the conversion, which is undefined out of int's range.
int hundredthsOf(float fraction) {
  if (!(fraction >= 0.0f && fraction < 1.0f)) return 0;
  const int h = static_cast<int>(fraction * 100.0f);
  return h > 99 ? 99 : h;
}

struct TimeParts {
  int m, s, h;
};
// Seconds are not carried into minutes: 75.5 gives s 75 and h 50. With minimumOne a time under a
// hundredth, such as 0.004, gets h 1 so that it does not read as zero.
TimeParts secondsOf(float t, int minimumOne) {
  const int s = wholeOf(t);
  TimeParts p{0, s, hundredthsOf(t - static_cast<float>(s))};
  if (minimumOne == 1 && p.s == 0 && p.h == 0) p.h = 1;
  return p;
}
TimeParts minutesOf(float t, int minimumOne) {
  const int m = wholeOf(t / 60.0f);
  // For 83.25 this leaves 23.25 after 1 minute, and so 23 seconds and 25 hundredths.
  const float rest = t - static_cast<float>(m) * 60.0f;
  const int s = wholeOf(rest);
  TimeParts p{m, s, hundredthsOf(rest - static_cast<float>(s))};
  if (minimumOne == 1 && p.m == 0 && p.s == 0 && p.h == 0) p.h = 1;
  return p;
}
} // namespace

void formatRaceTime(float t, char* buffer, size_t size, int showPlus, int minimumOne, const char* separator,
                    float limit) {
  const char* sep = separator != nullptr ? separator : ".";
  // Past a positive limit the limit is shown in place of t, with t's sign: t -120 and limit 99.5
  // give "-99.50". A limit of 0 or less turns this off.
  if (limit > 0.0f && std::fabs(t) > limit) {
    const TimeParts p = secondsOf(limit, 0);
    const char* format = t < 0.0f ? "-%d%s%02d" : (showPlus == 1 ? "+%2d%s%02d" : "%d%s%02d");
    (void)KtString::format(buffer, size, format, p.s, sep, p.h);
  } else if (t > 0.0f) {
    const TimeParts p = secondsOf(t, minimumOne);
    // Only the plus form pads to two digits: 5.25 gives "+05.25" with showPlus 1 and "5.25"
    // without.
    const char* format = showPlus == 1 ? (p.s < 10 ? "+%02d%s%02d" : "+%d%s%02d") : "%d%s%02d";
    (void)KtString::format(buffer, size, format, p.s, sep, p.h);
  } else if (t < 0.0f) {
    // The sign has to come from the format, since -0.5 has zero whole seconds and an integer would
    // lose it; the text is "-00.50".
    const TimeParts p = secondsOf(-t, minimumOne);
    (void)KtString::format(buffer, size, p.s < 10 ? "-%02d%s%02d" : "-%d%s%02d", p.s, sep, p.h);
  } else {
    (void)KtString::format(buffer, size, "00%s00", sep);
  }
}

void formatRaceTimeMinutes(float t, char* buffer, size_t size, int showPlus, int minimumOne,
                           const char* minuteSeparator, const char* secondSeparator, float limit) {
  const char* ms = minuteSeparator != nullptr ? minuteSeparator : ":";
  const char* ss = secondSeparator != nullptr ? secondSeparator : ".";
  const char* format = nullptr;
  TimeParts p{};
  if (limit > 0.0f && std::fabs(t) > limit) {
    p = minutesOf(limit, 0);
    format = t < 0.0f ? "-%02d%s%02d%s%02d" : (showPlus == 1 ? "+%02d%s%02d%s%02d" : "%02d%s%02d%s%02d");
  } else if (t > 0.0f) {
    p = minutesOf(t, minimumOne);
    format = showPlus == 1 ? "+%02d%s%02d%s%02d" : "%02d%s%02d%s%02d";
  } else if (t < 0.0f) {
    p = minutesOf(-t, minimumOne);
    format = "-%02d%s%02d%s%02d";
  } else {
    (void)KtString::format(buffer, size, "00%s00%s00", ms, ss);
    // Zero ends here, as does NaN, which fails each comparison above: the text is written and
    // format is still null.
    return;
  }
  (void)KtString::format(buffer, size, format, p.m, ms, p.s, ss, p.h);
}

const char* getWheelBoneName(uint32_t wheel, uint32_t part) {
  static const char* const kSuffixes[4] = {"fl", "fr", "br", "bl"};
  static const char* const kPrefixes[4] = {"bone_wheel_", "bone_hub_", "bone_susp_", "tyre_"};
  // All calls share this buffer, so a name must be used or copied before the next call overwrites
  // it. Wheel 2 with part 1 gives "bone_hub_br", and wheel 5 wraps to 1, "fr".
  static char s_name[256];
  // indexes past 3 wrap rather than read past the tables
  (void)KtString::format(s_name, sizeof(s_name), "%s%s", kPrefixes[part & 3], kSuffixes[wheel & 3]);
  return s_name;
}

} // namespace Utils
