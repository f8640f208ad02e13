// The one object in front of the A/B-testing client: consent, account choice, player id, and
// the C functions through which the game and the delegate reach it.
#pragma once

#include "platform/host/kt_service_bridge.h"

#include <cstdint>

class KtHostEventQueue;
class KtUserDefaults;

class AnalyticsInterface {
public:
  static constexpr int kDevicePrefixCount = 16;
  static constexpr const char* kPreferenceKey = "send_analytics_preference";
  static constexpr const char* kVendorIdKey = "identifier_for_vendor";

  AnalyticsInterface(KtUserDefaults& defaults, KtServiceBridge& bridge, KtHostEventQueue& mainQueue);
  // The steps of init: player id, developer device, consent, then the client and its controller.
  void init(const char* deviceName);
  // True when the lower-cased name begins with one of the developer-device prefixes.
  static bool isDevDevice(const char* deviceName);

  KtServiceHandle ABTesting = nullptr;
  KtServiceHandle ABTestingMessages = nullptr;
  char PlayerUUID[37] = {};
  bool Enabled = false;
  bool IsDevDevice = false;

  // The property setters; the fields above are their getters. A longer id keeps its first 36 characters.
  void setABTesting(KtServiceHandle client) { ABTesting = client; }
  void setABTestingMessages(KtServiceHandle controller) { ABTestingMessages = controller; }
  void setPlayerUUID(const char* id);
  void setEnabled(bool enabled) { Enabled = enabled; }
  void setIsDevDevice(bool dev) { IsDevDevice = dev; }

  KtServiceBridge& bridge() const { return m_bridge; }
  KtHostEventQueue& mainQueue() const { return m_mainQueue; }

private:
  void loadPlayerId();
  KtUserDefaults& m_defaults;
  KtServiceBridge& m_bridge;
  KtHostEventQueue& m_mainQueue;
};

// Creates the shared instance once (later calls keep the first); deviceName null: the host name.
void ktAnalyticsCreate(KtUserDefaults& defaults, KtServiceBridge& bridge, KtHostEventQueue& mainQueue,
                       const char* deviceName = nullptr);
// Ends the shared instance (process shutdown, tests); the registration request may be made again after.
void ktAnalyticsDestroy();
AnalyticsInterface* ktAnalyticsGetInstance();
KtServiceHandle ktAnalyticsGetClient();
KtServiceHandle ktAnalyticsGetMessageController();
const char* ktAnalyticsGetPlayerId();
bool ktAnalyticsIsEnabled();
bool ktAnalyticsIsDevDevice();
// The first call queues one registration for badge, sound and alert (7) on the main queue.
void ktAnalyticsRegisterForRemoteNotifications();
