// The outside service clients the shell calls (A/B testing with its in-app message controller,
// the marketing push provider, the push registration, and the analytics, A/B-testing, ad,
// attribution and offer-wall clients' calls, the marketing-content client and the A/B client's
// resources): "log" writes each call to the log and does nothing
// else; "null" only counts. Neither contacts anything. The clients' calls are JSON lines: "log"
// writes them to the run's analytics log, "null" keeps them in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct KtServicePair {
  const char* key;
  const char* value;
};

using KtServiceHandle = void*;

class KtServiceBridge {
public:
  // "log" or "null"; null for an unknown name (the caller owns the result).
  static KtServiceBridge* create(const char* name);
  // The process's bridge (the host services' one), null when none is installed; the caller of
  // setStandard keeps ownership.
  static KtServiceBridge* standard();
  static void setStandard(KtServiceBridge* bridge);
  const char* name() const { return m_log ? "log" : "null"; }

  // A/B-testing client.
  KtServiceHandle createConfiguration(int64_t gameId, const char* apiKey, const char* playerId);
  // Null when refuseClient is set (the client could not be started).
  KtServiceHandle createClient(KtServiceHandle configuration);
  KtServiceHandle createMessageController(KtServiceHandle client, bool pushEnabled);
  void recordSessionStart(KtServiceHandle client);
  void messageSetDeviceToken(KtServiceHandle controller, const char* token);
  void messagePushReceived(KtServiceHandle controller, const char* payload);
  // Marketing push provider.
  void pushSetCredentials(const char* applicationToken, const char* applicationSecret);
  void pushRegisterDeviceToken(const char* token);
  void pushHandleRemoteNotification(const char* payload);
  // The platform's registration for remote notifications (type mask: badge 1, sound 2, alert 4).
  void registerForRemoteNotifications(int typeMask);
  // A/B-testing client's resources: the text of the JSON file named here (from the
  // configuration) handed to the listener, as the client does when its resources arrive.
  using ResourcesListener = void (*)(void* user, const char* text);
  void setABResourcesListener(ResourcesListener listener, void* user);
  void setABResourcesFile(const char* path);
  const std::string& abResourcesFile() const { return m_abResourcesFile; }
  // False, logged, without a listener or a file, or when the file cannot be read whole (files
  // above kMaxResourcesBytes are refused unread).
  bool deliverABResources();
  static constexpr size_t kMaxResourcesBytes = 1u << 20;
  // Marketing-content client: a session opened per resume, content requests by placement that
  // are preloaded, sent (shown) and cancelled. Each call is logged.
  void contentOpen(const char* appToken, const char* appSecret);
  KtServiceHandle contentRequest(const char* placement);
  void contentPreload(KtServiceHandle request);
  void contentSend(KtServiceHandle request);
  void contentCancel(KtServiceHandle request);
  // How the client answers a sent request, by script ("Services.MarketingContent.answer" or a
  // test): "dismissed", "reward NAME", "purchase PRODUCT" or "failure"; empty: it never answers.
  std::string contentAnswer;
  // Rate-this-app prompt: configuration with a launch, and a foreground entry.
  void ratePromptConfigure(const char* appId, int daysUntilPrompt, int usesUntilPrompt, int significantEvents,
                           int daysBeforeReminding, bool debug);
  void ratePromptEnterForeground();
  // The store page opened now, and the answer of the game's own rate pop-up (0 decline, 1 rate, 2 later).
  void ratePromptRateNow();
  void ratePromptAnswer(int answer);
  // One call of an outside client as the line {"client":..,"call":..,"name":..,"parameters":{..}}
  // (texts escaped; a null name or value is JSON null).
  void clientCall(const char* client, const char* call, const char* name, const KtServicePair* pairs, int count);
  // Appends text as a JSON string: quotes, backslashes and control characters escaped.
  static void appendJson(std::string& out, const char* text);
  // Where "log" writes the client lines (truncated at the first line of the run); the default is
  // kAnalyticsLogName in the documents folder.
  void setAnalyticsLogPath(const char* path);
  static constexpr const char* kAnalyticsLogName = "analytics_log.jsonl";
  ~KtServiceBridge();
  KtServiceBridge(const KtServiceBridge&) = delete;
  KtServiceBridge& operator=(const KtServiceBridge&) = delete;

  std::vector<std::string> lines;  // the client lines ("null" variant)

  bool refuseClient = false;
  int calls = 0;
  int sessionStarts = 0;
  int registrations = 0;
  int pushNotifications = 0;
  int analyticsEvents = 0;  // the analytics client's logEvent calls
  int ratePromptForegrounds = 0;
  int ratePromptRatings = 0;  // store pages opened
  int ratePromptLastAnswer = -1;
  int contentOpens = 0;
  int contentPreloads = 0;
  int contentSends = 0;

protected:
  explicit KtServiceBridge(bool log) : m_log(log) {}

private:
  void note(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool m_log;
  uintptr_t m_nextHandle = 1;
  std::string m_logPath;
  FILE* m_logFile = nullptr;
  bool m_logFailed = false;
  ResourcesListener m_resourcesListener = nullptr;
  void* m_resourcesUser = nullptr;
  std::string m_abResourcesFile;
};
