// The rate-this-app prompt: its configuration, the settings page's rate button, the front-end
// trigger and the answers of the game's own rate pop-up, each reported as "SOCIAL_RateApp".
#pragma once

#include "framework/analytics_events.h"

#include <cstdint>

// "SOCIAL_RateApp": "SubEventID" (when one is given), "Source", "Action".
class RateAppAnalyticsEvent final : public AnalyticsEvent {
public:
  RateAppAnalyticsEvent(const char* source, const char* action) : m_source(source), m_action(action) {}
  const char* name() const override { return "SOCIAL_RateApp"; }
  bool appendParams(char* dst, char* end, const char* subEventId) const override;

private:
  const char* m_source;
  const char* m_action;
};

class RateApp {
public:
  // The pop-up's answers.
  enum Answer : int32_t { kDecline = 0, kRate = 1, kLater = 2 };
  struct Settings {
    int32_t daysUntilPrompt = 2;
    int32_t usesUntilPrompt = 5;
    int32_t significantEventsUntilPrompt = -1;
    int32_t daysBeforeReminding = 2;
  };
  // Sets the store id (9 digits) and the rules, debug off, and reports a launch that may not prompt.
  static void configure(const char* storeId, const Settings& settings);
  // The settings page's button: reported, then the store page opens now.
  static void rateFromSettings();
  // The application came to the foreground (the prompt may ask).
  static void onFrontEnd();
  // The game's pop-up: reported ("Decline", "To App Store", "Later", "Unknown"), then passed on.
  static void answerPopup(int32_t answer);
  // The action text of an answer.
  static const char* actionText(int32_t answer);
};
