// The game's analytics events and the calls to the platform's analytics, marketing and
// rate-prompt packages, made through the host's service bridge (each also logged on "GAME").
#pragma once

#include <cstdint>

class Player;

struct AnalyticsParameter {
  const char* key;
  const char* value;
};

class AnalyticsEvents {
public:
  static constexpr uint32_t kMaxText = 512;

  // Formats the parameters as "key^value^" texts (cut at kMaxText) and dispatches the event.
  static void send(const char* name, const AnalyticsParameter* parameters, uint32_t count);
  // The application start-up events, and the pause and resume of the session.
  static void sendStartup();
  static void sendPause();
  static void sendResume();
  // Adds amount to one of the player's session counters; nothing for a null player or a counter
  // out of range.
  static void addSessionCounter(Player* player, uint32_t counter, int32_t amount);
};

// The analytics manager and the marketing-content package.
class AnalyticsManager {
public:
  static void start();
  static void pause();
  static void resume();
  static void startMarketingContent();
  static void pauseMarketingContent();
  static void resumeMarketingContent();
};

// The rate-this-app prompt package.
class RatePrompt {
public:
  // Configures the package and reports a launch.
  static void configure(const char* appId, int daysUntilPrompt, int usesUntilPrompt, int significantEvents,
                        int daysBeforeReminding, bool debug);
  static void onEnterForeground();
};
