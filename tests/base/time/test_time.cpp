// Calendar time conversions, asctime text and the pausable timer.
#include "base/time/kt_time.h"
#include "base/time/kt_timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <thread>

namespace {

tm sampleTime() {
  tm t{};
  t.tm_year = 93;
  t.tm_mon = 5;
  t.tm_mday = 30;
  t.tm_hour = 21;
  t.tm_min = 49;
  t.tm_sec = 8;
  t.tm_wday = 3;
  return t;
}

} // namespace

TEST(Time, AscTextIsCutToTheBuffer) {
  const tm t = sampleTime();
  struct Case {
    size_t size;
    const char* expected;
  } cases[] = {
      {64, "Wed Jun 30 21:49:08 1993"},
      {25, "Wed Jun 30 21:49:08 1993"},
      {24, "Wed Jun 30 21:49:08 199"},
      {10, "Wed Jun 3"},
      {1, ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    memset(buffer, 'x', sizeof(buffer));
    KtTime::formatAsc(t, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.size;
  }
  char untouched[4] = "abc";
  KtTime::formatAsc(t, untouched, 0);
  KtTime::formatAsc(t, nullptr, 10);
  EXPECT_STREQ(untouched, "abc");
}

TEST(Time, LocalTimeRoundTripsAndLeavesTheCallersRecordAlone) {
  int32_t now = KtTime::getSeconds();
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(time(nullptr)), 2.0);
  tm local{};
  ASSERT_EQ(KtTime::toLocalTime(now, local), 1);
  int32_t back = 0;
  ASSERT_EQ(KtTime::fromLocalTime(local, back), 1);
  EXPECT_EQ(back, now);

  tm unnormalised = local;
  unnormalised.tm_sec += 3600;  // mktime would fold this into the hour
  ASSERT_EQ(KtTime::fromLocalTime(unnormalised, back), 1);
  EXPECT_EQ(unnormalised.tm_sec, local.tm_sec + 3600);
  EXPECT_EQ(back, now + 3600);
}

TEST(Timer, PausedTimeIsNotCounted) {
  KtTimer timer;
  EXPECT_EQ(timer.ticksPerSecond, 1000000000u);
  EXPECT_EQ(timer.isPaused(), 0);
  const uint64_t wallStart = timer.start;  // wall time is measured from the timer's own start
  timer.setPaused(true);
  EXPECT_EQ(timer.isPaused(), 1);
  const uint64_t frozen = timer.getElapsedTicks();
  timer.setPaused(true);  // pausing again changes nothing
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(timer.getElapsedTicks(), frozen);
  const uint64_t pauseBegan = timer.pauseStart;
  timer.setPaused(false);
  const uint64_t pausedFor = KtTimer::now() - pauseBegan;
  EXPECT_EQ(timer.isPaused(), 0);
  timer.setPaused(false);  // resuming a running timer changes nothing
  // Bracket the reading with wall-clock reads so a loaded machine cannot skew either bound.
  const uint64_t wallBefore = KtTimer::now() - wallStart;
  const uint64_t elapsed = timer.getElapsedTicks();
  const uint64_t wallAfter = KtTimer::now() - wallStart;
  EXPECT_LE(elapsed + 30000000u, wallAfter);
  EXPECT_GE(elapsed + pausedFor, wallBefore);
}

TEST(Timer, ResetOnAPausedTimerKeepsItPausedAtZero) {
  KtTimer timer;
  timer.setPaused(true);
  uint64_t t = timer.reset();
  EXPECT_EQ(timer.isPaused(), 1);
  EXPECT_EQ(timer.start, t);
  EXPECT_EQ(timer.getElapsedTicks(), 0u);
  EXPECT_EQ(timer.getElapsedSeconds(), 0.0);
  KtTimer running;
  running.reset();
  EXPECT_EQ(running.isPaused(), 0);
}
