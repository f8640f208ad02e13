// The display-link stand-in: interval, free-running mode and invalidation.
#include "platform/host/kt_frame_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives a frame clock by hand: start() registers the callback, and each successful fireNext()
// runs it once and stores the clock's timestamp, so the gaps between stamps show the interval in
// force. The null clock gives exact stamps counted from 0; the system clock runs on real time, so
// its tests check only multiples and bounds. The recorder keeps a raw pointer to the clock, and
// the clock is given the recorder's address, so both have to live until the last call.
struct Recorder {
  KtFrameClock* clock = nullptr;
  std::vector<uint64_t> stamps;
  // Static, so that it can be passed as a plain function pointer. The cast holds only if start()
  // was given a Recorder as its user pointer.
  static void fire(void* user) {
    auto* self = static_cast<Recorder*>(user);
    self->stamps.push_back(self->clock->timestamp());
  }
};

} // namespace

TEST(FrameClock, VariantsAreChosenByName) {
  std::unique_ptr<KtFrameClock> system(KtFrameClock::create("system"));
  std::unique_ptr<KtFrameClock> null(KtFrameClock::create("null"));
  ASSERT_TRUE(system && null);
  EXPECT_STREQ(system->name(), "system");
  EXPECT_STREQ(null->name(), "null");
  // An unknown name gives null, not a default variant.
  EXPECT_EQ(KtFrameClock::create("vsync"), nullptr);
}

// The first call comes at once, with no wait for a refresh; the rest keep the interval.
TEST(FrameClock, FiresAtOnceThenEveryIntervalDisplayPeriods) {
  for (int interval : {1, 2, 10}) {
    std::unique_ptr<KtFrameClock> clock(KtFrameClock::create("null"));
    Recorder recorder{clock.get(), {}};
    clock->setFrameInterval(interval);
    clock->start(&Recorder::fire, &recorder);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(clock->fireNext());
    ASSERT_EQ(recorder.stamps.size(), 4u);
    // At interval 2 the four stamps are 0, 2, 4 and 6 display periods.
    for (size_t i = 0; i < recorder.stamps.size(); ++i)
      EXPECT_EQ(recorder.stamps[i], i * interval * KtFrameClock::kDisplayPeriodNs) << "interval " << interval;
  }
}

TEST(FrameClock, AnotherDisplayPeriodScalesTheIntervalsDeadlines) {
  // kova --fps 25: a 50 Hz display ticked every second refresh.
  std::unique_ptr<KtFrameClock> clock(KtFrameClock::create("null"));
  Recorder recorder{clock.get(), {}};
  clock->setDisplayPeriod(20000000);
  clock->setDisplayPeriod(0);  // ignored
  clock->setFrameInterval(2);
  clock->start(&Recorder::fire, &recorder);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(clock->fireNext());
  // Two periods of 20,000,000 ns make 40,000,000 ns a frame. Had the zero period been taken, all
  // three stamps would be 0.
  EXPECT_EQ(recorder.stamps, (std::vector<uint64_t>{0, 40000000, 80000000}));
}

TEST(FrameClock, IntervalBelowOneIsIgnoredAndChangesApplyToTheNextFrame) {
  std::unique_ptr<KtFrameClock> clock(KtFrameClock::create("null"));
  Recorder recorder{clock.get(), {}};
  clock->setFrameInterval(2);
  clock->setFrameInterval(0);
  clock->setFrameInterval(-3);
  EXPECT_EQ(clock->frameInterval(), 2);
  clock->start(&Recorder::fire, &recorder);
  ASSERT_TRUE(clock->fireNext());
  // Set between two frames: the very next gap is already ten periods, not two.
  clock->setFrameInterval(10);
  ASSERT_TRUE(clock->fireNext());
  EXPECT_EQ(recorder.stamps[1] - recorder.stamps[0], 10 * KtFrameClock::kDisplayPeriodNs);
}

TEST(FrameClock, InvalidatedClockDoesNotFire) {
  std::unique_ptr<KtFrameClock> clock(KtFrameClock::create("null"));
  Recorder recorder{clock.get(), {}};
  // Before start() there is no callback to run, and the clock answers false.
  EXPECT_FALSE(clock->fireNext());
  clock->start(&Recorder::fire, &recorder);
  EXPECT_TRUE(clock->isActive());
  clock->invalidate();
  EXPECT_FALSE(clock->fireNext());
  EXPECT_TRUE(recorder.stamps.empty());
}

TEST(FrameClock, SystemClockKeepsTheIntervalOnTheRealClock) {
  std::unique_ptr<KtFrameClock> clock(KtFrameClock::create("system"));
  Recorder recorder{clock.get(), {}};
  clock->setFrameInterval(1);
  clock->start(&Recorder::fire, &recorder);
  const uint64_t begin = clock->now();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(clock->fireNext());
  // Deadlines sit on the refresh grid; a late frame skips ahead, never bunches.
  for (size_t i = 1; i < recorder.stamps.size(); ++i) {
    const uint64_t gap = recorder.stamps[i] - recorder.stamps[i - 1];
    EXPECT_EQ(gap % KtFrameClock::kDisplayPeriodNs, 0u);
    EXPECT_GE(gap, KtFrameClock::kDisplayPeriodNs);
  }
  // The first of the three frames comes at once, so only two waits are certain. There is no upper
  // bound, because a busy machine may run late.
  EXPECT_GE(clock->now() - begin, 3 * KtFrameClock::kDisplayPeriodNs - KtFrameClock::kDisplayPeriodNs);
}

TEST(FrameClock, FreeRunningDoesNotWait) {
  std::unique_ptr<KtFrameClock> clock(KtFrameClock::create("system"));
  Recorder recorder{clock.get(), {}};
  clock->setFreeRunning(true);
  clock->setFrameInterval(10);
  clock->start(&Recorder::fire, &recorder);
  // The bound below is ten display periods, the length of one interval at this setting, so all
  // hundred frames together have to take less than a single wait.
  const uint64_t begin = clock->now();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(clock->fireNext());
  // 100 frames at interval 10 would take 16.7 s if the clock waited.
  EXPECT_LT(clock->now() - begin, 10 * KtFrameClock::kDisplayPeriodNs);
  // The count shows that the time was saved by dropping the waits, not the frames.
  EXPECT_EQ(clock->framesFired(), 100u);
}
