// The economy's currency report: every coin and gem change of the main local player, counted by
// reason and sent as "MONE_" events; the race's coin reasons are held until its results.
#include "analytics_events.h"

#include "analytics/analytics_field_event.h"
#include "analytics/analytics_player_figures.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_services.h"
#include "player.h"
#include "players_system.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {
// A whole amount for the counters and the bridge: amounts come from game data, so one past the
// int range (or not a number) is cut, never converted as it stands.
int32_t wholeAmount(float amount) {
  // Only a NaN differs from itself. It has to be caught first: both range tests below are false
  // for it, and it would reach the cast.
  if (!(amount == amount)) return 0;
  // As a float this literal is 2147483648, the first value that no longer fits. The next float
  // below it, 2147483520, converts normally.
  if (amount >= 2147483647.0f) return INT32_MAX;
  if (amount <= -2147483648.0f) return INT32_MIN;
  // The cast drops the fraction towards zero: 12.9 gives 12 and -12.9 gives -12.
  return static_cast<int32_t>(amount);
}

// Adds in 64 bits, where two int32_t values cannot overflow, then clamps: INT32_MAX plus 1 stays
// INT32_MAX instead of wrapping to a negative total.
int32_t saturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// Indexed by reason number, so the order is fixed. The held reasons below and the career report's
// reason constants use the same numbers: 8 is "Abilities", 10 is "Pickups".
const char* const kCoinReasonTexts[Player::kCoinReasons] = {
    "CoinSpinner", "LicensePip",   "PerkSold",     "PromoGift",    "FirstPlay",
    "PurchaseGate", "ShortcutGate", "Pitlane",     "Abilities",    "RaceResult",
    "Pickups",     "Purchase",     "Exchange",     "RateAppSuccess", "FacebookLink",
    "FacebookLike", "FacebookPost", "TutorialAwardGemsForCustomOutfit", "DailyPrize", "FacebookDailyPrize",
    "UpdateGift",  "RechargeEnergy", "ExtendDaily", "SpecialEventTimerSkip", "UpgradeRace",
    "Retry",       "PerkSpinner",  "PayBonuses",   "SkipLevel",    "SkipGoal"};

// Must list the same reasons as isHeldCoinReason. A reason held there but missing here would be
// counted and never sent by the flush; one listed here but not held there would be sent at once
// and again in the flush.
constexpr uint32_t kHeldReasons[] = {1, 5, 6, 7, 8, 9, 10};
// The index of "Purchase" in the table above, and the one reason for which a spend names its store
// item.
constexpr uint32_t kStoreItemPurchase = 11;


// A spend: the pair of the currency's two parts, sharing one SubEventID.
void sendSpend(uint32_t currency, float amount, int32_t storeItem, uint32_t reason, const AnalyticsPlayerFigures& v) {
  // a store purchase names its pack and the pack's category ("Pack" without one); nothing without a pack
  const bool storePurchase = reason == kStoreItemPurchase;
  // Name and category come back in separate per-thread buffers, so both pointers can be held
  // together.
  const char* category = AnalyticsEvents::storeItemCategory(storeItem);
  // A spend that is no store purchase names its reason as the package: reason 21 sends PackageID
  // "RechargeEnergy" with Category "others".
  const char* package = storePurchase ? AnalyticsEvents::storeItemName(storeItem) : AnalyticsEvents::coinReasonText(reason);
  if (storePurchase) category = storeItem < 0 ? "" : category[0] != 0 ? category : "Pack";
  // Spends arrive negative and are reported as a positive size: -300 is sent as 300.
  const AnalyticsFieldEvent first(currency == 0 ? "MONE_Spend_Coins1" : "MONE_Spend_Gems1",
                                  {textField("PackageID", package), floatField("CurrencyValue", std::fabs(amount)),
                                   textField("Category", storePurchase ? category : "others")});
  const AnalyticsFieldEvent second(currency == 0 ? "MONE_Spend_Coins2" : "MONE_Spend_Gems2",
                                   {intField("CoinsBeforePurchase", v.coins), intField("GemsBeforePurchase", v.gems),
                                    intField("PlayerLevel", v.level), intField("TotalTimePlayed", v.timePlayed),
                                    textField("Prompt", AnalyticsEvents::pageName())});
  AnalyticsEvents::sendPair(first, second);
}
} // namespace

// The result may sit in a per-thread buffer that the next call on the same thread overwrites, so a
// caller that needs two names must copy the first. A negative row or a missing database gives an
// empty text.
const char* AnalyticsEvents::storeItemName(int32_t row) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || row < 0) return "";
  static thread_local char name[GameValueCollection::kTextSize];
  KtString::copyBounded(name, GameValueCollection(values, "store.list", "Pack").getInstance(row).getDisplayName(), sizeof(name));
  return name;
}

// The category field may hold either a text of its own or an index into "store.__categories". The
// text wins; otherwise the index is resolved to that category's display name.
const char* AnalyticsEvents::storeItemCategory(int32_t row) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || row < 0) return "";
  const GameValue* field = GameValueCollection(values, "store.list", "Pack").getInstance(row).getField("category")->value;
  const char* text = GameValueString::read(field);
  if (text[0] != 0) return text;
  // The same field is read again as a number, with -1 standing for no usable index. A negative
  // result means no category, which sendSpend turns into "Pack" for a store purchase.
  const int32_t index = GameValueInt::read(field, -1);
  if (index < 0) return "";
  // The copy lasts until the next indexed category lookup on this thread.
  static thread_local char name[GameValueCollection::kTextSize];
  KtString::copyBounded(name, GameValueCollection(values, "store.__categories", "Category").getInstance(index).getDisplayName(),
                        sizeof(name));
  return name;
}

const char* AnalyticsEvents::coinReasonText(uint32_t reason) {
  return reason < Player::kCoinReasons ? kCoinReasonTexts[reason] : "";
}

// A negative page stands for the previous page in the menu history. The range check comes after
// that substitution, so an unusable answer from the history also ends as "Unknown".
const char* AnalyticsEvents::pageName(int32_t page) {
  if (page < 0) page = MenuPageHistory::instance().getPreviousPageIndex();
  return page >= 0 && page < MenuPageHistory::kPages ? MenuPageHistory::kPageNames[page] : "Unknown";
}

// Coins are first added to the player's counter for the reason, and held reasons stop there. What
// remains becomes a spend pair, a coin gain or a gem award, depending on sign and currency.
// flushHeldCoins calls in again with flush set to send the held totals.
void AnalyticsEvents::logCurrencyChange(Player* player, uint32_t currency, float amount, int32_t storeItem, uint32_t reason,
                                        bool flush) {
  const PlayersSystem* players = PlayersSystem::get();
  // Without a players system the given player stands in as the main one, so the identity test
  // below cannot reject it.
  const Player* main = players != nullptr ? players->getLocalPlayer(0) : player;
  // The reason is checked here because it indexes the counters below. Currency 0 is coins and 1 is
  // gems; anything higher is dropped.
  if (player == nullptr || player != main || !player->isLocal() || reason >= Player::kCoinReasons || currency > 1) return;
  // A flush must skip this block: its amount is the counter itself, so counting it would double
  // the total, and the held test would return before anything was sent.
  if (currency == 0 && !flush) {
    // Counters take whole coins while the event keeps the fraction: 12.9 adds 12 here but is sent
    // as 12.9. Gem changes are not counted by reason.
    player->coinReasonCounters[reason] = saturatingAdd(player->coinReasonCounters[reason], wholeAmount(amount));
    if (isHeldCoinReason(reason)) return;
  }
  KtLog::outputArgs("GAME", "Analytics: currency %u change %.0f (item %d) reason %u\n", currency, static_cast<double>(amount), storeItem,
                    reason);
  // In a flush this drops the held reasons that moved no coins, or whose gains and spends
  // cancelled out.
  if (amount == 0.0f) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  if (amount < 0.0f) {
    sendSpend(currency, amount, storeItem, reason, v);
  } else if (currency == 0) {
    send(AnalyticsFieldEvent("MONE_CoinsGained", {floatField("Quantity", amount), textField("Source", coinReasonText(reason)),
                                         intField("PlayerLevel", v.level), intField("TotalPlayTime", v.timePlayed),
                                         intField("TotalCoinAmount", v.coins)}));
  } else {
    send(AnalyticsFieldEvent("MONE_GemsAwarded", {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp),
                                         floatField("AmountOfGemsReceived", amount),
                                         textField("ActionReceivedFrom", coinReasonText(reason)), intField("GemsAvailable", v.gems)}));
    // Gem awards are also passed to the bridge as gifted currency, in whole gems; coin gains have
    // no such second call.
    AnalyticsBridge::logGiftedCurrency(2, wholeAmount(amount));  // 2: "GEMS"
  }
}

// Replays each held counter as a single change: pickups of 40 and 60 go out as one gain of 100,
// and a gate total of -50 as a spend. The totals stay in place, so a second call before they are
// reset sends them again. The -1 means no store item.
void AnalyticsEvents::flushHeldCoins(Player* player) {
  if (player == nullptr) return;
  // logCurrencyChange answers only for the main local player; flushing leaves the counters alone
  for (uint32_t reason : kHeldReasons)
    logCurrencyChange(player, 0, static_cast<float>(player->coinReasonCounters[reason]), -1, reason, true);
}

void AnalyticsEvents::logNotificationResponse(const Player* player, uint32_t kind, const char* response) {
  static const char* const kKinds[] = {"NotEnoughGems", "NotEnoughCoins", "RateApp", "DriverExpired"};
  if (player == nullptr || !player->isLocal() || kind >= sizeof(kKinds) / sizeof(kKinds[0])) return;
  // "MONE_NotificationNotEnoughCoins" has 31 characters and fills the buffer exactly with its
  // terminator, so a longer kind name needs a larger buffer.
  char name[32];
  std::snprintf(name, sizeof(name), "MONE_Notification%s", kKinds[kind]);
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent(name, {textField("Response", response), intField("AvailableGems", v.gems),
                                  intField("Availablestars", v.coins), intField("AvailableXP", v.xp),
                                  intField("TotalTimePlayed", v.timePlayed)}));
}

// The recharge time goes out in seconds, as received, without conversion to minutes.
void AnalyticsEvents::logOutOfSessionsHit(const Player* player, int32_t secondsToRecharge, const char* response) {
  if (player == nullptr || !player->isLocal()) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent("MONE_OutOfSessionsHit", {intField("TotalXP", v.xp), intField("TotalTimePlayed", v.timePlayed),
                                                     intField("TimeToSessionRecharge", secondsToRecharge),
                                                     textField("Response", response)}));
}

// With xp 150, a level starting at 100 and the next at 300, the result is 50 * 100 / 200 = 25. The
// xp must not be below levelXp, since the unsigned difference would wrap, and a gain above
// 42949672 would overflow the multiplication by 100.
uint32_t AnalyticsEvents::percentageThroughLevel(uint32_t xp, uint32_t levelXp, uint32_t nextLevelXp) {
  // unsigned as the report has always been; equal requirements would divide by zero
  return levelXp == nextLevelXp ? 0u : (xp - levelXp) * 100u / (nextLevelXp - levelXp);
}

void AnalyticsEvents::logPlayerLevelSkipped(const Player* player, const LevelSkip& skip) {
  if (player == nullptr || !player->isLocal()) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  // OldLevel is sent one above the stored level, while the differential uses the stored level
  // itself: stored level 4 with event difficulty 7 sends OldLevel 5 and a differential of 3.
  const AnalyticsFieldEvent first(
      "MONE_PlayerLevelSkipped",
      {intField("OldLevel", static_cast<int32_t>(skip.oldLevel) + 1), intField("TotalXP", v.xp),
       intField("TotalPlayTime", v.timePlayed), intField("CostInGems", skip.costInGems), intField("GemsRemaining", v.gems),
       intField("CurrentEventDifferential", skip.eventDifficulty - static_cast<int32_t>(skip.oldLevel))});
  // The remaining experience is subtracted unsigned and then read as signed, so a player already
  // past the requirement shows a negative rest: 320 against 300 is sent as -20.
  const AnalyticsFieldEvent second(
      "MONE_PlayerLevelSkipped2",
      {intField("PercentageThroughLevel", static_cast<int32_t>(percentageThroughLevel(skip.xp, skip.levelXp, skip.nextLevelXp))),
       intField("RemainingXPToLevel", static_cast<int32_t>(skip.nextLevelXp - skip.xp)), boolField("AlreadyLevelled", skip.alreadyLevelled),
       intField("ConsecutiveGoodPerformances", static_cast<int32_t>(skip.goodPerformances)),
       intField("ConsecutiveFailedPerformances", static_cast<int32_t>(skip.failedPerformances))});
  sendPair(first, second);
}
