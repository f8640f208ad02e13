// The reminders the game leaves while it is in the background (four days without play, special
// events ready, the welcome pack ending, the next daily prize, energy recharged, the grand-prix
// dates) and the payload of the reminder the game was started from.
#pragma once

#include <cstdint>

class LocalNotifications {
public:
  static constexpr int64_t kNotPlayedDelay = 345600;       // 4 days
  static constexpr int64_t kWelcomePackWarning = 7200;     // before the pack ends
  static constexpr int32_t kFirstHour = 9, kLastHour = 21;  // reminders never fire at night
  static constexpr const char* kToSinglePlayer = "to_single_player";
  static constexpr const char* kToMainMenu = "to_main_menu";

  // What the UI provides; a null member keeps the default (the key itself, the system clock, no
  // welcome pack, the device's time zone).
  struct Sources {
    const char* (*localise)(const char* key) = nullptr;
    int64_t (*now)() = nullptr;                    // the UI's current time, seconds since 1970
    float (*welcomePackTimeLeft)() = nullptr;      // seconds; below 0 while the offer does not run
    int32_t (*utcOffset)(int64_t time) = nullptr;  // the default time zone's seconds east of UTC
  };
  static void setSources(const Sources& sources);

  // The payload the game was started from (at most 255 characters; empty otherwise).
  static bool hasLaunchPayload();
  static const char* launchPayload();

  // now + delay, moved out of the night: before 9:00 to 9:00 that day, from 22:00 to 9:00 the
  // next day, local time.
  static int64_t fireDate(int64_t now, int64_t delay);
  // The body key of the daily-prize reminder for the day counter.
  static const char* dailyPrizeKey(uint32_t dayCounter);
  // Schedules every reminder whose condition holds, in order; the number scheduled.
  static uint32_t scheduleAll();
  // Removes every pending reminder.
  static void cancelAll();
  // A local calendar date as seconds since 1970 in the default time zone.
  static int64_t localTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute);
  static int64_t now();

private:
  static void schedule(const char* bodyKey, const char* payload, int64_t delay);
};
