// Service bridges: every call is counted and, in the "log" variant, written to the log.
#include "platform/host/kt_service_bridge.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <atomic>
#include <cstdarg>

namespace {
class KtBridgeVariant : public KtServiceBridge {
public:
  explicit KtBridgeVariant(bool log) : KtServiceBridge(log) {}
};

const char* orNull(const char* text) { return text ? text : "(null)"; }
} // namespace

namespace {
std::atomic<KtServiceBridge*> g_standardBridge{nullptr};
} // namespace

KtServiceBridge* KtServiceBridge::standard() { return g_standardBridge; }

void KtServiceBridge::setStandard(KtServiceBridge* bridge) { g_standardBridge = bridge; }

KtServiceBridge* KtServiceBridge::create(const char* name) {
  if (KtString::compare(name, "log") == 0) return new KtBridgeVariant(true);
  if (KtString::compare(name, "null") == 0) return new KtBridgeVariant(false);
  return nullptr;
}

void KtServiceBridge::note(const char* fmt, ...) {
  ++calls;
  if (!m_log) return;
  va_list args;
  va_start(args, fmt);
  KtLog::outputVa("SERVICES", fmt, args);
  va_end(args);
}

KtServiceHandle KtServiceBridge::createConfiguration(int64_t gameId, const char* apiKey, const char* playerId) {
  note("ab: configuration game %lld key %s player %s\n", static_cast<long long>(gameId), orNull(apiKey), orNull(playerId));
  return reinterpret_cast<KtServiceHandle>(m_nextHandle++ << 4);
}

KtServiceHandle KtServiceBridge::createClient(KtServiceHandle configuration) {
  note("ab: client from configuration %p%s\n", configuration, refuseClient ? " refused" : "");
  if (refuseClient || !configuration) return nullptr;
  return reinterpret_cast<KtServiceHandle>(m_nextHandle++ << 4);
}

KtServiceHandle KtServiceBridge::createMessageController(KtServiceHandle client, bool pushEnabled) {
  note("ab: message controller for client %p, push %s\n", client, pushEnabled ? "on" : "off");
  return client ? reinterpret_cast<KtServiceHandle>(m_nextHandle++ << 4) : nullptr;
}

void KtServiceBridge::recordSessionStart(KtServiceHandle client) {
  ++sessionStarts;
  note("ab: session start on client %p\n", client);
}

void KtServiceBridge::messageSetDeviceToken(KtServiceHandle controller, const char* token) {
  note("ab: controller %p device token %s\n", controller, orNull(token));
}

void KtServiceBridge::messagePushReceived(KtServiceHandle controller, const char* payload) {
  note("ab: controller %p push received, payload %s\n", controller, orNull(payload));
}

void KtServiceBridge::pushSetCredentials(const char* applicationToken, const char* applicationSecret) {
  note("push: application token %s, secret of %zu characters\n", orNull(applicationToken),
       KtString::length(applicationSecret));
}

void KtServiceBridge::pushRegisterDeviceToken(const char* token) { note("push: device token %s\n", orNull(token)); }

void KtServiceBridge::pushHandleRemoteNotification(const char* payload) {
  ++pushNotifications;
  note("push: remote notification, payload %s\n", orNull(payload));
}

void KtServiceBridge::registerForRemoteNotifications(int typeMask) {
  ++registrations;
  note("push: register for remote notifications, types %d\n", typeMask);
}

void KtServiceBridge::analyticsEvent(const char* name, const char* parameters) {
  ++analyticsEvents;
  note("analytics: event %s %s\n", orNull(name), orNull(parameters));
}

void KtServiceBridge::analyticsSession(const char* what) { note("analytics: session %s\n", orNull(what)); }

void KtServiceBridge::marketingContent(const char* what) { note("marketing: %s\n", orNull(what)); }

void KtServiceBridge::ratePromptConfigure(const char* appId, int daysUntilPrompt, int usesUntilPrompt,
                                          int significantEvents, int daysBeforeReminding, bool debug) {
  note("rate prompt: app %s, %d days, %d uses, %d events, remind after %d days, debug %s; launch\n", orNull(appId),
       daysUntilPrompt, usesUntilPrompt, significantEvents, daysBeforeReminding, debug ? "on" : "off");
}

void KtServiceBridge::ratePromptEnterForeground() {
  ++ratePromptForegrounds;
  note("rate prompt: entered foreground\n");
}
