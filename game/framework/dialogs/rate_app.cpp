// The rate prompt over the platform's rate-this-app client; every report goes out before the
// client hears of it.
#include "rate_app.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_service_bridge.h"

// Reports the rate prompt's steps and passes them to the platform client; without a client the
// report or log line still goes out and nothing else happens. appendParams chains its fields, each
// append starting where the last one ended, and succeeds when the final position is not null.
bool RateAppAnalyticsEvent::appendParams(char* dst, char* end, const char* subEventId) const {
  if (subEventId != nullptr && subEventId[0] != '\0') dst = AnalyticsEvents::appendString("SubEventID", subEventId, dst, end);
  dst = AnalyticsEvents::appendString("Source", m_source, dst, end);
  dst = AnalyticsEvents::appendString("Action", m_action, dst, end);
  return dst != nullptr;
}

void RateApp::configure(const char* storeId, const Settings& settings) {
  // The null id is replaced for the log line alone; the client gets it as passed.
  KtLog::outputArgs("GAME", "RateApp: configured for app %s\n", storeId != nullptr ? storeId : "(null)");
  if (KtServiceBridge* client = KtServiceBridge::standard())
    client->ratePromptConfigure(storeId, settings.daysUntilPrompt, settings.usesUntilPrompt,
                                settings.significantEventsUntilPrompt, settings.daysBeforeReminding, false);
}

void RateApp::rateFromSettings() {
  AnalyticsEvents::send(RateAppAnalyticsEvent("Settings Panel", "To App Store"));
  if (KtServiceBridge* client = KtServiceBridge::standard()) client->ratePromptRateNow();
}

void RateApp::onFrontEnd() {
  KtLog::outputArgs("GAME", "RateApp: entered foreground\n");
  if (KtServiceBridge* client = KtServiceBridge::standard()) client->ratePromptEnterForeground();
}

// A value outside the three answers gives "Unknown", so answerPopup(3) reports "Unknown" and still
// hands 3 to the client.
const char* RateApp::actionText(int32_t answer) {
  switch (answer) {
  case kDecline: return "Decline";
  case kRate: return "To App Store";
  case kLater: return "Later";
  default: return "Unknown";
  }
}

void RateApp::answerPopup(int32_t answer) {
  AnalyticsEvents::send(RateAppAnalyticsEvent("Popup", actionText(answer)));
  if (KtServiceBridge* client = KtServiceBridge::standard()) client->ratePromptAnswer(answer);
}
