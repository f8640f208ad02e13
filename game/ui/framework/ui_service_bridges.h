// The services outside the game that the pop-ups and the store reach: the app-rating prompt,
// the marketing content, the Game Center sign-in, the network's start and stop, and the
// analytics reports that have no report of their own yet. Each logs what it is asked on "GAME"
// and records it in the UI call log ("services", "rate 1"...), so tests read what was asked.
#pragma once

#include <cstdint>

class Player;

class RateAppPrompt {
public:
  // 0 decline, 1 to the store page, 2 later: reported and passed to the rate prompt.
  static void triggerAction(int32_t action);
};

// What the reminders read of the UI (texts, the UI's clock, the welcome pack's time left),
// installed while the UI system runs.
class UiNotificationSources {
public:
  static void install(bool installed);
};

// The marketing placements the pop-ups ask for, recorded and passed to the analytics' prompts.
class UiPromoPlacements {
public:
  static void promptUnlimitedEnergy();
  // The marketing commands' ways into the UI (shop page, pack purchase, like, second display),
  // installed while the UI system runs.
  static void installShopHooks(bool installed);
};

// The pop-up's way to Game Center: the service opens the platform's Game Center.
class UiGameCenter {
public:
  static void open();
};

// The network system's start (0 LAN over UDP, 1 GameKit) and stop, as the UI asks for them.
class UiNetworkRequests {
public:
  static void startNetworking(int32_t mode);
  static void stopNetworking(int32_t flag);
};

class UiAnalytics {
public:
  // The purchase as confirmed (before the pack is granted), then the pack once delivered.
  static void reportPurchase(const Player* player, int32_t category, int32_t pack, int32_t currency, float price);
  static void reportPackDelivered(const Player* player, int32_t pack);
  static void reportWelcomeOfferPurchase(const Player* player, uint32_t balance);
  // kind 2: the rating prompt. This and the out-of-sessions answer reach the lead player's
  // "MONE_" reports too.
  static void logNotificationResponse(int32_t kind, const char* response);
  static void logOutOfSessionsHit(float rechargeTimeLeft, const char* response);
  static void reportVipOfferViewed(const char* choice);
  static void reportWelcomeOfferViewed(const char* choice);
  static void reportManualSessionRefill(int32_t energy);
  static void reportDriverChange(int32_t previousDriver, int32_t driver);
};
