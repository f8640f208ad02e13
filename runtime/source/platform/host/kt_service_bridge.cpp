// Service bridges: every call is counted and, in the "log" variant, written to the log.
#include "platform/host/kt_service_bridge.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_path.h"

#include <atomic>
#include <cstdarg>

namespace {
// Adds no behaviour of its own: the flag handed to the base is all that sets the "log" and "null"
// bridges apart.
class KtBridgeVariant : public KtServiceBridge {
public:
  explicit KtBridgeVariant(bool log) : KtServiceBridge(log) {}
};

// Passing null for %s is undefined in the printf family, so optional strings go through here on
// their way to note.
const char* orNull(const char* text) { return text ? text : "(null)"; }
} // namespace

namespace {
// Atomic so that one thread may install a bridge while another fetches it. It does not own the
// bridge: replacing it deletes nothing.
std::atomic<KtServiceBridge*> g_standardBridge{nullptr};
} // namespace

KtServiceBridge* KtServiceBridge::standard() { return g_standardBridge; }

void KtServiceBridge::setStandard(KtServiceBridge* bridge) { g_standardBridge = bridge; }

// The caller owns the new bridge. A name other than "log" or "null" gives null, and creating a
// bridge does not make it the standard one.
KtServiceBridge* KtServiceBridge::create(const char* name) {
  if (KtString::compare(name, "log") == 0) return new KtBridgeVariant(true);
  if (KtString::compare(name, "null") == 0) return new KtBridgeVariant(false);
  return nullptr;
}

// The count rises before the log test, so both variants count alike. Methods that keep a counter
// of their own raise it in addition to this one.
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
  // The handle is a running number dressed as a pointer: number 3 becomes 0x30. Nothing lies
  // behind it, so it may be compared or passed back but not dereferenced. All handle kinds draw on
  // the same counter, so a client and a content request get different values.
  return reinterpret_cast<KtServiceHandle>(m_nextHandle++ << 4);
}

// The call is noted before the refusal, so a refused attempt is still counted and logged. A null
// configuration also yields null, and neither case uses up a handle number.
KtServiceHandle KtServiceBridge::createClient(KtServiceHandle configuration) {
  note("ab: client from configuration %p%s\n", configuration, refuseClient ? " refused" : "");
  if (refuseClient || !configuration) return nullptr;
  return reinterpret_cast<KtServiceHandle>(m_nextHandle++ << 4);
}

// A null client gives a null controller, so a refused client carries through the chain of
// configuration, client and controller.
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
  // Just the length of the secret is passed on, so its text does not reach the log.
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

// The user pointer is kept as given and handed back as the listener's first argument. A null
// listener switches delivery off.
void KtServiceBridge::setABResourcesListener(ResourcesListener listener, void* user) {
  m_resourcesListener = listener;
  m_resourcesUser = user;
}

void KtServiceBridge::setABResourcesFile(const char* path) { m_abResourcesFile = path != nullptr ? path : ""; }

// Reads the whole file and then calls the listener on the calling thread. True means the listener
// was called; with no listener or no path set it returns false without counting a call.
bool KtServiceBridge::deliverABResources() {
  if (m_resourcesListener == nullptr || m_abResourcesFile.empty()) return false;
  note("ab: resources from %s\n", m_abResourcesFile.c_str());
  FILE* file = std::fopen(m_abResourcesFile.c_str(), "rb");
  if (file == nullptr) {
    KtLog::warning("SERVICES", "ab: cannot open the resources file %s\n", m_abResourcesFile.c_str());
    return false;
  }
  std::string text;
  char block[4096];
  // The size is tested before each append, so the text may pass the limit by at most one block.
  // That excess is how an oversized file is recognised, while one of exactly kMaxResourcesBytes is
  // accepted.
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0 && text.size() <= kMaxResourcesBytes) text.append(block, got);
  // fread returns 0 both at the end of the file and on an error, and ferror can tell them apart
  // only while the file is open.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || text.size() > kMaxResourcesBytes) {
    KtLog::warning("SERVICES", "ab: resources file %s unreadable or above %zu bytes\n", m_abResourcesFile.c_str(),
                   kMaxResourcesBytes);
    return false;
  }
  // The text belongs to the local string and is gone once this method returns, so a listener that
  // needs it later must copy it.
  m_resourcesListener(m_resourcesUser, text.c_str());
  return true;
}

void KtServiceBridge::contentOpen(const char* appToken, const char* appSecret) {
  ++contentOpens;
  note("content: open, token %s, secret of %zu characters\n", orNull(appToken), KtString::length(appSecret));
}

KtServiceHandle KtServiceBridge::contentRequest(const char* placement) {
  note("content: request for %s\n", orNull(placement));
  return reinterpret_cast<KtServiceHandle>(m_nextHandle++ << 4);
}

void KtServiceBridge::contentPreload(KtServiceHandle request) {
  ++contentPreloads;
  note("content: preload %p\n", request);
}

void KtServiceBridge::contentSend(KtServiceHandle request) {
  ++contentSends;
  note("content: send %p\n", request);
}

void KtServiceBridge::contentCancel(KtServiceHandle request) { note("content: cancel %p\n", request); }

void KtServiceBridge::ratePromptConfigure(const char* appId, int daysUntilPrompt, int usesUntilPrompt,
                                          int significantEvents, int daysBeforeReminding, bool debug) {
  note("rate prompt: app %s, %d days, %d uses, %d events, remind after %d days, debug %s; launch\n", orNull(appId),
       daysUntilPrompt, usesUntilPrompt, significantEvents, daysBeforeReminding, debug ? "on" : "off");
}

void KtServiceBridge::ratePromptEnterForeground() {
  ++ratePromptForegrounds;
  note("rate prompt: entered foreground\n");
}

void KtServiceBridge::ratePromptRateNow() {
  ++ratePromptRatings;
  note("rate prompt: store page opened\n");
}

// Keeps just the latest answer; an earlier one is overwritten.
void KtServiceBridge::ratePromptAnswer(int answer) {
  ratePromptLastAnswer = answer;
  note("rate prompt: pop-up answer %d\n", answer);
}

KtServiceBridge::~KtServiceBridge() {
  if (m_logFile != nullptr) std::fclose(m_logFile);
}

// Closes the current file and forgets an earlier failure, so the next clientCall of a logging
// bridge opens the new path. A null or empty path selects the default in the documents folder.
// Setting the same path again starts that file afresh, since it is opened for writing from the
// beginning.
void KtServiceBridge::setAnalyticsLogPath(const char* path) {
  if (m_logFile != nullptr) std::fclose(m_logFile);
  m_logFile = nullptr;
  m_logFailed = false;
  m_logPath = path != nullptr ? path : "";
}

// Appends a quoted JSON string, or the bare word null for a null pointer, so a missing value
// differs from an empty one.
void KtServiceBridge::appendJson(std::string& out, const char* text) {
  if (text == nullptr) {
    out += "null";
    return;
  }
  out += '"';
  for (const char* c = text; *c != 0; ++c) {
    // Without the unsigned type, bytes above 0x7F could be negative, pass the test for control
    // characters and be escaped. As it is, UTF-8 text goes through unchanged.
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      out += escaped;
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += '"';
}

// Builds one JSON object per call, for example
// {"client":"analytics","call":"logEvent","name":"start","parameters":{"level":"3"}}. It does not
// go through note, so it raises the call count itself.
void KtServiceBridge::clientCall(const char* client, const char* call, const char* name, const KtServicePair* pairs,
                                 int count) {
  ++calls;
  if (KtString::compare(client, "analytics") == 0 && KtString::compare(call, "logEvent") == 0) ++analyticsEvents;
  std::string line = "{\"client\":";
  appendJson(line, client);
  line += ",\"call\":";
  appendJson(line, call);
  line += ",\"name\":";
  appendJson(line, name);
  line += ",\"parameters\":{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ',';
    // A JSON key must be a string, so a null key becomes "", whereas a null value is written as
    // null.
    appendJson(line, pairs[i].key != nullptr ? pairs[i].key : "");
    line += ':';
    appendJson(line, pairs[i].value);
  }
  line += "}}";
  // Without logging the line is kept in memory, and the list grows by one with each call.
  if (!m_log) {
    lines.push_back(std::move(line));
    return;
  }
  KtLog::outputArgs("SERVICES", "%s\n", line.c_str());
  // The file is opened at the first line that needs it. After a failure the flag stops further
  // attempts, and with them repeated warnings, until setAnalyticsLogPath clears it.
  if (m_logFile == nullptr && !m_logFailed) {
    if (m_logPath.empty()) m_logPath = std::string(KtPath::getDocumentsFolder()) + "/" + kAnalyticsLogName;
    m_logFile = std::fopen(m_logPath.c_str(), "w");
    if (m_logFile == nullptr) {
      m_logFailed = true;
      KtLog::warning("SERVICES", "Cannot write the analytics log %s\n", m_logPath.c_str());
    }
  }
  if (m_logFile == nullptr) return;
  std::fputs(line.c_str(), m_logFile);
  std::fputc('\n', m_logFile);
  // Flushed after each line, so that another reader sees whole lines at once and an abrupt end of
  // the process does not lose them.
  std::fflush(m_logFile);
}
