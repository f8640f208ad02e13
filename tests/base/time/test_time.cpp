// Calendar time conversions, asctime text and the pausable timer.
#include "base/core/kt_error.h"
#include "base/time/kt_time.h"
#include "base/time/kt_timer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace {

// The fields follow the C library's tm: years count from 1900 and months from 0, so 93 and 5 stand
// for June 1993, and tm_wday 3 is Wednesday.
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
  // The full text is 24 characters, without the newline that asctime itself appends. A size of 25
  // therefore just fits it with its terminator, 24 drops the last digit of the year, and 1 leaves
  // room for the terminator alone.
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
    // With no zero byte in the buffer beforehand, a terminator can only come from formatAsc.
    memset(buffer, 'x', sizeof(buffer));
    KtTime::formatAsc(t, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.size;
  }
  char untouched[4] = "abc";
  // A zero size and a null buffer must both be accepted without a write.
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

// Sets TZ for one test and puts the previous zone back.
class UtcZone {
public:
  // The old value goes into a string because the pointer from getenv may not survive the setenv
  // below. m_had tells an unset TZ from an empty one, and tzset makes the C library read the new
  // zone.
  UtcZone() {
    const char* old = getenv("TZ");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ~UtcZone() {
    if (m_had) setenv("TZ", m_old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  bool m_had = false;
  std::string m_old;
};

// One second before the epoch is -1, the same value mktime returns for failure, so success has to
// be read from the answer and not from the seconds. The other rows stand on the last second that
// fits an int32_t and the first that does not, at both ends.
TEST(Time, FromLocalTimeRefusesSecondsBeyond32BitsAndKeepsMinusOne) {
  UtcZone utc;
  struct Case {
    int year, month, day, hour, minute, second;
    int answer;
    int32_t out;              // 77 when left alone
    KtErrorCode reported;
  };
  const Case cases[] = {
      {1969, 12, 31, 23, 59, 59, 1, -1, KtErr::kOk},
      {1970, 1, 1, 0, 0, 0, 1, 0, KtErr::kOk},
      {2038, 1, 19, 3, 14, 7, 1, INT32_MAX, KtErr::kOk},
      {2038, 1, 19, 3, 14, 8, 0, 77, KtErr::kOutOfRange},
      {1901, 12, 13, 20, 45, 52, 1, INT32_MIN, KtErr::kOk},
      {1901, 12, 13, 20, 45, 51, 0, 77, KtErr::kOutOfRange},
  };
  for (const Case& c : cases) {
    tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_isdst = 0;
    // Each case gets its own scope, so a code reported for one row is not read as the next row's.
    KtErrorScope scope;
    int32_t out = 77;
    EXPECT_EQ(KtTime::fromLocalTime(local, out), c.answer) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(out, c.out) << c.year;
    EXPECT_EQ(scope.code, c.reported) << c.year;
  }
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
  // Taken after the resume, so it is never shorter than the real pause, which the lower bound at
  // the end relies on.
  const uint64_t pausedFor = KtTimer::now() - pauseBegan;
  EXPECT_EQ(timer.isPaused(), 0);
  timer.setPaused(false);  // resuming a running timer changes nothing
  // Bracket the reading with wall-clock reads so a loaded machine cannot skew either bound.
  const uint64_t wallBefore = KtTimer::now() - wallStart;
  const uint64_t elapsed = timer.getElapsedTicks();
  const uint64_t wallAfter = KtTimer::now() - wallStart;
  // The sleep lasts at least 30 ms, or 30000000 ticks of a nanosecond, and that much must be
  // lacking from the elapsed time.
  EXPECT_LE(elapsed + 30000000u, wallAfter);
  EXPECT_GE(elapsed + pausedFor, wallBefore);
}

TEST(Timer, ResetOnAPausedTimerKeepsItPausedAtZero) {
  KtTimer timer;
  timer.setPaused(true);
  uint64_t t = timer.reset();
  EXPECT_EQ(timer.isPaused(), 1);
  EXPECT_EQ(timer.start, t);
  // Exactly zero can be expected only because the timer is still paused; a running one could have
  // moved on since the reset.
  EXPECT_EQ(timer.getElapsedTicks(), 0u);
  EXPECT_EQ(timer.getElapsedSeconds(), 0.0);
  KtTimer running;
  running.reset();
  EXPECT_EQ(running.isPaused(), 0);
}
