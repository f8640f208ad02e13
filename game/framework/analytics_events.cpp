// Analytics, marketing and rate-prompt calls over the standard service bridge.
#include "analytics_events.h"

#include "base/core/kt_log.h"
#include "player.h"
#include "platform/host/kt_service_bridge.h"

#include <cstdio>

namespace {
KtServiceBridge* bridge() { return KtServiceBridge::standard(); }
} // namespace

void AnalyticsEvents::send(const char* name, const AnalyticsParameter* parameters, uint32_t count) {
  char text[kMaxText] = {};
  size_t used = 0;
  for (uint32_t i = 0; i < count && used < sizeof(text); ++i) {
    const int n = std::snprintf(text + used, sizeof(text) - used, "%s^%s^", parameters[i].key ? parameters[i].key : "",
                                parameters[i].value ? parameters[i].value : "");
    if (n < 0) break;
    used += static_cast<size_t>(n);
  }
  KtLog::outputArgs("GAME", "Analytics: %s %s\n", name ? name : "(null)", text);
  if (KtServiceBridge* services = bridge()) services->analyticsEvent(name, text);
}

void AnalyticsEvents::sendStartup() { send("APP_Startup", nullptr, 0); }
void AnalyticsEvents::sendPause() { send("APP_Pause", nullptr, 0); }
void AnalyticsEvents::sendResume() { send("APP_Resume", nullptr, 0); }

void AnalyticsEvents::addSessionCounter(Player* player, uint32_t counter, int32_t amount) {
  if (player != nullptr && counter < Player::kSessionCounters) player->sessionCounters[counter] += amount;
}

void AnalyticsManager::start() {
  if (KtServiceBridge* services = bridge()) services->analyticsSession("start");
}
void AnalyticsManager::pause() {
  if (KtServiceBridge* services = bridge()) services->analyticsSession("pause");
}
void AnalyticsManager::resume() {
  if (KtServiceBridge* services = bridge()) services->analyticsSession("resume");
}
void AnalyticsManager::startMarketingContent() {
  if (KtServiceBridge* services = bridge()) services->marketingContent("start");
}
void AnalyticsManager::pauseMarketingContent() {
  if (KtServiceBridge* services = bridge()) services->marketingContent("pause");
}
void AnalyticsManager::resumeMarketingContent() {
  if (KtServiceBridge* services = bridge()) services->marketingContent("resume");
}

void RatePrompt::configure(const char* appId, int daysUntilPrompt, int usesUntilPrompt, int significantEvents,
                           int daysBeforeReminding, bool debug) {
  KtLog::outputArgs("GAME", "RatePrompt: configured for app %s\n", appId ? appId : "(null)");
  if (KtServiceBridge* services = bridge())
    services->ratePromptConfigure(appId, daysUntilPrompt, usesUntilPrompt, significantEvents, daysBeforeReminding, debug);
}

void RatePrompt::onEnterForeground() {
  KtLog::outputArgs("GAME", "RatePrompt: entered foreground\n");
  if (KtServiceBridge* services = bridge()) services->ratePromptEnterForeground();
}
