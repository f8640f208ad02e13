// The analytics manager of the main thread: starts the outside service clients and passes them
// every event, as its parameter text "key^value^..." (a "^" or "\" inside a value comes escaped
// with "\"). One instance per process, made on the main thread.
#pragma once

#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cstdint>
#include <string>

class KtServiceBridge;
class KtUserDefaults;

class AnalyticsManager {
public:
  static constexpr const char* kLastVersionKey = "LastVersionPlayed";
  static constexpr const char* kMarketingSwitchKey = "marketing_content_enabled";
  static constexpr int kMaxAnalyticsPairs = 9;
  static constexpr int kMaxABTestingPairs = 10;
  static constexpr int kDateLength = 19;  // "yyyy/MM/dd HH:mm:ss"

  // Makes the instance unless one exists. Null arguments take the standard defaults and bridge and
  // the bundle's short version.
  static void create(KtUserDefaults* defaults = nullptr, KtServiceBridge* bridge = nullptr,
                     const char* shortVersion = nullptr);
  static void destroy();
  static AnalyticsManager* get() { return s_instance.load(); }
  // Calendar seconds for the event stamps and SubEventIDs (tests fix it); null reads the clock.
  static void setClock(int32_t (*now)()) { s_now = now; }
  // The local time of the clock formatted "yyyy/MM/dd HH:mm:ss" into out (kDateLength + 1 bytes).
  static void formatNow(char* out);

  void setEnabled(bool enabled);
  bool isEnabled() const { return m_enabled.load(); }
  bool hasUpdatedSinceLastLaunch() const { return m_updated; }
  void onAppPause();
  void onAppResume();
  // 32 lower-case hex digits of the MD5 of the player UUID, the formatted date and the name.
  void generateUniqueSubEventID(const char* name, char out[33]) const;
  void logEvent(const char* name);
  void logEvent(const char* name, const char* args, bool isUserProperty);
  void logPurchaseWithVirtualCurrency(const char* item, int quantity, int cost, int currency);
  void logGiftedVirtualCurrency(int currency, int amount);

  void setGameStateDescription(const char* text);
  std::string gameStateDescription();
  bool UseProductionServer = false;
  const char* playerUUID() const { return m_uuid.c_str(); }

  // Splits an event's parameter text into pieces at every unescaped "^", taking the escapes out.
  static int splitParams(const char* args, std::string* pieces, int capacity);
  // The A/B-testing payload of the pairs: "{ "k" :"v","k2" :"v2" }", keys and values escaped.
  static std::string buildJson(const std::string* pieces, int pairs);

private:
  AnalyticsManager(KtUserDefaults* defaults, KtServiceBridge* bridge, const char* shortVersion);
  bool marketingOn() const;
  bool hasABTesting() const;

  static std::atomic<AnalyticsManager*> s_instance;
  static int32_t (*s_now)();
  KtUserDefaults* m_defaults;
  KtServiceBridge* m_bridge;
  std::atomic<bool> m_enabled{false};
  bool m_updated = false;
  std::string m_uuid;
  KtMutex m_descriptionLock;
  std::string m_description;
};
