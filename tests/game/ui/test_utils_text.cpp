// Game ids and texts: name ids and digests, race-time texts, the random generators, wheel bones.
#include "ui/utils/utils_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(GameTexts, NameIdsAndDigests) {
  EXPECT_EQ(Utils::md5NameHash(""), 0xD41D8CD98F00B204ull);
  EXPECT_EQ(Utils::md5NameHash(nullptr), 0u);
  // The id is the digest's first eight bytes, first byte highest: 90 01 50 98 3c d2 4f b0 becomes
  // 0x900150983CD24FB0.
  EXPECT_EQ(Utils::md5NameHash("abc"), 0x900150983CD24FB0ull);  // RFC 1321's "abc"
  uint8_t digest[16];
  // Prefix "a" and text "bc" hash as the one text "abc", so this call and the one with a null
  // prefix must give the same sixteen bytes.
  Utils::md5Digest("bc", 2, digest, "a");  // the prefix comes first
  const uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                           0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(std::memcmp(digest, abc, 16), 0);
  Utils::md5Digest("abc", 3, digest, nullptr);
  EXPECT_EQ(std::memcmp(digest, abc, 16), 0);
}

TEST(GameTexts, RaceTimes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Hundredths are cut, not rounded: 83.456 gives 83.45, or 01:23.45 as minutes. A limit of -1
  // caps nothing, while 60 holds 75 to 60.00 and -75 to -60.00. With minimumOne, 0.004 is lifted
  // to 0.01. NaN prints like zero.
  struct Case {
    float t;
    int showPlus, minimumOne;
    float limit;
    bool minutes;
    const char* expected;
  } cases[] = {
      {83.456f, 0, 0, -1.0f, false, "83.45"},   {-3.2f, 0, 0, -1.0f, false, "-03.20"},
      {0.004f, 0, 1, -1.0f, false, "0.01"},     {0.004f, 0, 0, -1.0f, false, "0.00"},
      {0.0f, 0, 0, -1.0f, false, "00.00"},      {nan, 0, 0, -1.0f, false, "00.00"},
      {75.0f, 0, 0, 60.0f, false, "60.00"},     {-75.0f, 0, 0, 60.0f, false, "-60.00"},
      {5.5f, 1, 0, -1.0f, false, "+05.50"},     {12.5f, 1, 0, -1.0f, false, "+12.50"},
      {-12.5f, 0, 0, -1.0f, false, "-12.50"},   {83.456f, 0, 0, -1.0f, true, "01:23.45"},
      {-83.456f, 0, 0, -1.0f, true, "-01:23.45"}, {0.0f, 0, 0, -1.0f, true, "00:00.00"},
      {nan, 0, 0, -1.0f, true, "00:00.00"},     {5.0f, 1, 0, -1.0f, true, "+00:05.00"},
      {0.001f, 0, 1, -1.0f, true, "00:00.01"},  {4000.0f, 0, 0, 90.0f, true, "01:30.00"},
      {std::numeric_limits<float>::infinity(), 0, 0, -1.0f, false, "1000000000.00"},
  };
  for (const Case& c : cases) {
    char text[16];
    if (c.minutes) Utils::formatRaceTimeMinutes(c.t, text, sizeof(text), c.showPlus, c.minimumOne, nullptr, nullptr, c.limit);
    else Utils::formatRaceTime(c.t, text, sizeof(text), c.showPlus, c.minimumOne, nullptr, c.limit);
    EXPECT_STREQ(text, c.expected) << c.t << (c.minutes ? " as minutes" : "");
  }
  char text[16];
  Utils::formatRaceTime(83.456f, text, sizeof(text), 0, 0, "'", -1.0f);
  EXPECT_STREQ(text, "83'45");
  Utils::formatRaceTimeMinutes(83.456f, text, sizeof(text), 0, 0, "m", "s", -1.0f);
  EXPECT_STREQ(text, "01m23s45");
  // A long separator is cut at the buffer's end, never past it.
  char guarded[20];
  // The buffer has 20 bytes but the call is told 16. "83" and the 13-character separator make 15,
  // which with the terminator fill all 16, so the hundredths are dropped and byte 16 keeps its
  // mark.
  std::memset(guarded, '#', sizeof(guarded));
  Utils::formatRaceTime(83.456f, guarded, 16, 0, 0, " seconds and ", -1.0f);
  EXPECT_EQ(std::strlen(guarded), 15u);
  EXPECT_EQ(guarded[16], '#');
}

TEST(GameTexts, RandomNumbersStayInTheirRanges) {
  Utils::seedRandom(7);
  // The upper bound is normally left out, but an empty range gives its bound back.
  EXPECT_EQ(Utils::randomInt(5, 5), 5);
  for (int i = 0; i < 10000; ++i) {
    const float f = Utils::randomFloat(0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    const int n = Utils::randomInt(-3, 4);
    ASSERT_GE(n, -3);
    ASSERT_LT(n, 4);
  }
  // Floats just below 2^32 lie 256 apart, so the first two draws become 2^32 when converted, which
  // would scale to exactly 1. 0xFFFFFF00 converts exactly and stays below.
  for (uint32_t draw : {0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF00u})
    EXPECT_LT(Utils::randomFloatOf(draw, 0.0f, 1.0f), 1.0f) << "the top draws round to 1 in single precision";
  EXPECT_EQ(Utils::randomFloatOf(0x80000000u, 0.0f, 1.0f), 0.5f);
  EXPECT_EQ(Utils::randomFloatOf(0u, 2.0f, 3.0f), 2.0f);
  // A reseed repeats the sequence, so a replay draws the same numbers.
  Utils::seedRandom(99);
  const float first = Utils::randomFloat(0.0f, 100.0f);
  const int firstInt = Utils::randomInt(0, 1000);
  Utils::seedRandom(99);
  // Draw in the same order as before the reseed, float first and then int, or the two runs can't
  // be compared.
  EXPECT_EQ(Utils::randomFloat(0.0f, 100.0f), first);
  EXPECT_EQ(Utils::randomInt(0, 1000), firstInt);
}

TEST(GameTexts, WheelBoneNames) {
  // The first argument goes round the car, fl, fr, br, bl for 0 to 3, not axle by axle. The second
  // picks wheel, hub, susp or tyre, and the tyre's name has no bone_ prefix.
  EXPECT_STREQ(Utils::getWheelBoneName(2, 0), "bone_wheel_br");
  EXPECT_STREQ(Utils::getWheelBoneName(0, 3), "tyre_fl");
  EXPECT_STREQ(Utils::getWheelBoneName(3, 2), "bone_susp_bl");
  EXPECT_STREQ(Utils::getWheelBoneName(1, 1), "bone_hub_fr");
}

} // namespace
