// The reminders left for the background, on a held clock in a fixed time zone (one hour east of
// UTC): the night rule of the fire dates, which reminders each state of the profile and the game
// data gives, and the store that schedules on leaving and cancels on coming back.
#include "game_value_fixture.h"

#include "framework/database/database.h"
#include "framework/game_data_stores.h"
#include "framework/local_notifications.h"
#include "framework/player.h"
#include "framework/players_system.h"

#include "platform/host/kt_notification_scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int32_t kOneHourEast = 3600;
// Global because the clock sources are lambdas without captures. They read it at each call, so a
// test may move the time after SetUp().
int64_t g_heldNow = 0;

class Reminders : public GameValueFixture {
protected:
  void SetUp() override {
    GameValueFixture::SetUp();
    KtNotificationScheduler::setStandard(&scheduler);
    LocalNotifications::Sources sources;
    sources.now = [] { return g_heldNow; };
    // The same offset for every date, so no change to summer time can shift the expected values.
    sources.utcOffset = [](int64_t) { return kOneHourEast; };
    sources.welcomePackTimeLeft = [] { return s_packLeft; };
    LocalNotifications::setSources(sources);
    // With -1 no welcome pack reminder is scheduled, which keeps it out of the tests that do not
    // set a time.
    s_packLeft = -1.0f;
    // Comes after setSources(), because localTime() works in the zone given there. At 14:00 short
    // delays stay clear of the night rule.
    g_heldNow = LocalNotifications::localTime(2026, 3, 10, 14, 0);
  }
  void TearDown() override {
    // The sources and the standard scheduler are shared by the process, and the scheduler is a
    // member of this fixture. Both are reset before the fixture goes, so no later test reaches a
    // destroyed object.
    LocalNotifications::setSources({});
    KtNotificationScheduler::setStandard(nullptr);
    // The database was built on the base fixture's pool and loaded from its values, so it must go
    // before the base tears them down.
    database.reset();
    GameValueFixture::TearDown();
  }
  // The lead player with a profile on the held clock.
  void makeLead() {
    players.tables().now = [] { return g_heldNow; };
    profile = std::make_unique<PlayerProfile>(&players.tables());
    lead.profile = profile.get();
    players.setLeadPlayer(&lead);
  }
  // The bodies scheduled, in order.
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const KtLocalNotification& n : scheduler.scheduled()) out.push_back(n.alertBody);
    return out;
  }
  // Answers the first notification with this body, or null. The search has to be repeated after
  // the scheduler's list changes.
  const KtLocalNotification* find(const std::string& body) const {
    for (const KtLocalNotification& n : scheduler.scheduled())
      if (n.alertBody == body) return &n;
    return nullptr;
  }
  // Each row is seven strings: entry name, message key, year, month, day, hour and minute.
  void grandPrix(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row[0]);
    // One bit per row from the lowest up: three rows give (1 << 3) - 1 = 7, so entries 0, 1 and 2
    // are present. The shift needs fewer than 64 rows.
    writer.add("notifications.grandPrix._Notification_instancebitmask0_", GameValueCode::kUnsigned,
               std::to_string((1ull << names.size()) - 1).c_str());
    const char* fields[] = {"year", "month", "day", "hour", "minute"};
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string base = "notifications.grandPrix.Notification_" + std::to_string(i);
      writer.add((base + "._metadata_").c_str(), GameValueCode::kString, rows[i][0]);
      writer.add((base + ".message").c_str(), GameValueCode::kString, rows[i][1]);
      // The five date fields follow the name and message, so field f is at index 2 + f: the year
      // at 2, the minute at 6.
      for (size_t f = 0; f < 5; ++f) writer.add((base + "." + fields[f]).c_str(), GameValueCode::kInt, rows[i][2 + f]);
    }
    ASSERT_EQ(load(writer), 0);
    // The values must be loaded first, since the database is filled from them. It is kept as a
    // member so that it is still alive when the test calls scheduleAll().
    database = std::make_unique<Database>(&pool);
    database->load(db.get());
  }

  static inline float s_packLeft = -1.0f;
  KtNotificationScheduler scheduler{""};
  PlayersSystem players;
  Player lead;
  std::unique_ptr<PlayerProfile> profile;
  GameValueDataWriter writer{GameValueDatabase::kMain};
  std::unique_ptr<Database> database;
};
} // namespace

TEST_F(Reminders, LocalTimeIsTheCalendarDateInTheDefaultZone) {
  EXPECT_EQ(LocalNotifications::localTime(2026, 3, 10, 23, 0), 1773180000);  // 22:00 UTC
}

TEST_F(Reminders, AFourDayReminderNeverFiresAtNight) {
  // The last row holds the edges. 21:59 is still allowed and 22:00 moves to the next morning; 9:00
  // is allowed and 8:59 waits one minute.
  struct Case {
    int32_t hour, minute;        // when the game goes to the background
    int32_t day, fireHour, fireMinute;  // when it fires (March 2026)
  } cases[] = {
      {23, 0, 15, 9, 0},   // the fifth day at 9:00
      {3, 0, 14, 9, 0},    // four days later at 9:00
      {14, 0, 14, 14, 0},  // exactly four days later
      {9, 0, 14, 9, 0},    {21, 59, 14, 21, 59}, {22, 0, 15, 9, 0}, {8, 59, 14, 9, 0},
  };
  for (const Case& c : cases) {
    const int64_t now = LocalNotifications::localTime(2026, 3, 10, c.hour, c.minute);
    // Four days after 23:00 on the 10th is 23:00 on the 14th, which is night, so it becomes 9:00
    // on the 15th. From 3:00 the result is 3:00 on the 14th, and 9:00 of that same day is still
    // ahead.
    EXPECT_EQ(LocalNotifications::fireDate(now, LocalNotifications::kNotPlayedDelay),
              LocalNotifications::localTime(2026, 3, c.day, c.fireHour, c.fireMinute))
        << c.hour << ":" << c.minute;
  }
}

TEST_F(Reminders, WithoutAPlayerOnlyTheFourDayReminderIsLeft) {
  // Leaving at 23:00 makes the one reminder pass through the night rule as well, which is why it
  // is expected on the 15th and not the 14th.
  g_heldNow = LocalNotifications::localTime(2026, 3, 10, 23, 0);
  EXPECT_EQ(LocalNotifications::scheduleAll(), 1u);
  ASSERT_EQ(scheduler.scheduled().size(), 1u);
  const KtLocalNotification& reminder = scheduler.scheduled()[0];
  EXPECT_EQ(reminder.alertBody, "lng_local_notification_not_played");
  EXPECT_EQ(reminder.alertAction, "lng_local_notification_action_button");
  EXPECT_EQ(reminder.payload, "to_single_player");
  EXPECT_EQ(reminder.badge, 1);
  EXPECT_FALSE(reminder.repeats);
  EXPECT_EQ(reminder.fireDate, LocalNotifications::localTime(2026, 3, 15, 9, 0));
}

TEST_F(Reminders, TheWelcomePackIsRemindedOfOnlyWithMoreThanTwoHoursLeft) {
  // One hour is below the limit of two; the second half of the test uses 10800 seconds, three
  // hours, which is above it.
  s_packLeft = 3600.0f;
  LocalNotifications::scheduleAll();
  EXPECT_EQ(find("lng_welcome_pack_notification"), nullptr);
  scheduler.cancelAll();
  s_packLeft = 10800.0f;
  LocalNotifications::scheduleAll();
  const KtLocalNotification* pack = find("lng_welcome_pack_notification");
  ASSERT_NE(pack, nullptr);
  // One hour after the held 14:00 is 15:00, when two of the three hours are still left.
  EXPECT_EQ(pack->fireDate, g_heldNow + 3600);
  EXPECT_EQ(pack->payload, "to_main_menu");
}

TEST_F(Reminders, TheDailyPrizeTextFollowsTheDayCounter) {
  const struct {
    uint32_t counter;
    const char* key;
  } cases[] = {{0, "lng_daily_notifications_day1"}, {1, "lng_daily_notifications_day2"},
               {2, "lng_daily_notifications_day3"}, {3, "lng_daily_notifications_day4"},
               {4, "lng_daily_notifications_day5"}, {7, "lng_daily_notifications_day1"}};
  // Counter 7 gives the first text again. A plain remainder by five would give 2 and so the third
  // text, which is wrong here.
  for (const auto& c : cases) EXPECT_STREQ(LocalNotifications::dailyPrizeKey(c.counter), c.key) << c.counter;
  makeLead();
  profile->stats.currentDay = 7;
  // The award is dated at the held time. The key expected below is the one for counter 7, now
  // reached through the profile instead of a direct call.
  profile->stats.lastAward = static_cast<uint32_t>(g_heldNow);
  LocalNotifications::scheduleAll();
  EXPECT_NE(find("lng_daily_notifications_day1"), nullptr) << testing::PrintToString(bodies());
}

TEST_F(Reminders, SpecialEventsAreRemindedOfOnlyWhileNoneIsOnOffer) {
  makeLead();
  players.tables().rechargePeriod = 1000;
  profile->unlocks.generateEventTimer = static_cast<int32_t>(g_heldNow - 100);
  profile->experience.resources[kSpecialEvents] = 2;
  LocalNotifications::scheduleAll();
  const KtLocalNotification* events = find("lng_local_notification_events_ready");
  ASSERT_NE(events, nullptr) << testing::PrintToString(bodies());
  // Two recharge periods of 1000 seconds less the 100 already run since the timer was set: 2000 -
  // 100 = 1900.
  EXPECT_EQ(events->fireDate, g_heldNow + 1900);
  EXPECT_EQ(events->payload, "to_single_player");
  scheduler.cancelAll();
  // A single generated event with a track counts as an offer and is enough to drop the reminder.
  profile->unlocks.generatedEvents[0].track = 4;
  LocalNotifications::scheduleAll();
  EXPECT_EQ(find("lng_local_notification_events_ready"), nullptr);
}

TEST_F(Reminders, GrandPrixDatesInThePastAreSkippedAndDayZeroIsTheFirst) {
  grandPrix({{"Past", "lng_gp_past", "2025", "6", "1", "12", "0"},
             {"DayZero", "lng_gp_april", "2026", "4", "0", "12", "30"},
             {"Later", "lng_gp_may", "2026", "5", "20", "15", "0"}});
  LocalNotifications::scheduleAll();
  // The 2025 entry is left out although its bit is set. The four-day reminder comes first, then
  // the races in the order of their rows.
  EXPECT_EQ(bodies(), (std::vector<std::string>{"lng_local_notification_not_played", "lng_gp_april", "lng_gp_may"}));
  // Day 0 in the data means the first of the month, so the date is 1 April and not the last day of
  // March.
  EXPECT_EQ(find("lng_gp_april")->fireDate, LocalNotifications::localTime(2026, 4, 1, 12, 30));
  EXPECT_EQ(find("lng_gp_may")->payload, "to_main_menu");
}

TEST_F(Reminders, TheStoreSchedulesOnLeavingAndCancelsEveryReminderOnComingBack) {
  GameDataStoreRegistry registry;
  // The registry is declared before the store that gets its address, so it is also destroyed after
  // it.
  LocalNotificationsDataStore store(nullptr, &registry);
  // Three hours left adds the welcome pack to the four-day reminder, which makes the two reminders
  // counted below.
  s_packLeft = 10800.0f;
  store.onLifecycle(3);
  EXPECT_EQ(scheduler.scheduled().size(), 2u);
  // State 3 schedules and state 2 cancels. A second 3 without a 2 in between must leave the count
  // at 2, not raise it to 4.
  store.onLifecycle(3);  // terminating right after
  EXPECT_EQ(scheduler.scheduled().size(), 2u) << "the reminders are not doubled";
  store.onLifecycle(0);
  store.onLifecycle(1);
  EXPECT_EQ(scheduler.scheduled().size(), 2u) << "only the foreground and background matter";
  store.onLifecycle(2);
  EXPECT_TRUE(scheduler.scheduled().empty()) << "also those not yet fired";
}
