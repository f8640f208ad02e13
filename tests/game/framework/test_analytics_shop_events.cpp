// The shop and offer reports of the economy: purchase confirmations, delivered packs by kind,
// the offers' sources, reels counted once per save, the race's coin breakdown and the daily
// challenge; a remote player reports none of them.
#include "analytics_fixture.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/analytics/analytics_save_data.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/store_catalogue.h"
#include "platform/host/kt_host_event.h"
#include "platform/ios/analytics_interface.h"
#include "support/kt_capture_log.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a small store in a value database, calls the AnalyticsEvents functions directly and
// compares the exact text they log. SetUp fills the store through collection() and set(), then
// gives a local player known balances, so that the tests can spell out whole expected lines.
// events() reads the captured log and clears it, which splits one step's reports from the next.
// drain(), from the base fixture, empties what was queued for the manager, and the purchase test
// reads its lines. The save member is shared state: tests write to it before a call, and some
// calls write back to it.
class ShopReports : public AnalyticsHost {
protected:
  void SetUp() override {
    AnalyticsHost::SetUp();
    ktAnalyticsCreate(*defaults, *bridge, hostEvents, "player-phone");
    AnalyticsManager::create(nullptr, nullptr, "1.0");
    values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
    // 0 a kart in category 0, 1 a bundle in 0, 2 a coin pack for gems, 3 a driver, 4 a perk pack
    collection("store.__types", "Type",
               {"KartLivery", "DriverLivery", "Track", "RaceMode", "Driver", "PerkBooster", "License", "StarPack", "GemPack",
                "PlayAssist", "Feature"});
    // The position in this list is the category number the tests pass: 0 is Liveries, 3
    // StarsPacks, 6 Drivers. Reordering the names changes the expected texts, and numbers past the
    // end, such as 12 or 40, are used as unknown categories.
    collection("store.__categories", "Category", {"Liveries", "SpecialOffers", "GemsPacks", "StarsPacks", "Tracks", "PerkPacks", "Drivers"});
    // The name S500 ties this entry to the item of the Coins500 pack. Its 500 stars become
    // Quantity^500 in the MONE_CoinsBought report.
    collection("store.stars", "StarPacks", {"S500"});
    set("store.stars.StarPacks_0.stars", "500", GameValueCode::kInt);
    // These names must keep the order of the packs table below, since both are addressed by the
    // same row number, Pack_0 to Pack_4.
    collection("store.list", "Pack", {"KartA", "Bundle", "Coins500", "DriverX", "Perks"});
    using Items = std::vector<std::pair<std::string, std::string>>;
    // One of the two prices is 0 in each row, and the reported cost is the other: KartA reports 40
    // from its stars, DriverX 25 from its gems. The items decide which extra report a delivery
    // brings.
    const struct Pack {
      const char* name;
      int gems, stars;
      const char* category;
      Items items;
    } packs[] = {{"KartA", 0, 40, "Liveries", {{"KartLivery", "kartA"}}},
                 {"Bundle", 90, 0, "Liveries", {{"KartLivery", "kartB"}, {"DriverLivery", "suitB"}}},
                 {"Coins500", 12, 0, "StarsPacks", {{"StarPack", "S500"}}},
                 {"DriverX", 25, 0, "Drivers", {{"Driver", "X"}}},
                 {"Perks", 0, 300, "PerkPacks", {{"PerkBooster", "Basic"}, {"PerkBooster", "Gold"}}}};
    // The bound is written out, so a sixth pack needs a change here as well as in the table and in
    // the name list.
    for (int i = 0; i < 5; ++i) {
      const std::string row = "store.list.Pack_" + std::to_string(i);
      set(row + ".loctag", packs[i].name);
      set(row + ".category", packs[i].category);
      set(row + ".visible", "true", GameValueCode::kBool);
      // A single price instance: the mask is 1 and the values sit under Price_0.
      collection(row, "Price", {"Price"});
      set(row + ".Price_0.gem", std::to_string(packs[i].gems), GameValueCode::kInt);
      set(row + ".Price_0.star", std::to_string(packs[i].stars), GameValueCode::kInt);
      // Instance names for the item collection. A pack with two items gets Item0 and Item1 and so
      // a mask of 3.
      std::vector<std::string> items;
      for (size_t n = 0; n < packs[i].items.size(); ++n) items.push_back("Item" + std::to_string(n));
      collection(row, "Item", items);
      for (size_t n = 0; n < packs[i].items.size(); ++n) {
        set(row + ".Item_" + std::to_string(n) + ".type", packs[i].items[n].first);
        set(row + ".Item_" + std::to_string(n) + ".name", packs[i].items[n].second);
      }
    }
    player = players.createPlayer(Player::kLocal, 0);
    // A fatal failure here ends SetUp and GoogleTest skips the test body, so no test runs with a
    // null player. TearDown still runs.
    ASSERT_NE(player, nullptr);
    PlayerProfile& profile = *player->profile;
    // The figures differ from one another so that a report mixing up two fields fails: 120 stars,
    // 7 gems, 300 experience, 900 play time, 11 events and session 4 each show up under their own
    // key.
    profile.experience.resources[kStars] = 120;
    profile.experience.resources[kGems] = 7;
    profile.driver.level.experience = 300;
    profile.stats.playTime = 900;
    profile.stats.totalEvents = 11;
    save.sessionCounter = 4;
    // Discards what the setup itself queued, so that a later drain() returns the test's own lines.
    drain();
  }
  // The players and the value database go before the analytics, and the base fixture comes last.
  // hostEvents was handed to ktAnalyticsCreate and is a member, so it still exists while
  // ktAnalyticsDestroy runs.
  void TearDown() override {
    players.removeAllPlayers();
    values.reset();
    ktAnalyticsDestroy();
    AnalyticsHost::TearDown();
  }
  // Stores one value as text under the hash of its full dotted name, with the code giving its
  // type. The assertion returns from this helper alone, so after a failure SetUp carries on and
  // the message names the value that was refused.
  void set(const std::string& name, const std::string& text, uint8_t code = GameValueCode::kString) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0) << name;
  }
  // Declares a list of instances: a mask with one bit per name, then each name as the metadata of
  // its instance. Five packs under store.list give "store.list._Pack_instancebitmask0_" the value
  // 31 and "store.list.Pack_0._metadata_" the value KartA. The shift needs fewer than 64 names.
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set(path + "._" + type + "_instancebitmask0_", std::to_string((1ull << names.size()) - 1), GameValueCode::kUnsigned);
    for (size_t i = 0; i < names.size(); ++i) set(path + "." + type + "_" + std::to_string(i) + "._metadata_", names[i]);
  }
  // The "MONE_" lines logged since the last call, SubEventIDs cut out.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const KtLogLine& line : log.lines()) {
      if (line.text.rfind("Analytics: MONE_", 0) != 0) continue;
      // Drops the 11 characters of "Analytics: ", so the text starts at MONE_.
      std::string text = line.text.substr(11);
      const size_t id = text.find("SubEventID^");
      // Cuts the key, its value and the closing caret: "SubEventID^12^Cost^40^" becomes
      // "Cost^40^". The search starts 11 characters on, past the caret that belongs to the key
      // itself.
      if (id != std::string::npos) text.erase(id, text.find('^', id + 11) + 1 - id);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      out.push_back(text);
    }
    // Clears the whole log, including the lines skipped above, so a second call returns just what
    // was logged in between.
    log.clear();
    return out;
  }

  KtHostEventQueue hostEvents;
  std::unique_ptr<GameValueDatabase> values;
  // Holds the counters, offer sources and first-use flags behind the reports. The tests set them
  // directly, as with sessionCounter 4, which comes out as SessionCount^4.
  AnalyticsSaveData save{&KtMemorySystem::getDefault()};
  PlayersSystem players;
  Player* player = nullptr;
  KtCaptureLog log;
};

// Each confirmation logs two lines. The price goes under the currency passed in and the other cost
// reads 0, so 40 stars give CostOfItem_Stars^40 and CostOfItem_Gems^0.
TEST_F(ShopReports, AConfirmedPurchaseNamesItsCategoryAndPriceAndReachesTheManager) {
  // Rows 0 and 1 share category 0 and differ by their contents: one kart livery reads "Liveries
  // (Kart)", two items read "Liveries (Bundle)". Category 40 does not exist and is named None, yet
  // the purchase is still reported.
  const struct Case {
    int32_t category, row, currency;
    float cost;
    std::string itemType, stars, gems, currencyText;
  } kCases[] = {
      {0, 0, StoreCatalogue::kStars, 40.0f, "Liveries (Kart)", "40", "0", "Stars"},
      {0, 1, StoreCatalogue::kGems, 90.0f, "Liveries (Bundle)", "0", "90", "Gems"},
      {6, 3, StoreCatalogue::kGems, 25.0f, "Drivers", "0", "25", "Gems"},
      {40, 3, StoreCatalogue::kGems, 25.0f, "None", "0", "25", "Gems"},
  };
  for (const Case& c : kCases) {
    AnalyticsEvents::logPurchaseConfirmed(player, c.category, c.row, c.currency, c.cost);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "MONE_ConfirmPurchase1 ItemType^" + c.itemType + "^CostOfItem_Gems^" + c.gems +
                                "^CurrentGems^7^CostOfItem_Stars^" + c.stars + "^CurrentStars^120^",
                            "MONE_ConfirmPurchase2 CurrencyOfItemPrice^" + c.currencyText +
                                "^CostOfItem_Money^0.000000^RealCashCurrencyUsed^^"}))
        << c.itemType;
  }
  // the manager hears the purchase too, in the currency code of its price
  std::vector<std::string> purchases;
  // Nothing was drained inside the loop, so the purchases of the four cases arrive here together,
  // the one with the unknown category included.
  for (const std::string& line : drain())
    if (line.find("\"recordPurchase\"") != std::string::npos) purchases.push_back(line);
  // Must be fatal, because the next line indexes the first element.
  ASSERT_EQ(purchases.size(), 4u);
  EXPECT_NE(purchases[0].find("KartA"), std::string::npos) << purchases[0];
}

// Every valid row logs MONE_PackPurchase, and a coin, driver or perk pack adds a second line of
// its own kind. Two perk boosters in one pack still give one perk line, and row -1 logs nothing.
TEST_F(ShopReports, ADeliveredPackIsReportedByWhatItHolds) {
  // One driver is unlocked beforehand, which is where NumberOfDriversBoughtInThePast^1 in the
  // DriverX case comes from.
  ASSERT_TRUE(player->profile->unlocks.unlockItem(kUnlockDrivers, 0));
  const struct Case {
    int32_t row;
    std::vector<std::string> expected;
  } kCases[] = {
      {0, {"MONE_PackPurchase TotalTimePlayed^900^TotalXP^300^Cost^40^AvailableGems^7^PackId^KartA^PromptUsedToAccessStore^Unknown^"}},
      {2,
       {"MONE_PackPurchase TotalTimePlayed^900^TotalXP^300^Cost^12^AvailableGems^7^PackId^Coins500^PromptUsedToAccessStore^Unknown^",
        "MONE_CoinsBought Quantity^500^Cost^12.000000^CurrencyType^Gems^AccessedFrom^Unknown^TotalXP^300^TotalPlayTime^900^"
        "TotalCoinAmount^120^"}},
      {3,
       {"MONE_PackPurchase TotalTimePlayed^900^TotalXP^300^Cost^25^AvailableGems^7^PackId^DriverX^PromptUsedToAccessStore^Unknown^",
        "MONE_DriverPurchased TotalTimePlayed^900^TotalXP^300^AvailableGems^7^DriverID^DriverX^CostOfDriverWhenBought^25^"
        "PromptUsedToAccessStore^Unknown^NumberOfDriversBoughtInThePast^1^"}},
      {4,
       {"MONE_PackPurchase TotalTimePlayed^900^TotalXP^300^Cost^300^AvailableGems^7^PackId^Perks^PromptUsedToAccessStore^Unknown^",
        "MONE_PerkBoosterPackPurchase TotalTimePlayed^900^TotalXP^300^NumberOfPerkBoosterPacksBoughtInThePast^0^AvailableGems^7^"
        "PackID^Perks^CostOfPackWhenBought^300^PromptUsedToAccessStore^Unknown^"}},
      {-1, {}},
  };
  for (const Case& c : kCases) {
    AnalyticsEvents::logPackDelivered(player, c.row);
    EXPECT_EQ(events(), c.expected) << c.row;
  }
  (void)drain();
}

// Numbers are turned into names, with a fallback for those out of range: screen 7 is
// mp_fe_main_menu and response 1 is Tap, while screen -1 and response 9 both read Unknown. For a
// shop entry, category -1 means Exit instead of None.
TEST_F(ShopReports, TheShopsOwnReportsNameCategoryResponseAndCheapestPrice) {
  AnalyticsEvents::logShopVisit(player, 0, 7, 1, 40);
  AnalyticsEvents::logShopVisit(player, 12, -1, 9, 0);
  AnalyticsEvents::logShopEntry(player, 3);
  AnalyticsEvents::logShopEntry(player, -1);
  AnalyticsEvents::logCurrencyPlateTapped(player, 7);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "MONE_StoreAccessed CurrentGems^7^CurrentStars^120^StoreCategoryAccessed^Liveries^"
                          "ScreenStoreWasAccessedFrom^mp_fe_main_menu^CostOfCheapestItemInThatCategory^40^Response^Tap^",
                          "MONE_StoreAccessed CurrentGems^7^CurrentStars^120^StoreCategoryAccessed^None^"
                          "ScreenStoreWasAccessedFrom^Unknown^CostOfCheapestItemInThatCategory^0^Response^Unknown^",
                          "MONE_ShopFirstResponse FirstResponse^StarsPacks^TotalXP^300^TotalPlayTime^900^CurrentGems^7^CurrentStars^120^",
                          "MONE_ShopFirstResponse FirstResponse^Exit^TotalXP^300^TotalPlayTime^900^CurrentGems^7^CurrentStars^120^",
                          "MONE_StarsGemsPlateTappedToBuyCurrency CurrentGems^7^CurrentStars^120^CurrentScreen^mp_fe_main_menu^"
                          "TotalTimePlayed^900^TotalXP^300^"}));
  (void)drain();
}

// Eight calls give seven lines, because the second one passes true for a VIP player and is
// dropped.
TEST_F(ShopReports, TheOffersReportTheirSourcesAndAVipPlayerSeesNoVipOffer) {
  AnalyticsEvents::logVipOfferViewed(player, "Buy", false);
  AnalyticsEvents::logVipOfferViewed(player, "Buy", true);
  // Until these are set the source reads Unknown, as in the first expected line.
  save.vipOfferSource = "Spinner";
  save.welcomeOfferSource = "Shop";
  AnalyticsEvents::logVipOfferViewed(player, "Cancel", false);
  AnalyticsEvents::logWelcomeOfferViewed(player, "Buy");
  // The remaining time is passed in seconds and reported in whole hours: 12600 seconds are 3.5
  // hours and come out as 3.
  AnalyticsEvents::logWelcomeOfferPurchased(player, 3.5f * 3600.0f, 90);
  AnalyticsEvents::logManualSessionRefill(player, 2);
  // With true the bought item reads FromSave. The later call with false takes it from
  // save.lastPurchase, here GemPack. The target is Nothing until a shortfall item is stored in the
  // profile.
  AnalyticsEvents::logVipAcquired(player, true, "B");
  KtString::copyBounded(player->profile->analytics.lastShortfallItem, "Pack 3", sizeof(player->profile->analytics.lastShortfallItem));
  save.lastPurchase = "GemPack";
  AnalyticsEvents::logVipAcquired(player, false, "B");
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "MONE_VIPViewedEvent AccessedFrom^Unknown^Response^Buy^SessionCount^4^",
                          "MONE_VIPViewedEvent AccessedFrom^Spinner^Response^Cancel^SessionCount^4^",
                          "MONE_WelcomeOfferViewed SessionCount^4^GemCount^7^Response^Buy^AccessedFrom^Shop^",
                          "MONE_WelcomeOfferPurchased OfferTimeRemaining (hours)^3^PricePaid^90^SessionCount^4^RacesPlayed^11^"
                          "GemsRemaining^7^AccessedFrom^Shop^",
                          "MONE_ManualSessionRefill TotalXP^300^TotalPlayTime^900^AvailableGems^7^PreviousSessionCount^2^",
                          "MONE_VIPAcquiredEvent IAPBought^FromSave^TargetItem^Nothing^SessionCount^4^TimePlayed^900^RacesPlayed^11^License^B^",
                          "MONE_VIPAcquiredEvent IAPBought^GemPack^TargetItem^Pack 3^SessionCount^4^TimePlayed^900^RacesPlayed^11^License^B^"}));
  (void)drain();
}

// The total is raised before the first-use line is written, so the first coin spin reports 1 and
// the gem reel, used on the fourth spin, reports 4. The free reel counts towards the total but has
// no first-use line.
TEST_F(ShopReports, EachReelsFirstSpinOfASaveIsReportedOnceAndEverySpinCounts) {
  AnalyticsEvents::logReelSpin(player, AnalyticsEvents::kCoinReel, "Coins", 2);
  AnalyticsEvents::logReelSpin(player, AnalyticsEvents::kCoinReel, "Coins", 1);
  AnalyticsEvents::logReelSpin(player, AnalyticsEvents::kFreeReel, "Free", 0);
  AnalyticsEvents::logReelSpin(player, AnalyticsEvents::kGemReel, "Gems", 0);
  const std::string figures = "TotalTimePlayed^900^TotalXP^300^AvailableCoins^120^AvailableGems^7^";
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "MONE_PerkReelPurchase " + figures + "Reel^Coins^NumberOfSpinsAvailable^2^",
                          "MONE_FirstUseCoinReel " + figures + "TotalLifetimeSpins^1^",
                          "MONE_PerkReelPurchase " + figures + "Reel^Coins^NumberOfSpinsAvailable^1^",
                          "MONE_PerkReelPurchase " + figures + "Reel^Free^NumberOfSpinsAvailable^0^",
                          "MONE_PerkReelPurchase " + figures + "Reel^Gems^NumberOfSpinsAvailable^0^",
                          "MONE_FirstUseGemReel " + figures + "TotalLifetimeSpins^4^"}));
  EXPECT_EQ(save.totalLifetimeSpins, 4u);
  EXPECT_EQ(save.hasUsedCoinReel, 1);
  EXPECT_EQ(save.hasUsedGemReel, 1);
  (void)drain();
}

// Abilities get what pickups leave of the total: 70 - 30 = 40.
TEST_F(ShopReports, RaceCoinsRetriesAssistsAndTheDailyChallenge) {
  AnalyticsEvents::logRaceCoinsBreakdown(player, 70, 30, "Harbour", "Race");
  AnalyticsEvents::RetryAnswer retry;
  // The position counts from zero, so 2 is reported as FinishPosition^3.
  retry.position = 2, retry.response = "Retry", retry.costInCoins = 150, retry.raceType = "Normal", retry.bonusesOffered = 1;
  AnalyticsEvents::logRetryAnswered(player, retry);
  // Without energy the event has another name and leaves out CostInCoins, although the 150 is
  // still set in the struct.
  retry.hasEnergy = false, retry.response = "Quit";
  AnalyticsEvents::logRetryAnswered(player, retry);
  // A null slot and an empty one are both written as a blank value, and the slot keys stay in
  // place.
  const char* assists[3] = {"Boost", nullptr, ""};
  AnalyticsEvents::logPlayAssistsPurchased(player, assists, "Daily");
  // Day^3 in the reports comes from this streak, not from daily.day. The 2 set below becomes
  // PreviousPrize^2.
  save.consecutiveDailyEventDays = 3;
  save.lastDailyPrizeEarned = 2;
  AnalyticsEvents::DailyChallenge daily;
  // Day 5 makes the completion log a second line, MONE_DailyChallengeDay5, which carries the two
  // spend figures. The expiry of the same challenge logs a single line.
  daily.day = 5, daily.socialBonus = 10, daily.bonusSpend = 2, daily.normalBonusSpend = 1;
  AnalyticsEvents::logDailyChallengeCompleted(player, daily);
  AnalyticsEvents::logDailyChallengeExpired(player, daily, "Extend");
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "MONE_RaceCoinsBreakdown TotalEarned^70^FromPickups^30^FromAbilities^40^Track^Harbour^RaceMode^Race^"
                          "HasCoinDoubler^N^",
                          "MONE_RetryWithEnergy TotalXP^300^TotalPlayTime^900^FinishPosition^3^Response^Retry^CostInCoins^150^"
                          "TypeOfRace^Normal^NumberOfBonusesOffered^1^",
                          "MONE_RetryOutOfEnergy TotalXP^300^TotalPlayTime^900^FinishPosition^3^Response^Quit^TypeOfRace^Normal^"
                          "NumberOfBonusesOffered^1^",
                          "MONE_PlayAssistsPurchased CurrentStars^120^PlayAssistSlot1^Boost^PlayAssistSlot2^^PlayAssistSlot3^^"
                          "NextRaceType^Daily^TotalTimePlayed^900^TotalXP^300^",
                          "MONE_DailyChallengeCompleted TotalXP^300^TotalPlayTime^900^Day^3^FBBonus^10^PreviousPrize^2^"
                          "FBLinkButtonTapped^N^",
                          "MONE_DailyChallengeDay5 TotalXP^300^TotalPlayTime^900^BonusSpend^2^NormalBonusSpend^1^",
                          "MONE_DailyChallengeExpired TotalXP^300^TotalPlayTime^900^Day^3^FBBonus^10^Response^Extend^"}));
  (void)drain();
}

// The arguments would log events for the local player, so the remote flag alone accounts for the
// silence.
TEST_F(ShopReports, ARemotePlayerReportsNothing) {
  Player remote;
  remote.remote = 1;
  AnalyticsEvents::logPurchaseConfirmed(&remote, 0, 0, 0, 40.0f);
  AnalyticsEvents::logPackDelivered(&remote, 2);
  AnalyticsEvents::logWelcomeOfferViewed(&remote, "Buy");
  AnalyticsEvents::logReelSpin(&remote, AnalyticsEvents::kCoinReel, "Coins", 1);
  AnalyticsEvents::logRaceCoinsBreakdown(&remote, 1, 1, "", "");
  EXPECT_TRUE(events().empty());
  // The spin must not reach the save's counter either, or a remote player's spins would inflate
  // the local total.
  EXPECT_EQ(save.totalLifetimeSpins, 0u);
  (void)drain();
}

} // namespace
