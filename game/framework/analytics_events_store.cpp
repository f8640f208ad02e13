// The economy's shop and offer reports: shop visits, purchase confirmations, delivered packs, the
// VIP and welcome offers, energy refills, retries, reels, race coins and the daily challenge.
#include "analytics_events.h"

#include "analytics/analytics_field_event.h"
#include "analytics/analytics_player_figures.h"
#include "analytics/analytics_save_data.h"

#include "base/core/kt_string.h"
#include "player.h"
#include "store_catalogue.h"

#include <cstdint>
#include <cstdio>

namespace {
// A category number is the index into this table, so the order matters: 0 is "Liveries", which
// logPurchaseConfirmed treats specially, and 5 is "PerkPacks", which kPerkPacksCategory names.
// Inserting or moving an entry shifts the text reported for the categories after it and breaks
// both of those uses.
const char* const kStoreCategoryTexts[] = {"Liveries",     "SpecialOffers", "GemsPacks",      "StarsPacks",
                                           "Tracks",       "PerkPacks",     "Drivers",        "Licenses",
                                           "VantorDrivers", "BasicDrivers", "PremiumDrivers", "PlayAssists"};
// Derived from the table, so the bounds check in storeCategoryText follows when entries are
// appended at the end.
constexpr int32_t kStoreCategoryCount = static_cast<int32_t>(sizeof(kStoreCategoryTexts) / sizeof(kStoreCategoryTexts[0]));
constexpr int32_t kPerkPacksCategory = 5;

// Takes a pointer to member, so one helper can read the VIP source, the welcome source or the last
// purchase from the save. A missing save or a null text gives "Unknown"; an empty text is passed
// on as it is.
const char* offerSource(const char* AnalyticsSaveData::*text) {
  const AnalyticsSaveData* save = AnalyticsSaveData::get();
  return save != nullptr && save->*text != nullptr ? save->*text : "Unknown";
}

// Reports 0 when there is no save, so a 0 in SessionCount can mean either a missing save or a
// counter still at zero.
int32_t sessionCount() {
  const AnalyticsSaveData* save = AnalyticsSaveData::get();
  return save != nullptr ? static_cast<int32_t>(save->sessionCounter) : 0;
}

// The gate for every report here. The null test comes first, which is what lets callers
// dereference the player straight after it; players that are not local send nothing.
bool reporting(const Player* player) { return player != nullptr && player->isLocal(); }

// The first pack item of that kind, -1 when the pack has none.
int32_t firstItemOfType(const StoreCatalogue& store, int32_t row, int32_t type) {
  // Items are tried in index order and the first match wins. Index 0 is a valid result, so callers
  // test for >= 0 and not for a non-zero value.
  for (int32_t item = 0, n = store.getPackItemCount(row); item < n; ++item)
    if (store.getItemType(row, item) == type) return item;
  return -1;
}
} // namespace

// Negative and too large categories both fall back to the caller's text, so the same bad number
// reads "None" in a shop visit and "Exit" in a shop entry.
const char* AnalyticsEvents::storeCategoryText(int32_t category, const char* other) {
  return category >= 0 && category < kStoreCategoryCount ? kStoreCategoryTexts[category] : other;
}

// The literal 4 in the check has to match the size of kResponses; a new response needs both
// changed. For example 3 gives "Buy", while 4 and -1 give "Unknown".
const char* AnalyticsEvents::shopResponseText(int32_t response) {
  static const char* const kResponses[] = {"Exit", "Tap", "Scroll", "Buy"};
  return response >= 0 && response < 4 ? kResponses[response] : "Unknown";
}

// The balances are read from the player when the report is made, while category, page, response
// and cheapest cost come from the caller and are not checked against the catalogue.
void AnalyticsEvents::logShopVisit(const Player* player, int32_t category, int32_t page, int32_t response, int32_t cheapest) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent("MONE_StoreAccessed",
                           {intField("CurrentGems", v.gems), intField("CurrentStars", v.coins),
                            textField("StoreCategoryAccessed", storeCategoryText(category, "None")),
                            textField("ScreenStoreWasAccessedFrom", pageName(page)),
                            intField("CostOfCheapestItemInThatCategory", cheapest),
                            textField("Response", shopResponseText(response))}));
}

// A category outside the table is reported as "Exit": passing -1 sends FirstResponse "Exit", while
// 4 sends "Tracks".
void AnalyticsEvents::logShopEntry(const Player* player, int32_t category) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent("MONE_ShopFirstResponse",
                           {textField("FirstResponse", storeCategoryText(category, "Exit")), intField("TotalXP", v.xp),
                            intField("TotalPlayTime", v.timePlayed), intField("CurrentGems", v.gems),
                            intField("CurrentStars", v.coins)}));
}

void AnalyticsEvents::logCurrencyPlateTapped(const Player* player, int32_t page) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent("MONE_StarsGemsPlateTappedToBuyCurrency",
                           {intField("CurrentGems", v.gems), intField("CurrentStars", v.coins),
                            textField("CurrentScreen", pageName(page)), intField("TotalTimePlayed", v.timePlayed),
                            intField("TotalXP", v.xp)}));
}

// One confirmation goes out three ways: two field events sent as a pair, then a virtual currency
// purchase through AnalyticsBridge.
void AnalyticsEvents::logPurchaseConfirmed(const Player* player, int32_t category, int32_t row, int32_t currency, float cost) {
  if (!reporting(player)) return;
  const StoreCatalogue store;
  // category 0 tells its bundles, karts and outfits apart
  char itemType[32];
  const char* name = storeCategoryText(category, "None");
  if (category == 0) {
    const int32_t first = store.getItemType(row, 0);
    // The item count is tested before the type, so a pack with two items is a "Bundle" even when
    // its first item is a kart livery. A single item is "Kart" for a kart livery and "Outfit" for
    // any other type, giving for example "Liveries (Kart)".
    const char* kind = store.getPackItemCount(row) > 1 ? "Bundle" : first == kStoreKartLivery ? "Kart" : "Outfit";
    std::snprintf(itemType, sizeof(itemType), "%s (%s)", name, kind);
  } else {
    KtString::copyBounded(itemType, name, sizeof(itemType));
  }
  // Any currency other than gems is treated as stars, here and in the calls below.
  const bool gems = currency == StoreCatalogue::kGems;
  // The cast drops the fraction, so a cost of 4.99 is reported as 4.
  const int32_t price = static_cast<int32_t>(cost);
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  // The price goes into one cost field and the other gets 0: a price of 50 in gems sends
  // CostOfItem_Gems 50 and CostOfItem_Stars 0. CurrencyOfItemPrice in the second event names which
  // one applies.
  sendPair(AnalyticsFieldEvent("MONE_ConfirmPurchase1",
                               {textField("ItemType", itemType), intField("CostOfItem_Gems", gems ? price : 0),
                                intField("CurrentGems", v.gems), intField("CostOfItem_Stars", gems ? 0 : price),
                                intField("CurrentStars", v.coins)}),
           AnalyticsFieldEvent("MONE_ConfirmPurchase2", {textField("CurrencyOfItemPrice", gems ? "Gems" : "Stars"),
                                                         floatField("CostOfItem_Money", 0.0f),
                                                         textField("RealCashCurrencyUsed", "")}));
  // The bridge receives 2 for gems and 1 for stars as literals, separate from the StoreCatalogue
  // currency constants, so changing those constants does not change what is sent here.
  AnalyticsBridge::logVirtualCurrencyPurchase(storeItemName(row), 1, price, gems ? 2 : 1);
}

// Sends one general pack event, then up to three more depending on the contents. The extra checks
// are independent, not alternatives: a pack holding both stars and a driver sends
// MONE_PackPurchase, MONE_CoinsBought and MONE_DriverPurchased.
void AnalyticsEvents::logPackDelivered(const Player* player, int32_t row, int32_t page) {
  // A negative row is dropped here, before the catalogue is asked about it.
  if (!reporting(player) || row < 0) return;
  const StoreCatalogue store;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  // Whole-number cost shared by the pack, driver and booster events. The coins event sends the
  // unrounded price as a float, so the two can differ: 4.99 appears as 4 in one and 4.99 in the
  // other.
  const int32_t cost = static_cast<int32_t>(store.getPrice(row));
  const char* prompt = pageName(page);
  char tag[64];
  // The same tag serves as PackId, DriverID and PackID below, limited to what the 64-byte buffer
  // holds.
  KtString::copyBounded(tag, store.getPackLocTag(row, -1), sizeof(tag));
  send(AnalyticsFieldEvent("MONE_PackPurchase", {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp),
                                                 intField("Cost", cost), intField("AvailableGems", v.gems),
                                                 textField("PackId", tag), textField("PromptUsedToAccessStore", prompt)}));
  if (firstItemOfType(store, row, kStoreStarPack) >= 0) {
    send(AnalyticsFieldEvent("MONE_CoinsBought",
                             {intField("Quantity", store.getPackStarAmount(row)), floatField("Cost", store.getPrice(row)),
                              textField("CurrencyType", store.getCurrencyKind(row) == StoreCatalogue::kGems ? "Gems" : "Stars"),
                              textField("AccessedFrom", prompt), intField("TotalXP", v.xp),
                              intField("TotalPlayTime", v.timePlayed), intField("TotalCoinAmount", v.coins)}));
  }
  // The profile may be null; the counts taken from it then fall back to 0 and the events are still
  // sent.
  const PlayerProfile* profile = player->profile;
  if (firstItemOfType(store, row, kStoreDriver) >= 0) {
    // The count is read at the time of this call, so whether it includes the delivered driver
    // depends on whether the unlock was recorded before the report.
    const uint32_t drivers = profile != nullptr ? profile->unlocks.getTotalCount(kUnlockDrivers) : 0u;
    send(AnalyticsFieldEvent("MONE_DriverPurchased",
                             {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp),
                              intField("AvailableGems", v.gems), textField("DriverID", tag),
                              intField("CostOfDriverWhenBought", cost), textField("PromptUsedToAccessStore", prompt),
                              intField("NumberOfDriversBoughtInThePast", static_cast<int32_t>(drivers))}));
  }
  // Booster packs are recognised by their store category, unlike stars and drivers, which are
  // found by looking through the pack's items.
  if (store.inCategory(row, kPerkPacksCategory)) {
    const uint32_t boosters = profile != nullptr ? profile->unlocks.getTotalCount(kUnlockPerksPack) : 0u;
    send(AnalyticsFieldEvent("MONE_PerkBoosterPackPurchase",
                             {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp),
                              intField("NumberOfPerkBoosterPacksBoughtInThePast", static_cast<int32_t>(boosters)),
                              intField("AvailableGems", v.gems), textField("PackID", tag),
                              intField("CostOfPackWhenBought", cost), textField("PromptUsedToAccessStore", prompt)}));
  }
}

// Players who already have VIP are left out, so these views count offers shown to non-members.
void AnalyticsEvents::logVipOfferViewed(const Player* player, const char* response, bool alreadyVip) {
  if (!reporting(player) || alreadyVip) return;
  send(AnalyticsFieldEvent("MONE_VIPViewedEvent", {textField("AccessedFrom", offerSource(&AnalyticsSaveData::vipOfferSource)),
                                                   textField("Response", response), intField("SessionCount", sessionCount())}));
}

// The source of the membership is either "FromSave", which takes precedence over any recorded
// purchase, or the lastPurchase text from the save.
void AnalyticsEvents::logVipAcquired(const Player* player, bool fromSave, const char* licence) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  const PlayerProfile* profile = player->profile;
  // The profile is tested before the text is read, and an empty text counts as no shortfall, so
  // both cases report "Nothing".
  const char* target = profile != nullptr && profile->analytics.lastShortfallItem[0] != 0 ? profile->analytics.lastShortfallItem : "Nothing";
  send(AnalyticsFieldEvent("MONE_VIPAcquiredEvent",
                           {textField("IAPBought", fromSave ? "FromSave" : offerSource(&AnalyticsSaveData::lastPurchase)),
                            textField("TargetItem", target), intField("SessionCount", sessionCount()),
                            intField("TimePlayed", v.timePlayed), intField("RacesPlayed", v.racesPlayed),
                            textField("License", licence != nullptr ? licence : "")}));
}

// AccessedFrom is taken from the save, not from a parameter, so welcomeOfferSource has to be set
// before this call for the event to show the right origin.
void AnalyticsEvents::logWelcomeOfferViewed(const Player* player, const char* response) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent("MONE_WelcomeOfferViewed",
                           {intField("SessionCount", sessionCount()), intField("GemCount", v.gems), textField("Response", response),
                            textField("AccessedFrom", offerSource(&AnalyticsSaveData::welcomeOfferSource))}));
}

void AnalyticsEvents::logWelcomeOfferPurchased(const Player* player, float offerSecondsLeft, int32_t pricePaid) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  // Seconds become whole hours with the fraction dropped: 5400 seconds is 1.5 hours and is sent as
  // 1, and anything under an hour is sent as 0.
  send(AnalyticsFieldEvent("MONE_WelcomeOfferPurchased",
                           {intField("OfferTimeRemaining (hours)", static_cast<int32_t>(offerSecondsLeft / 3600.0f)),
                            intField("PricePaid", pricePaid), intField("SessionCount", sessionCount()),
                            intField("RacesPlayed", v.racesPlayed), intField("GemsRemaining", v.gems),
                            textField("AccessedFrom", offerSource(&AnalyticsSaveData::welcomeOfferSource))}));
}

// The previous session count is the caller's number; it is not the save's sessionCounter that
// sessionCount() reports elsewhere.
void AnalyticsEvents::logManualSessionRefill(const Player* player, int32_t previousSessionCount) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  send(AnalyticsFieldEvent("MONE_ManualSessionRefill", {intField("TotalXP", v.xp), intField("TotalPlayTime", v.timePlayed),
                                                        intField("AvailableGems", v.gems),
                                                        intField("PreviousSessionCount", previousSessionCount)}));
}

void AnalyticsEvents::logRetryAnswered(const Player* player, const RetryAnswer& retry) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  const char* raceType = retry.raceType != nullptr ? retry.raceType : "";
  // The two outcomes have separate event names. CostInCoins is part of the energy event alone, so
  // retry.costInCoins is ignored when hasEnergy is false.
  if (retry.hasEnergy) {
    send(AnalyticsFieldEvent("MONE_RetryWithEnergy",
                             {intField("TotalXP", v.xp), intField("TotalPlayTime", v.timePlayed),
                              intField("FinishPosition", retry.position + 1), textField("Response", retry.response),
                              intField("CostInCoins", retry.costInCoins), textField("TypeOfRace", raceType),
                              intField("NumberOfBonusesOffered", retry.bonusesOffered)}));
  } else {
    send(AnalyticsFieldEvent("MONE_RetryOutOfEnergy",
                             {intField("TotalXP", v.xp), intField("TotalPlayTime", v.timePlayed),
                              intField("FinishPosition", retry.position + 1), textField("Response", retry.response),
                              textField("TypeOfRace", raceType), intField("NumberOfBonusesOffered", retry.bonusesOffered)}));
  }
}

// The 3 in the parameter is not enforced by the language: assists may be null, but a non-null
// pointer must lead to three readable entries.
void AnalyticsEvents::logPlayAssistsPurchased(const Player* player, const char* const assists[3], const char* nextRaceType) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  // A null array or a null entry becomes an empty text, so all three slot fields are present
  // however many assists were bought.
  auto slot = [&](int i) { return assists != nullptr && assists[i] != nullptr ? assists[i] : ""; };
  send(AnalyticsFieldEvent("MONE_PlayAssistsPurchased",
                           {intField("CurrentStars", v.coins), textField("PlayAssistSlot1", slot(0)),
                            textField("PlayAssistSlot2", slot(1)), textField("PlayAssistSlot3", slot(2)),
                            textField("NextRaceType", nextRaceType != nullptr ? nextRaceType : ""),
                            intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp)}));
}

// Unlike most reports here, this one changes the save: it advances the lifetime spin counter and
// sets the first-use flags. Without a save it sends nothing at all.
void AnalyticsEvents::logReelSpin(const Player* player, int32_t reel, const char* reelText, int32_t spinsAvailable) {
  AnalyticsSaveData* save = AnalyticsSaveData::get();
  if (!reporting(player) || save == nullptr) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  // Counted before the events are built, so the first-use event below includes the current spin.
  // Spins rejected by the check above do not add to the total.
  ++save->totalLifetimeSpins;
  send(AnalyticsFieldEvent("MONE_PerkReelPurchase",
                           {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp), intField("AvailableCoins", v.coins),
                            intField("AvailableGems", v.gems), textField("Reel", reelText != nullptr ? reelText : ""),
                            intField("NumberOfSpinsAvailable", spinsAvailable)}));
  // the first coin and the first gem spin of a save are reported once each
  uint8_t* used = reel == kCoinReel ? &save->hasUsedCoinReel : reel == kGemReel ? &save->hasUsedGemReel : nullptr;
  // A reel that is neither coin nor gem has no flag and stops here, after its spin has been
  // counted and the general event sent. The same exit keeps a repeat use from being reported as a
  // first one.
  if (used == nullptr || *used != 0) return;
  *used = 1;
  // TotalLifetimeSpins covers all reels together: a first gem spin after nine coin spins reports
  // 10, not 1.
  send(AnalyticsFieldEvent(reel == kCoinReel ? "MONE_FirstUseCoinReel" : "MONE_FirstUseGemReel",
                           {intField("TotalTimePlayed", v.timePlayed), intField("TotalXP", v.xp), intField("AvailableCoins", v.coins),
                            intField("AvailableGems", v.gems),
                            intField("TotalLifetimeSpins", static_cast<int32_t>(save->totalLifetimeSpins))}));
}

// Earnings not from pickups are all put down to abilities: 500 in total with 120 from pickups
// sends 380 as FromAbilities. Both inputs must therefore cover the same race, and the total must
// include the pickups.
void AnalyticsEvents::logRaceCoinsBreakdown(const Player* player, int32_t totalEarned, int32_t fromPickups, const char* track,
                                            const char* raceMode) {
  if (!reporting(player)) return;
  send(AnalyticsFieldEvent("MONE_RaceCoinsBreakdown",
                           {intField("TotalEarned", totalEarned), intField("FromPickups", fromPickups),
                            intField("FromAbilities", totalEarned - fromPickups), textField("Track", track != nullptr ? track : ""),
                            textField("RaceMode", raceMode != nullptr ? raceMode : ""),
                            boolField("HasCoinDoubler", isCoinMultiplierOwned())}));
}

// Sends the completion event and then the per-day event, so a caller that uses this should not
// also call logDailyChallengeDay, or the day is reported twice.
void AnalyticsEvents::logDailyChallengeCompleted(const Player* player, const DailyChallenge& daily) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  const AnalyticsSaveData* save = AnalyticsSaveData::get();
  const int32_t days = save != nullptr ? static_cast<int32_t>(save->consecutiveDailyEventDays) : 0;
  char previous[16];
  // The prize is sent as text, with "-1" standing for no save. Sixteen bytes are enough for any
  // 32-bit number, sign included.
  std::snprintf(previous, sizeof(previous), "%d", save != nullptr ? save->lastDailyPrizeEarned : -1);
  send(AnalyticsFieldEvent("MONE_DailyChallengeCompleted",
                           {intField("TotalXP", v.xp), intField("TotalPlayTime", v.timePlayed), intField("Day", days),
                            intField("FBBonus", daily.socialBonus), textField("PreviousPrize", previous),
                            boolField("FBLinkButtonTapped", daily.linkTapped)}));
  // This event takes its day from daily.day, while the one above takes it from the consecutive day
  // count in the save, so the two numbers come from different places.
  logDailyChallengeDay(player, daily);
}

void AnalyticsEvents::logDailyChallengeDay(const Player* player, const DailyChallenge& daily) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  char name[64];
  // The day is part of the event name, not a field: day 3 sends "MONE_DailyChallengeDay3". Each
  // distinct day value therefore creates its own event, and the number is not range-checked here.
  std::snprintf(name, sizeof(name), "MONE_DailyChallengeDay%d", daily.day);
  send(AnalyticsFieldEvent(name, {intField("TotalXP", v.xp), intField("TotalPlayTime", v.timePlayed),
                                  intField("BonusSpend", daily.bonusSpend), intField("NormalBonusSpend", daily.normalBonusSpend)}));
}

// Sends a single event with no per-day follow-up, unlike completion. Day is the save's consecutive
// day count, or 0 without a save; daily.day is not used.
void AnalyticsEvents::logDailyChallengeExpired(const Player* player, const DailyChallenge& daily, const char* response) {
  if (!reporting(player)) return;
  const AnalyticsPlayerFigures v = AnalyticsPlayerFigures::of(*player);
  const AnalyticsSaveData* save = AnalyticsSaveData::get();
  send(AnalyticsFieldEvent("MONE_DailyChallengeExpired",
                           {intField("TotalXP", v.xp), intField("TotalPlayTime", v.timePlayed),
                            intField("Day", save != nullptr ? static_cast<int32_t>(save->consecutiveDailyEventDays) : 0),
                            intField("FBBonus", daily.socialBonus), textField("Response", response)}));
}
