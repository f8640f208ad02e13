// The crowd system: the pending message by priority, what the crowds are shown, the seasonal
// check by calendar date (a set clock), the national message, the Chinese new year's instance by
// year, and the idle messages.
#include "base/core/memory/kt_memory_system.h"
#include "base/time/kt_time.h"
#include "track/environment/crowd_system.h"
#include "framework/message_system.h"
#include "framework/race_flow_queries.h"
#include "framework/race_flow_requests.h"
#include "game/track/rendering_game_values.h"
#include "support/kt_failing_pool.h"
#include "track/environment/scenery_components.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// Drives a crowd system and three crowd components in steps, with game values standing for the
// tuning data. Each test adds messages and dates, then start() publishes them, sets the calendar
// date and begins a race; raise() or a timer makes a message pending and a later update shows it.
// Each message has one frame number of its own, so the frame the crowds hold tells which message
// won. Random delays are replaced by zero to keep the result fixed.
float noDelay(float, float) { return 0.0f; }

// Local noon of the date, as the calendar's seconds.
int32_t dateOf(int year, int month, int day) {
  tm local{};
  // The library counts years from 1900 and months from 0, so 1 June 2026 is stored as 126, 5 and
  // 1. The -1 lets it work out daylight saving, and noon keeps the date clear of midnight.
  local.tm_year = year - 1900, local.tm_mon = month - 1, local.tm_mday = day, local.tm_hour = 12, local.tm_isdst = -1;
  int32_t seconds = 0;
  // Success is 1 here, unlike the calls elsewhere in these tests that answer 0.
  EXPECT_EQ(KtTime::fromLocalTime(local, seconds), 1);
  return seconds;
}

class CrowdSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The flag is shared by the process and the timers wait while it is false; TearDown resets it
    // for the next test.
    RaceFlowRequests::get().raceRunning = true;
    ASSERT_EQ(list.setCapacity(0, 3), 0);
    for (CrowdComponent& c : crowdComponents) {
      c.random = noDelay;
      // The list holds pointers to the fixture's own components and does not own them.
      ASSERT_EQ(list.append(&c), 0);
    }
    // The seasonal check is due after 1 s, so a single update of 1.0 reaches it, and the refresh
    // time of 30 s lies beyond what these tests run.
    values.number("crowds.parameters.realworld_starttime", 1.0f);
    values.number("crowds.parameters.realworld_refreshtime", 30.0f);
    values.integer("crowds.parameters.chinesenewyear_first", 2020);
    values.integer("crowds.parameters.chinesenewyear_last", 2025);
    dates("christmas", 0, 12, 1, 12, 31);
    dates("halloween", 1, 10, 25, 11, 2);
    dates("valentine", 2, 2, 10, 2, 16);
  }
  void TearDown() override { RaceFlowRequests::get().reset(); }
  // Fills one instance, for example "crowds.eventdates.EventDate_1.startdate_month" = 10 for
  // Halloween.
  void dates(const char* name, int slot, int m0, int d0, int m1, int d1) {
    const std::string p = values.instance("crowds.eventdates", "EventDate", slot, name);
    values.integer(p + "startdate_month", m0), values.integer(p + "startdate_day", d0);
    values.integer(p + "enddate_month", m1), values.integer(p + "enddate_day", d1);
  }
  // The instance is named after its kind, and the slot only keeps instances apart. With equal
  // first and last frames, the frame identifies the message.
  void message(int slot, int32_t kind, int priority, float lifetime, int frame) {
    const std::string p = values.instance("crowds.crowdmessages", "CrowdMessage", slot, CrowdSystem::kindName(kind));
    values.integer(p + "message_priority", priority);
    values.number(p + "message_lifetime", lifetime);
    values.integer(p + "from", frame), values.integer(p + "to", frame);
    // Lets a new message replace one still playing: in the priority test frame 12 gives way to 13
    // in a single 0.1 s update.
    values.integer(p + "force", CrowdComponent::kAtOnce);
  }
  // Publishes the values and starts a race on the given date.
  void start(int32_t date, const char* country = nullptr) {
    // Values changed after this need another start(), which publishes a new database. The date is
    // set before activation, and the race begins last.
    db = values.publish();
    crowds.setCalendarTime(date);
    crowds.activate();
    crowds.initialiseRace(&list, country);
  }
  // The frame every crowd was last told to show (-1 when they differ or none plays).
  int32_t shownFrame() const {
    // Here -2 means that no crowd has been looked at yet. Frames 12, 12, 12 give 12, while 12,
    // none, 12 turns to -1 at the second crowd and stays there.
    int32_t frame = -2;
    for (const CrowdComponent& c : crowdComponents) {
      const int32_t f = c.current.playing ? static_cast<int32_t>(c.current.nextFrame) : -1;
      frame = frame == -2 || frame == f ? f : -1;
    }
    return frame;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Takes its memory from the pool, so the pool has to be declared first.
  MessageSystem bus{&pool};
  track_test::RenderingGameValues values;
  std::unique_ptr<GameValueDatabase> db;
  CrowdSystem crowds;
  CrowdComponent crowdComponents[3];
  KtVector<CrowdComponent*> list{&KtMemorySystem::getDefault()};
};

TEST_F(CrowdSystemTest, TheHighestPriorityRaisedInAFrameIsShownAndTiesKeepTheLast) {
  message(0, CrowdSystem::kCountdown, 3, 2.0f, 11);
  message(1, CrowdSystem::kStartRace, 5, 2.0f, 12);
  message(2, CrowdSystem::kOver, 5, 2.0f, 13);
  message(3, CrowdSystem::kPole, 4, 0.0f, 14);
  start(dateOf(2026, 6, 1));
  crowds.raise(CrowdSystem::kCountdown);
  crowds.raise(CrowdSystem::kStartRace);
  // Raised last but with priority 3 against 5, so it does not displace the pending message.
  crowds.raise(CrowdSystem::kCountdown);
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kStartRace);
  ASSERT_EQ(crowds.update(0.1f), 0);
  EXPECT_EQ(shownFrame(), 12);
  // Showing a message clears it, so the next frame starts with nothing pending.
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kNone);
  crowds.raise(CrowdSystem::kStartRace);
  crowds.raise(CrowdSystem::kOver);
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kOver) << "equal priorities: the last raised";
  (void)crowds.update(0.1f);
  EXPECT_EQ(shownFrame(), 13);
  crowds.raise(CrowdSystem::kPole);
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kPole) << "a lifetime of 0 is accepted";
  // Without this the crowds would still be playing frame 13, and the check for no frame would
  // fail.
  for (CrowdComponent& c : crowdComponents) c.reset();
  (void)crowds.update(0.1f);
  EXPECT_EQ(shownFrame(), -1) << "but never shown";
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kPole);
  crowds.raise(58);  // no instance: ignored
  crowds.raise(200);
  // Neither kind replaces the pending message, which itself stays pending because it was never
  // shown.
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kPole);
}

// A raised message waits for every crowd; no racer's own slot takes it, and a slot past the
// twelve racers reads none.
TEST_F(CrowdSystemTest, ARaisedMessageIsPendingButNoRacersOwn) {
  message(0, CrowdSystem::kLapRecord, 3, 2.0f, 11);
  start(dateOf(2026, 6, 1));
  crowds.raise(CrowdSystem::kLapRecord);
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kLapRecord);
  // 0, 5 and 11 are racers' slots; 12 and -1 lie just outside them on either side.
  for (int32_t racer : {0, 5, 11, 12, -1}) EXPECT_EQ(crowds.racerMessage(racer).kind, CrowdSystem::kNone) << racer;
}

TEST_F(CrowdSystemTest, TheSeasonalMessageFollowsTheCalendarDate) {
  message(0, CrowdSystem::kChristmas, 1, 2.0f, 3);
  message(1, CrowdSystem::kHalloween, 1, 2.0f, 2);
  struct Case {
    int month, day;
    int32_t expected;
    int32_t frame;  // shown the next frame; Valentine's message has no instance
  };
  // Both end days count: 25 October and 16 February match, 3 November and 17 February do not. 1
  // November needs month and day compared together, as day 1 is below the start day 25 yet lies
  // inside the range.
  const Case cases[] = {{12, 24, CrowdSystem::kChristmas, 3}, {11, 1, CrowdSystem::kHalloween, 2},
                        {10, 25, CrowdSystem::kHalloween, 2}, {11, 3, -1, -1},
                        {2, 16, CrowdSystem::kValentine, -1}, {2, 17, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day);
    // All cases use the same components, so a frame from the previous case would otherwise still
    // be showing.
    for (CrowdComponent& crowd : crowdComponents) crowd.reset();
    start(dateOf(2026, c.month, c.day));
    (void)crowds.update(1.0f);
    // The first update runs the check and makes the message pending; the one after it shows the
    // frame.
    EXPECT_EQ(crowds.seasonMessage(), c.expected);
    (void)crowds.update(0.1f);
    EXPECT_EQ(shownFrame(), c.frame);
  }
}

TEST_F(CrowdSystemTest, WithNoSeasonalMatchTheDateIsCheckedOncePerRace) {
  start(dateOf(2026, 7, 1));
  for (int i = 0; i < 10; ++i) (void)crowds.update(1.0f);
  EXPECT_EQ(crowds.seasonalChecks(), 1u);
  // Starting another race allows a new check without publishing the values again.
  crowds.initialiseRace(&list, nullptr);
  // 5 s would be more than enough for the check due after 1 s, so an unchanged count shows that
  // the timers stand still.
  RaceFlowRequests::get().raceRunning = false;
  (void)crowds.update(5.0f);
  EXPECT_EQ(crowds.seasonalChecks(), 1u) << "the timers wait while the race does not run";
  RaceFlowRequests::get().raceRunning = true;
  (void)crowds.update(1.0f);
  EXPECT_EQ(crowds.seasonalChecks(), 2u);
}

TEST_F(CrowdSystemTest, TheChineseNewYearInstanceDependsOnTheYear) {
  // The first and last years set up are 2020 and 2025, both included, so 2019 and 2030 fall
  // outside and take the default. The name is chosen from the year even though no such instance is
  // in the values.
  const std::pair<int, const char*> years[] = {{2030, "chinesenewyear_default"}, {2024, "chinesenewyear_2024"},
                                               {2025, "chinesenewyear_2025"},   {2019, "chinesenewyear_default"}};
  for (const auto& [year, instance] : years) {
    SCOPED_TRACE(year);
    start(dateOf(year, 3, 1));
    EXPECT_STREQ(crowds.chineseNewYearInstance(), instance);
  }
}

TEST_F(CrowdSystemTest, TheTracksCountryIsShownOnEveryCrowdAtOnce) {
  values.instance("tracks.Countries", "Country", 0, "Norway");
  values.instance("tracks.Countries", "Country", 1, "Japan");
  // The country's index is added to the first track-specific kind: Japan is in slot 1, so its
  // message is kTrackSpecific + 1.
  message(0, CrowdSystem::kTrackSpecific + 1, 1, 2.0f, 21);
  start(dateOf(2026, 6, 1), "Japan");
  EXPECT_EQ(crowds.countryIndex(), 1);
  // No update has run yet, so the frame comes from the race start itself and does not pass through
  // the pending message.
  EXPECT_EQ(shownFrame(), 21);
  // The hold of 20 s is used in place of the message's own lifetime of 2 s.
  EXPECT_EQ(crowdComponents[0].current.holdTime, 20.0f) << "national colours stand still for 20 s";
  EXPECT_EQ(crowds.pending().kind, CrowdSystem::kNone);
}

TEST_F(CrowdSystemTest, IdleMessagesDrawFromTheirNumberAndNoneWithoutOne) {
  message(0, CrowdSystem::kIdle, 1, 1.0f, 31);
  message(1, CrowdSystem::kIdle + 1, 1, 1.0f, 32);
  // Zero, a negative number and one far above the two messages defined must each give no idle
  // message.
  for (int number : {0, -3, 99}) {
    SCOPED_TRACE(number);
    values.integer("crowds.parameters.idle_number", number);
    start(dateOf(2026, 6, 1));
    crowds.onComponentFree(&crowdComponents[0]);
    EXPECT_FALSE(crowdComponents[0].current.playing) << "no idle message";
  }
  values.integer("crowds.parameters.idle_number", 2);
  start(dateOf(2026, 6, 1));
  // The draw is random, so either frame is accepted each time; the loop does not require both to
  // turn up.
  for (int i = 0; i < 8; ++i) {
    crowdComponents[0].reset();
    crowds.onComponentFree(&crowdComponents[0]);
    ASSERT_TRUE(crowdComponents[0].current.playing);
    EXPECT_TRUE(crowdComponents[0].current.nextFrame == 31u || crowdComponents[0].current.nextFrame == 32u);
  }
  // The system was told that crowd 0 is free, so the others must be left as they were.
  EXPECT_FALSE(crowdComponents[1].current.playing) << "that crowd only";
}

// A race flow of a given state and clock, where no race application state sets the flag.
class StubRaceFlow : public RaceFlowQueries {
public:
  int32_t getRaceFlowState() const override { return state; }
  float getTimeSinceEnter() const override { return sinceEnter; }
  void requestRestartAsHost() override {}
  int32_t state = 0;
  float sinceEnter = 0.0f;
};

TEST_F(CrowdSystemTest, ARunningRaceFlowRunsTheTimersAndGivesTheRaceTime) {
  values.number("crowds.parameters.trackspecific_starttime", 2.0f);
  values.number("crowds.parameters.trackspecific_refreshtime", 30.0f);
  values.instance("tracks.Countries", "Country", 0, "Japan");
  message(0, CrowdSystem::kTrackSpecific, 1, 2.0f, 21);
  // With the shared flag off, only the state of the race flow can make the timers run.
  RaceFlowRequests::get().raceRunning = false;
  // The test never hands the flow to the crowds; its existence is enough for them to use it. Being
  // local, it is gone before the fixture's message bus.
  StubRaceFlow flow;
  start(dateOf(2026, 6, 1), "Japan");
  // Starting with a country shows its message at once, so it is cleared here; frame 21 can then
  // only come from the timer.
  for (CrowdComponent& c : crowdComponents) c.reset();
  // 5 s exceed the start time of 2 s, so nothing being shown proves that the timers did not
  // advance in this state.
  flow.state = 3;  // the countdown: the timers wait
  (void)crowds.update(5.0f);
  EXPECT_EQ(shownFrame(), -1);
  flow.state = 4;
  // The race time is taken from the flow's clock: the updates in this test add up to 7.6 s, yet
  // 12.5 is expected.
  flow.sinceEnter = 12.5f;
  (void)crowds.update(2.5f);  // the country's timer runs out and raises its message
  (void)crowds.update(0.1f);  // which the next frame shows
  EXPECT_EQ(shownFrame(), 21);
  EXPECT_TRUE(crowds.raceFacts().raceManager);
  EXPECT_FLOAT_EQ(crowds.raceFacts().raceTime, 12.5f);
}
} // namespace
