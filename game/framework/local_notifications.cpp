// The reminders over the player profile, the game data and the platform's scheduler.
#include "local_notifications.h"

#include "framework/database/database_rows.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "player.h"
#include "players_system.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "platform/host/kt_notification_scheduler.h"

#include <ctime>

namespace {
// Turns game timers and calendar rows into reminders on the platform's scheduler. scheduleAll
// works out delays in seconds from now, schedule builds one notification from each, and fireDate
// moves it into the permitted local hours. Clock, zone offset, texts and welcome pack time come
// from these shared sources, each with a fallback when its function is null. scheduleAll does not
// remove what an earlier call left; cancelAll does.
LocalNotifications::Sources g_notificationSources;

const char* localiseText(const char* key) { return g_notificationSources.localise != nullptr ? g_notificationSources.localise(key) : key; }

// Seconds east of UTC at that moment, daylight saving included, so the result can differ between
// two dates in one zone. A failed conversion counts as UTC.
int32_t defaultUtcOffset(int64_t time) {
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm local{};
  return localtime_r(&seconds, &local) != nullptr ? static_cast<int32_t>(local.tm_gmtoff) : 0;
}

int32_t utcOffsetAt(int64_t time) {
  return g_notificationSources.utcOffset != nullptr ? g_notificationSources.utcOffset(time) : defaultUtcOffset(time);
}

// Days from 1970-01-01 to the proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
  // negative years: -1 gives era -1, not 0.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01 the year becomes 1969, so era 4, year of era 369, day of year 306 and day of
  // era 135080. 4 * 146097 + 135080 is 719468, which leaves 0.
  return era * 146097 + dayOfEra - 719468;
}

} // namespace

void LocalNotifications::setSources(const Sources& sources) { g_notificationSources = sources; }

// An empty string stands for no payload; the first character is read without a null check.
bool LocalNotifications::hasLaunchPayload() { return launchPayload()[0] != '\0'; }

const char* LocalNotifications::launchPayload() { return KtApplication::launchNotification(); }

int64_t LocalNotifications::now() {
  return g_notificationSources.now != nullptr ? g_notificationSources.now() : static_cast<int64_t>(std::time(nullptr));
}

// Returns start + delay unchanged when its local hour lies from kFirstHour to kLastHour, both
// included, so the last hour counts up to its final second. Other times move forward to the next
// kFirstHour, never back.
int64_t LocalNotifications::fireDate(int64_t start, int64_t delay) {
  const int64_t fire = start + delay;
  const int64_t local = fire + utcOffsetAt(fire);
  // The second modulo keeps the result in 0 to 86399 for negative times too: -3600 gives 82800, or
  // 23:00.
  const int64_t secondOfDay = ((local % 86400) + 86400) % 86400;
  const int64_t hour = secondOfDay / 3600;
  if (hour >= kFirstHour && hour <= kLastHour) return fire;
  // Taking the local second of the day off the UTC time gives local midnight as a UTC time. A fire
  // time at 02:30 local loses 9000 seconds before kFirstHour is added; one past the last hour also
  // gains a day.
  const int64_t nine = fire - secondOfDay + kFirstHour * 3600;
  return hour < kFirstHour ? nine : nine + 86400;
}

// The text is for the day after the counter: 1 gives day 2 and 4 gives day 5. 0 and values above 4
// give day 1.
const char* LocalNotifications::dailyPrizeKey(uint32_t dayCounter) {
  switch (dayCounter) {
  case 1: return "lng_daily_notifications_day2";
  case 2: return "lng_daily_notifications_day3";
  case 3: return "lng_daily_notifications_day4";
  case 4: return "lng_daily_notifications_day5";
  default: return "lng_daily_notifications_day1";
  }
}

int64_t LocalNotifications::localTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
  // The fields are first read as if they were UTC, then the zone's offset is taken off: with an
  // offset of 3600, 09:00 local becomes 08:00 UTC.
  const int64_t asUtc = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
  // the zone's offset at that moment (the first guess is off by at most the offset itself)
  return asUtc - utcOffsetAt(asUtc - utcOffsetAt(asUtc));
}

// Without a scheduler this does nothing. The delay counts from the current time, and the final
// date may be later because of fireDate.
void LocalNotifications::schedule(const char* bodyKey, const char* payload, int64_t delay) {
  KtNotificationScheduler* scheduler = KtNotificationScheduler::standard();
  if (scheduler == nullptr) return;
  KtLocalNotification notification;
  notification.fireDate = fireDate(now(), delay);
  notification.repeats = false;
  notification.timeZone = "default";
  notification.alertBody = localiseText(bodyKey);
  notification.alertAction = localiseText("lng_local_notification_action_button");
  notification.payload = payload;
  notification.badge = 1;
  (void)scheduler->schedule(notification);  // a full schedule is logged by the scheduler
}

uint32_t LocalNotifications::scheduleAll() {
  // The result is the growth of the scheduler's list, so a reminder that was not added to it is
  // not counted.
  const uint32_t before = KtNotificationScheduler::standard() != nullptr ? static_cast<uint32_t>(KtNotificationScheduler::standard()->scheduled().size()) : 0;
  const int64_t time = now();
  schedule("lng_local_notification_not_played", kToSinglePlayer, kNotPlayedDelay);
  PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  PlayerProfile* profile = lead != nullptr ? lead->profile : nullptr;
  if (profile != nullptr) {
    // players cannot be null here, as the profile was reached through it.
    const ProfileTables& tables = players->tables();
    const int64_t timer = profile->unlocks.isVip != 0 ? tables.rechargePeriodVip : tables.rechargePeriod;
    const int64_t started = profile->unlocks.generateEventTimer;
    // With 3 of the resource, a timer of 600, a start at 1000 and the time at 1200, the delay is 3
    // * 600 + 1000 - 1200 = 1600 seconds.
    const int64_t eventsDelay = static_cast<int64_t>(profile->experience.getResource(kSpecialEvents)) * timer + started - time;
    // Scheduled only while no generated event exists, the first period since the start has not
    // passed, and the moment lies ahead.
    if (profile->unlocks.countGeneratedEvents() == 0 && time <= started + timer && eventsDelay >= 1)
      schedule("lng_local_notification_events_ready", kToSinglePlayer, eventsDelay);
  }
  // -1 marks a missing source and fails the test below. The reminder is set kWelcomePackWarning
  // seconds ahead of the pack's end, or left out when less time than that remains.
  const float packLeft = g_notificationSources.welcomePackTimeLeft != nullptr ? g_notificationSources.welcomePackTimeLeft() : -1.0f;
  const int64_t packDelay = static_cast<int64_t>(packLeft) - kWelcomePackWarning;
  if (packLeft >= 0.0f && packDelay > 0) schedule("lng_welcome_pack_notification", kToMainMenu, packDelay);
  if (profile != nullptr) {
    const int64_t dailyDelay = static_cast<int64_t>(profile->stats.getTimeToNextDailyPrize());
    if (dailyDelay > 0) schedule(dailyPrizeKey(profile->stats.currentDay), kToMainMenu, dailyDelay);
    const int64_t energyDelay = static_cast<int64_t>(profile->driver.getLongestRechargeTime());
    if (energyDelay > 0) schedule("lng_notification_energy_recharged", kToMainMenu, energyDelay);
  }
  for (uint32_t row = 0; row < databaseRowCount<NotificationDatabaseEntry>(); ++row) {
    const NotificationDatabaseEntry* entry = databaseRow<NotificationDatabaseEntry>(static_cast<int32_t>(row));
    // the entry's own calendar fields (clamped, day 0 the first), in the default time zone
    const std::tm when = entry->getLocalTime();
    // std::tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    const int64_t date = localTime(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    if (date <= time) continue;
    const char* message = entry->message != nullptr ? GameValueString::read(entry->message->value) : nullptr;
    // The date is turned back into a delay because schedule adds the current time itself. Calendar
    // rows therefore pass through fireDate's hour limits as well.
    schedule(message != nullptr ? message : "", kToMainMenu, date - time);
  }
  const uint32_t after = KtNotificationScheduler::standard() != nullptr ? static_cast<uint32_t>(KtNotificationScheduler::standard()->scheduled().size()) : 0;
  KtLog::outputArgs("GAME", "LocalNotifications: %u reminders scheduled\n", after - before);
  return after - before;
}

void LocalNotifications::cancelAll() {
  if (KtNotificationScheduler* scheduler = KtNotificationScheduler::standard()) scheduler->cancelAll();
}
