// The logging bridges to the services outside the game.
#include "ui/framework/ui_service_bridges.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/analytics/kova_promo.h"
#include "framework/analytics_events.h"
#include "framework/dialogs/rate_app.h"
#include "framework/local_notifications.h"
#include "framework/message_system.h"
#include "framework/game_module.h"
#include "framework/game_services.h"
#include "framework/online/sign_in_game_centre.h"
#include "framework/players_system.h"
#include "framework/store_catalogue.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_system.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {
// Passes requests from the UI and the marketing commands on to the rating prompt, the message bus,
// the pop-ups, the network and the analytics. A request is written down through record before its
// service is looked up, so it shows in the call log even when that service is absent and nothing
// further happens. Services reached by pointer are fetched again for each call instead of being
// kept. The two install functions work the other way round: they give the reminders and the promo
// bridge callbacks into the UI, and withdraw them when called with false.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...) {
  // Holds 159 characters and the terminator; vsnprintf cuts a longer line short instead of
  // overrunning.
  char line[160];
  va_list args;
  va_start(args, format);
  (void)vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  KtLog::outputArgs("GAME", "UI services: %s\n", line);
  // Formatted once above, so the log and the call log hold the same text; tests match on this
  // string, so changing a format changes what they read.
  UiCallLog::record("services", line);
}
} // namespace

void RateAppPrompt::triggerAction(int32_t action) {
  record("rate %d", action);
  RateApp::answerPopup(action);
}

// With false, the default-constructed Sources replaces the callbacks set earlier, so none of them
// stays in use after the UI system stops.
void UiNotificationSources::install(bool installed) {
  LocalNotifications::Sources sources;
  if (installed) {
    sources.localise = &UiCommon::localised;
    sources.now = [] {
      // Looked up at each call, as UiCommon may be gone by then; the device's clock then stands in
      // for the UI's.
      const UiCommon* common = UiCommon::instance();
      return static_cast<int64_t>(common != nullptr ? common->getCurrentTime() : static_cast<int32_t>(std::time(nullptr)));
    };
    sources.welcomePackTimeLeft = [] {
      const UiCommon* common = UiCommon::instance();
      const int32_t pack = UiCommon::getWelcomePackOfferId();
      // -1 means there is no active offer or no UiCommon, which keeps it apart from an offer with
      // 0 seconds left.
      return common != nullptr && common->isOfferActive(pack) ? common->getOfferTimeLeft(pack) : -1.0f;
    };
  }
  LocalNotifications::setSources(sources);
}
namespace {
// The marketing commands' entry points. The object has no state of its own and finds its UI target
// at each call; when that target is null, the command ends after being recorded.
class UiPromoShopHooks final : public KovaShopHooks {
public:
  void openShop(int32_t shopCategory, int32_t item, bool showItem) override {
    record("shop %d %d %d", shopCategory, item, showItem ? 1 : 0);
    UiShopRequest request(shopCategory, item, 0, showItem ? 1 : 0, 0);
    if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, request);
  }
  void requestPackPurchase(int32_t category, int32_t pack) override {
    record("pack purchase %d %d", category, pack);
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestPackPurchase(category, pack);
  }
  void facebookLike() override {
    record("facebook like");
    if (UiFacebookFlow* flow = UiFacebookFlow::instance()) flow->startLike(0);  // ignored while the flow is busy
  }
  bool isSecondDisplayConnected() const override {
    const UiSystem* ui = UiSystem::instance();
    return ui != nullptr && ui->isSecondDisplayConnected();
  }
};
// The promo bridge is given this object's address, so it has static storage and outlives each
// install and uninstall.
UiPromoShopHooks g_shopHooks;
} // namespace

void UiPromoPlacements::installShopHooks(bool installed) { KovaPromoBridge::setShopHooks(installed ? &g_shopHooks : nullptr); }

void UiPromoPlacements::promptUnlimitedEnergy() {
  record("placement %d", 9);
  AnalyticsEvents::promptUnlimitedEnergy();
}
void UiGameCenter::open() {
  record("game center open");
  if (SignInGameCentre* service = SignInGameCentre::get()) service->openGameCenter();
}
namespace {
// Null when there is no game module, and possibly also when the module has no network system, so
// callers test the result before using it.
network::NetworkSystem* networkSystem() {
  GameModule* game = GameModule::getInstance();
  return game != nullptr ? game->getNetworkSystem() : nullptr;
}
} // namespace

void UiNetworkRequests::startNetworking(int32_t mode) {
  record("start networking %d", mode);
  // The mode is narrowed to eight bits, so it must lie in 0 to 255: 256 would be recorded as 256
  // but start mode 0. The start's result is dropped, so the UI does not learn of a failure here.
  if (network::NetworkSystem* network = networkSystem()) (void)network->startNetworking(static_cast<uint8_t>(mode));
}
void UiNetworkRequests::stopNetworking(int32_t flag) {
  record("stop networking %d", flag);
  if (network::NetworkSystem* network = networkSystem()) network->stopNetworking(flag != 0);
}

void UiAnalytics::reportPurchase(const Player* player, int32_t category, int32_t pack, int32_t currency, float price) {
  // The record rounds the price to a whole number, so 4.99 is recorded as 5; the analytics call
  // below gets the unrounded float.
  record("purchase %d %d %d %.0f", category, pack, currency, static_cast<double>(price));
  AnalyticsEvents::logPurchaseConfirmed(player, category, pack, currency, price);
}
void UiAnalytics::reportPackDelivered(const Player* player, int32_t pack) {
  record("delivered %d", pack);
  AnalyticsEvents::logPackDelivered(player, pack);
}
// The balance goes into the record only. The analytics report takes its time left and price from
// the welcome pack's offer id, read at the time of the call.
void UiAnalytics::reportWelcomeOfferPurchase(const Player* player, uint32_t balance) {
  record("welcome purchase %u", balance);
  const int32_t pack = UiCommon::getWelcomePackOfferId();
  const UiCommon* common = UiCommon::instance();
  // Without UiCommon the time left is reported as 0, not the -1 the reminders use.
  AnalyticsEvents::logWelcomeOfferPurchased(player, common != nullptr ? common->getOfferTimeLeft(pack) : 0.0f,
                                            static_cast<int32_t>(StoreCatalogue().getPrice(pack)));
}
void UiAnalytics::logNotificationResponse(int32_t kind, const char* response) {
  record("response %d %s", kind, response);
  // A negative kind is recorded but not reported, as the cast would turn -1 into 4294967295.
  if (kind >= 0) AnalyticsEvents::logNotificationResponse(PlayersSystem::findLocalPlayer(0), static_cast<uint32_t>(kind), response);
}
void UiAnalytics::logOutOfSessionsHit(float rechargeTimeLeft, const char* response) {
  record("out of sessions %.0f %s", static_cast<double>(rechargeTimeLeft), response);
  // The cast drops the fraction while the record rounds it: 90.7 is reported as 90 but recorded as
  // 91.
  AnalyticsEvents::logOutOfSessionsHit(PlayersSystem::findLocalPlayer(0), static_cast<int32_t>(rechargeTimeLeft), response);
}
void UiAnalytics::reportVipOfferViewed(const char* choice) {
  record("vip offer %s", choice);
  // The VIP state is read now, so it is the state at the time of the report, not when the offer
  // was opened.
  AnalyticsEvents::logVipOfferViewed(PlayersSystem::findLocalPlayer(0), choice, UiCommon::isVip());
}
void UiAnalytics::reportWelcomeOfferViewed(const char* choice) {
  record("welcome offer %s", choice);
  AnalyticsEvents::logWelcomeOfferViewed(PlayersSystem::findLocalPlayer(0), choice);
}
void UiAnalytics::reportManualSessionRefill(int32_t energy) {
  record("session refill %d", energy);
  AnalyticsEvents::logManualSessionRefill(PlayersSystem::findLocalPlayer(0), energy);
}
void UiAnalytics::reportDriverChange(int32_t previousDriver, int32_t driver) {
  // Recorded even when both drivers are the same: 3 and 3 gives "driver change 3 3" and no
  // analytics report.
  record("driver change %d %d", previousDriver, driver);
  // the profile already holds the new driver, which the report names
  if (previousDriver != driver) AnalyticsEvents::logDriverSelected(PlayersSystem::findLocalPlayer(0), previousDriver);
}
