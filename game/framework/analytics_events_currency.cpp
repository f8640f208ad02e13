// The economy's currency report: every coin and gem change of the main local player, counted by
// reason and sent as "MONE_" events; the race's coin reasons are held until its results.
#include "analytics_events.h"

#include "base/core/kt_log.h"
#include "game_service_stand_ins.h"
#include "player.h"
#include "players_system.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {
// A whole amount for the counters and the bridge: amounts come from game data, so one past the
// int range (or not a number) is cut, never converted as it stands.
int32_t wholeAmount(float amount) {
  if (!(amount == amount)) return 0;
  if (amount >= 2147483647.0f) return INT32_MAX;
  if (amount <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(amount);
}

int32_t saturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

const char* const kCoinReasonTexts[Player::kCoinReasons] = {
    "CoinSpinner", "LicensePip",   "PerkSold",     "PromoGift",    "FirstPlay",
    "PurchaseGate", "ShortcutGate", "Pitlane",     "Abilities",    "RaceResult",
    "Pickups",     "Purchase",     "Exchange",     "RateAppSuccess", "FacebookLink",
    "FacebookLike", "FacebookPost", "TutorialAwardGemsForCustomOutfit", "DailyPrize", "FacebookDailyPrize",
    "UpdateGift",  "RechargeEnergy", "ExtendDaily", "SpecialEventTimerSkip", "UpgradeRace",
    "Retry",       "PerkSpinner",  "PayBonuses",   "SkipLevel",    "SkipGoal"};

constexpr uint32_t kHeldReasons[] = {1, 5, 6, 7, 8, 9, 10};
constexpr uint32_t kStoreItemPurchase = 11;

// One typed parameter: 'i' int, 'f' float, 't' text.
struct Field {
  const char* key;
  char kind;
  int32_t i = 0;
  float f = 0.0f;
  const char* t = nullptr;
};
Field intField(const char* key, int32_t v) { return {key, 'i', v, 0.0f, nullptr}; }
Field floatField(const char* key, float v) { return {key, 'f', 0, v, nullptr}; }
Field textField(const char* key, const char* v) { return {key, 't', 0, 0.0f, v}; }

// An event of typed parameters built on the caller's stack.
class FieldEvent final : public AnalyticsEvent {
public:
  FieldEvent(const char* name, std::initializer_list<Field> fields) : m_name(name) {
    for (const Field& f : fields)
      if (m_count < kMaxFields) m_fields[m_count++] = f;
  }
  const char* name() const override { return m_name; }
  bool appendParams(char* dst, char* end, const char* subEventId) const override {
    if (subEventId != nullptr) dst = AnalyticsEvents::appendString("SubEventID", subEventId, dst, end);
    for (uint32_t n = 0; n < m_count; ++n) {
      const Field& f = m_fields[n];
      if (f.kind == 'i') dst = AnalyticsEvents::appendInt(f.key, f.i, dst, end);
      else if (f.kind == 'f') dst = AnalyticsEvents::appendFloat(f.key, f.f, dst, end);
      else dst = AnalyticsEvents::appendString(f.key, f.t, dst, end);
    }
    return dst != nullptr;
  }

private:
  static constexpr uint32_t kMaxFields = 6;
  const char* m_name;
  Field m_fields[kMaxFields] = {};
  uint32_t m_count = 0;
};

// The shared values of the player's profile; 0 without one.
struct PlayerFigures {
  int32_t coins = 0, gems = 0, xp = 0, level = 0, timePlayed = 0;
};

PlayerFigures figuresOf(const Player& player) {
  PlayerFigures out;
  if (const PlayerProfile* profile = player.profile) {
    out.coins = static_cast<int32_t>(profile->experience.getResource(kStars));
    out.gems = static_cast<int32_t>(profile->experience.getResource(kGems));
    out.xp = static_cast<int32_t>(profile->driver.level.experience);
    out.level = static_cast<int32_t>(profile->driver.level.level);
    out.timePlayed = static_cast<int32_t>(profile->stats.playTime);
  }
  return out;
}

// A spend: the pair of the currency's two parts, sharing one SubEventID.
void sendSpend(uint32_t currency, float amount, uint32_t reason, const PlayerFigures& v) {
  // the catalogue names no store items yet: a store purchase goes out without its name
  const bool storePurchase = reason == kStoreItemPurchase;
  const FieldEvent first(currency == 0 ? "MONE_Spend_Coins1" : "MONE_Spend_Gems1",
                         {textField("PackageID", storePurchase ? "" : AnalyticsEvents::coinReasonText(reason)),
                          floatField("CurrencyValue", std::fabs(amount)), textField("Category", storePurchase ? "" : "others")});
  const FieldEvent second(currency == 0 ? "MONE_Spend_Coins2" : "MONE_Spend_Gems2",
                          {intField("CoinsBeforePurchase", v.coins), intField("GemsBeforePurchase", v.gems),
                           intField("PlayerLevel", v.level), intField("TotalTimePlayed", v.timePlayed),
                           textField("Prompt", AnalyticsEvents::pageName())});
  AnalyticsEvents::sendPair(first, second);
}
} // namespace

const char* AnalyticsEvents::coinReasonText(uint32_t reason) {
  return reason < Player::kCoinReasons ? kCoinReasonTexts[reason] : "";
}

const char* AnalyticsEvents::pageName(int32_t page) {
  if (page < 0) page = MenuPageManager::get().getPreviousPageIndex();
  return page >= 0 && page < MenuPageManager::kPages ? MenuPageManager::kPageNames[page] : "Unknown";
}

void AnalyticsEvents::logCurrencyChange(Player* player, uint32_t currency, float amount, int32_t storeItem, uint32_t reason,
                                        bool flush) {
  const PlayersSystem* players = PlayersSystem::get();
  const Player* main = players != nullptr ? players->getLocalPlayer(0) : player;
  if (player == nullptr || player != main || !player->isLocal() || reason >= Player::kCoinReasons || currency > 1) return;
  if (currency == 0 && !flush) {
    player->coinReasonCounters[reason] = saturatingAdd(player->coinReasonCounters[reason], wholeAmount(amount));
    if (isHeldCoinReason(reason)) return;
  }
  KtLog::outputArgs("GAME", "Analytics: currency %u change %.0f (item %d) reason %u\n", currency, static_cast<double>(amount), storeItem,
                    reason);
  if (amount == 0.0f) return;
  const PlayerFigures v = figuresOf(*player);
  if (amount < 0.0f) {
    sendSpend(currency, amount, reason, v);
  } else if (currency == 0) {
    send(FieldEvent("MONE_CoinsGained", {floatField("Quantity", amount), textField("Source", coinReasonText(reason)),
                                         intField("PlayerLevel", v.level), intField("TotalPlayTime", v.timePlayed),
                                         intField("TotalCoinAmount", v.coins)}));
  } else {
    send(FieldEvent("MONE_GemsAwarded", {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp),
                                         floatField("AmountOfGemsReceived", amount),
                                         textField("ActionReceivedFrom", coinReasonText(reason)), intField("GemsAvailable", v.gems)}));
    AnalyticsBridge::logGiftedCurrency(2, wholeAmount(amount));  // 2: "GEMS"
  }
}

void AnalyticsEvents::flushHeldCoins(Player* player) {
  if (player == nullptr) return;
  // logCurrencyChange answers only for the main local player; flushing leaves the counters alone
  for (uint32_t reason : kHeldReasons)
    logCurrencyChange(player, 0, static_cast<float>(player->coinReasonCounters[reason]), -1, reason, true);
}
