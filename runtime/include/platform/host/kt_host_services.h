// The host stand-ins the shell runs over, each chosen by name; tests take the null variants.
#pragma once

#include "base/core/kt_error.h"
#include "platform/host/kt_host_event.h"
#include "platform/host/kt_host_screen.h"
#include "platform/host/kt_main_queue.h"

#include <cstdint>

class KtAchievementService;
class KtFrameClock;
class KtGlHost;
class KtHostDialogs;
class KtNotificationScheduler;
class KtServiceBridge;
class KtUserDefaults;
class KtUserService;

struct KtHostConfig {
  const char* gl = "egl";          // "egl" | "null"
  const char* clock = "system";    // "system" | "null"
  const char* defaults = "file";   // "file" | "null"
  const char* services = "log";    // "log" | "null"
  uint64_t displayPeriodNs = 0;    // the display's refresh period; 0 keeps 60 Hz
  const char* sound = "host";      // the sound kit: "host" | "null" (refuses to start)
  const char* achievements = "file";  // the achievement service: "file" | "null" (never signed in)
  const char* users = "host";      // the user service: "host" | "null" (no users)
  const char* peers = "udp";       // peer sessions: "udp" (loopback ports) | "null" (never connects)
  const char* dialogs = "host";    // the own dialogs: "host" (log lines, mail to a folder) | "null"
  const char* notifications = "file";  // local notifications: "file" (a JSON schedule) | "null"
  int32_t screenWidth = 1024;      // the device's own screen, points (pixels at content scale 1)
  int32_t screenHeight = 768;

  static KtHostConfig nullVariants() {
    return {"null", "null", "null", "null", 0, "null", "null", "null", "null", "null", "null"};
  }
};

class KtHostServices {
public:
  // 22 with a log line when a name is unknown; the defaults are loaded (a bad file is logged, not fatal).
  [[nodiscard]] static KtErrorCode create(const KtHostConfig& config, KtHostServices*& out);
  ~KtHostServices();
  KtHostServices(const KtHostServices&) = delete;
  KtHostServices& operator=(const KtHostServices&) = delete;

  // A new display-link clock of the configured variant (the caller owns it).
  KtFrameClock* createFrameClock() const;

  KtGlHost* gl = nullptr;
  KtUserDefaults* defaults = nullptr;
  KtServiceBridge* services = nullptr;
  KtAchievementService* achievements = nullptr;
  KtUserService* users = nullptr;
  KtHostDialogs* dialogs = nullptr;
  KtNotificationScheduler* notifications = nullptr;
  KtHostEventQueue events;
  KtMainQueue mainQueue;  // blocks queued for the main thread, run with the events
  KtHostScreens screens;
  bool freeRunning = false;  // display links run without waiting (benchmarks)
  uint64_t displayPeriodNs = 0;  // from the configuration

private:
  KtHostServices() = default;
  char m_clockName[16] = {};
};
