// The application and social reports, the A/B-test resources, the marketing content with its
// "kova://" commands and conversions, and the monetisation reports beside the currency report.
#include "analytics_fixture.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/analytics/ab_testing_bridge.h"
#include "framework/analytics/kova_promo.h"
#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/user_preferences.h"
#include "platform/host/kt_host_event.h"
#include "platform/ios/analytics_interface.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The reports as "NAME key^value^..." from the log, SubEventID cut out.
std::vector<std::string> reports(const KtCaptureLog& log, const char* prefix) {
  std::vector<std::string> out;
  const std::string start = std::string("Analytics: ") + prefix;
  // The log is left as it is, so a second call returns the earlier reports again; a test that
  // wants only new ones clears the log first.
  for (const KtLogLine& line : log.lines()) {
    // With position 0 rfind can match only at the start of the line, which makes this a prefix
    // test.
    if (line.text.rfind(start, 0) != 0) continue;
    std::string text = line.text.substr(11);
    const size_t id = text.find("SubEventID^");
    // id + 11 steps over "SubEventID^" to its value, and the erase runs through the '^' that ends
    // the value. In "A SubEventID^abc^K^v^" id is 2 and the closing '^' is at 16, so 15 characters
    // go and "A K^v^" remains.
    if (id != std::string::npos) text.erase(id, text.find('^', id + 11) + 1 - id);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.push_back(text);
  }
  return out;
}

// Turns each shop request into a line of text, so a test can compare the whole sequence at once.
// An empty list then shows that no shop action was taken.
class RecordingShopHooks final : public KovaShopHooks {
public:
  void openShop(int32_t category, int32_t item, bool showItem) override {
    calls.push_back("shop " + std::to_string(category) + " " + std::to_string(item) + (showItem ? " shown" : ""));
  }
  void requestPackPurchase(int32_t category, int32_t pack) override {
    calls.push_back("purchase " + std::to_string(category) + " " + std::to_string(pack));
  }
  void facebookLike() override { calls.push_back("like"); }
  bool isSecondDisplayConnected() const override { return secondDisplay; }
  std::vector<std::string> calls;
  bool secondDisplay = false;
};

// A manager with a client, the game values of a small store and a main local player.
class Marketing : public AnalyticsHost {
protected:
  void SetUp() override {
    AnalyticsHost::SetUp();
    ktAnalyticsCreate(*defaults, *bridge, hostEvents, "player-phone");
    AnalyticsManager::create(nullptr, nullptr, "1.0");
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    // The order here does not give the shop's category numbers: Gems is second in this list, yet
    // the links below open it as category 3.
    collection("store.__categories", "Category", {"Coins", "Gems", "EquipmentKart", "EquipmentOutfit"});
    // Positions in this list are the pack numbers the tests expect: KartA is 1, KartB 2 and Gems60
    // 4.
    collection("store.list", "Pack", {"Coins100", "KartA", "KartB", "Outfit1", "Gems60"});
    const char* categories[] = {"Coins", "EquipmentKart", "EquipmentKart", "EquipmentOutfit", "Gems"};
    const char* prices[] = {"5", "40", "30", "20", "60"};
    std::map<uint32_t, const char*> mainPrices;  // a layer is searched by hash: written in ascending order
    for (int i = 0; i < 5; ++i) {
      set("store.list.Pack_" + std::to_string(i) + ".category", categories[i]);
      collection("store.list.Pack_" + std::to_string(i), "Price", {"Price"});
      mainPrices[GameValueDatabase::hashName(("store.list.Pack_" + std::to_string(i) + ".Price_0.gem").c_str())] = prices[i];
    }
    // the main layer's prices: a discount writes the dynamic layer over them
    for (const auto& [hash, price] : mainPrices) ASSERT_EQ(values->setValue(hash, GameValueCode::kInt, price, GameValueDatabase::kMain), 0);
    player = players.createPlayer(Player::kLocal, 0);
    // A fatal failure here ends SetUp and keeps the test body from running, so nothing below works
    // on a null player.
    ASSERT_NE(player, nullptr);
    player->profile->experience.resources[kStars] = 120;
    player->profile->experience.resources[kGems] = 7;
    player->profile->driver.level.experience = 300;
    player->profile->stats.playTime = 900;
    KovaPromoBridge::setShopHooks(&hooks);
    // Set-up may leave host lines behind; dropping them here makes the first drain() of a test
    // return just what the test caused.
    drain();
  }
  void TearDown() override {
    // The bridge goes while the hooks are still registered, and the hooks are unregistered before
    // the fixture that owns them is destroyed.
    KovaPromoBridge::destroy();
    KovaPromoBridge::setShopHooks(nullptr);
    players.removeAllPlayers();
    values.reset();
    ktAnalyticsDestroy();
    AnalyticsHost::TearDown();
  }
  void set(const std::string& name, const std::string& text, uint8_t code = GameValueCode::kString) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0) << name;
  }
  // Writes the layout of a collection: a mask with one bit set per name and a _metadata_ text per
  // instance. Five names give (1 << 5) - 1 = 31, bits 0 to 4. The shift needs fewer than 64 names.
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set(path + "._" + type + "_instancebitmask0_", std::to_string((1ull << names.size()) - 1), GameValueCode::kUnsigned);
    for (size_t i = 0; i < names.size(); ++i) set(path + "." + type + "_" + std::to_string(i) + "._metadata_", names[i]);
  }
  // The wrapper made as the bridge makes it, its first preload done.
  KovaPromoContent& content() {
    KovaPromoBridge::create();
    drain();
    // The ASSERT macros return without a value, which a function returning a reference cannot do,
    // so the check for null is an EXPECT.
    EXPECT_NE(KovaPromoContent::get(), nullptr);
    return *KovaPromoContent::get();
  }
  // Commands enabled as a shown content enables them.
  KovaPromoContent& shownContent() {
    KovaPromoContent& wrapper = content();
    // Showing a placement is what turns the commands on; content() alone leaves them off, and the
    // test of disabled commands relies on that.
    wrapper.showContent(KovaPromoContent::placementName(1));
    hooks.calls.clear();
    return wrapper;
  }
  // Reads the dynamic layer alone, so the catalogue price in the main layer cannot pass for a
  // discount. -1 stands for both a missing layer and a missing entry.
  int32_t dynamicInt(const char* name) const {
    const GameValueLayer* layer = values->findLayer(GameValueDatabase::kDynamic);
    if (layer == nullptr) return -1;
    for (uint32_t i = 0; i < layer->entries.count(); ++i)
      if (layer->entries[i]->nameHash == GameValueDatabase::hashName(name)) return GameValueInt::read(layer->entries[i]->value, -1);
    return -1;
  }

  KtHostEventQueue hostEvents;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> values;
  PlayersSystem players;
  Player* player = nullptr;
  RecordingShopHooks hooks;
  KtCaptureLog log;
};

TEST(AnalyticsAppTexts, ModelRouteAndSharedContentTexts) {
  EXPECT_STREQ(AnalyticsEvents::deviceModelText(0, "iPhone1,1"), "iPhone 3");
  EXPECT_STREQ(AnalyticsEvents::deviceModelText(19, "iPad4,4"), "iPad Mini Retina");
  EXPECT_STREQ(AnalyticsEvents::deviceModelText(20, "iPhone7,2"), "iPhone7,2") << "ids from 20 report the machine name";
  EXPECT_STREQ(AnalyticsEvents::deviceModelText(-1, "x86_64"), "x86_64");
  const struct {
    const char* route;
    const char* group;
  } kRoutes[] = {{"headphones", "Headphones"}, {"Headphones", "Headphones"}, {"SPEAKER", "Speaker"},
                 {"HDMI", "Unknown"},          {"", "Unknown"},             {nullptr, "Unknown"}};
  for (const auto& c : kRoutes) EXPECT_STREQ(AnalyticsEvents::audioRouteGroup(c.route), c.group) << (c.route ? c.route : "null");
  EXPECT_STREQ(AnalyticsEvents::sharedContentText(0), "Class D license");
  EXPECT_STREQ(AnalyticsEvents::sharedContentText(1), "Unknown");
  EXPECT_STREQ(AnalyticsEvents::sharedContentText(10), "Player Level Up");
  EXPECT_STREQ(AnalyticsEvents::sharedContentText(11), "Unknown");
  EXPECT_STREQ(AnalyticsEvents::sharedContentText(-1), "Unknown");
  // The result is a placement index: the main menu test further down sees the same 7 and 8
  // preloaded for 120 and 750 Stars.
  EXPECT_EQ(AnalyticsEvents::multiplierPlacement(750), 8) << "exactly 750 Stars consider the experience multiplier";
  EXPECT_EQ(AnalyticsEvents::multiplierPlacement(749), 7);
}

TEST_F(Marketing, ResumingWithAnalyticsSwitchedOffDropsTheResumeEvent) {
  auto resumed = [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (line.find("\"name\":\"APP_ResumeEvent\"") != std::string::npos) return true;
    return false;
  };
  AnalyticsEvents::logAppResume();
  EXPECT_TRUE(resumed(drain()));
  // Only the stored preference changes here; the manager is not told, so logAppResume itself has
  // to read the setting and switch the manager off before it logs.
  ASSERT_EQ(defaults->setBool(UserPreferences::kSendAnalytics, false), 0);
  AnalyticsEvents::logAppResume();
  EXPECT_FALSE(resumed(drain())) << "switched off before the resume event is logged";
  EXPECT_FALSE(AnalyticsManager::get()->isEnabled());
}

TEST_F(Marketing, AppConfigAndStartReportTheirFields) {
  AnalyticsEvents::AppConfig config;
  // Fields left alone keep their defaults, which is why AudioOff and Reachable appear as N in the
  // expected texts.
  config.userMusic = true;
  config.freeRamKb = 2048;
  config.audioRoute = "headphones";
  AnalyticsEvents::logAppConfig(config);
  config.audioRoute = nullptr;
  AnalyticsEvents::logAppConfig(config);
  EXPECT_EQ(reports(log, "APP_Config"),
            (std::vector<std::string>{
                "APP_Config AudioOff^N^UserMusic^Y^Reachable^N^FreeRAM^2048^AudioRoute^headphones^AudioRouteGroup^Headphones^",
                "APP_Config AudioOff^N^UserMusic^Y^Reachable^N^FreeRAM^2048^AudioRoute^None^AudioRouteGroup^Unknown^"}));
  AnalyticsEvents::logAppStart();
  // The log was not cleared, so the two APP_Config reports come first and the start's own reports
  // are at 2 and 3.
  const std::vector<std::string> start = reports(log, "APP_");
  ASSERT_EQ(start.size(), 4u);
  // Free memory, locale and model depend on the machine, so the checks stop at the parts that are
  // fixed.
  EXPECT_EQ(start[2].rfind("APP_Memory MbFree^", 0), 0u) << start[2];
  EXPECT_EQ(start[3].rfind("APP_StartEvent Locale^", 0), 0u) << start[3];
  EXPECT_NE(start[3].find("^Model^"), std::string::npos);
  (void)drain();
}

TEST_F(Marketing, APageChangeSendsTheExitThenTheEnter) {
  // The first argument is the page left, the second the page entered: 7 is the main menu and 10
  // event select. The moves from 25 and to -1 send neither half, although page 7 is one side of
  // both.
  AnalyticsEvents::logPageChange(7, 10);
  AnalyticsEvents::logPageChange(25, 7);
  AnalyticsEvents::logPageChange(7, -1);
  EXPECT_EQ(reports(log, "UM_"), (std::vector<std::string>{"UM_mp_fe_main_menu_Exit ExitTo^mp_fe_event_select^",
                                                          "UM_mp_fe_event_select_Enter CameFrom^mp_fe_main_menu^"}));
  log.clear();
  // boot and main menu below, placed without a report; each move lands at the next update
  MenuPageHistory& pages = MenuPageHistory::instance();
  // The history is one shared instance, so pages left by another test have to go before the stack
  // is built.
  pages.reset();
  const int32_t bottom[] = {2, 7};
  ASSERT_EQ(pages.replaceStack(bottom, 2), 1);
  pages.update(0.0f);
  pages.pushPage(10);
  pages.update(0.0f);
  // The request covers a single move: the pop below stays silent and the push of 12 after it is
  // reported again.
  pages.suppressNextPageReport();
  pages.popPage();
  char description[32];
  // Read after popPage() but before the update that lands it, so the description does not wait for
  // the update.
  EXPECT_STREQ(AnalyticsBridge::gameStateDescription(description, sizeof(description)), "mp_fe_main_menu")
      << "the suppressed move still names the page entered";
  pages.update(0.0f);
  pages.pushPage(12);
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageIndex(), 12);
  EXPECT_EQ(reports(log, "UM_"), (std::vector<std::string>{"UM_mp_fe_main_menu_Exit ExitTo^mp_fe_event_select^",
                                                          "UM_mp_fe_event_select_Enter CameFrom^mp_fe_main_menu^",
                                                          "UM_mp_fe_main_menu_Exit ExitTo^mp_fe_buy_modifiers^",
                                                          "UM_mp_fe_buy_modifiers_Enter CameFrom^mp_fe_main_menu^"}))
      << "the history replaced reports nothing; the suppressed pop reports nothing";
  pages.reset();
  (void)drain();
}

TEST_F(Marketing, ShareAndLinkReportThePlayersFigures) {
  AnalyticsEvents::logShare(player, "Posted", 1, "Facebook");
  AnalyticsEvents::logFacebookLinked(player);
  EXPECT_EQ(reports(log, "SOCIAL_"),
            (std::vector<std::string>{"SOCIAL_Share1 Status^Posted^SharedContent^Unknown^TotalTimePlayed^900^TotalDriverXP^300^"
                                      "CurrentGems^7^CurrentStars^120^SocialNetwork^Facebook^",
                                      "SOCIAL_LinkedFacebook TotalTimePlayed^900^TotalDriverXP^300^CurrentGems^7^CurrentStars^120^"
                                      "Location^Unknown^"}));
  (void)drain();
}

// The A/B client's resources: only {"diff": {NAME: {"new": TEXT}}} entries of a root array apply,
// and the database hears that the step is done in every case.
TEST_F(Marketing, AbResourcesSetTheirNewValuesInTheAbLayer) {
  // applied counts values, not tests: the first row has two entries in one diff and one in the
  // next, which makes 3. The other rows must apply 0.
  const struct Case {
    const char* what;
    const char* text;
    uint32_t applied;
  } kCases[] = {
      {"two tests", R"([{"diff":{"kart.speed":{"old":"1","new":"12"},"ui.name":{"new":"Blue"}}},{"diff":{"ai.level":{"new":"3.5"}}}])", 3},
      {"members that are no strings", R"([{"diff":{"a.b":{"new":5},"c.d":{"old":"1"},"e.f":"7"}}])", 0},
      {"elements that are no objects", R"([1,"x",null,[{"diff":{"a.b":{"new":"1"}}}]])", 0},
      {"a root object", R"({"diff":{"a.b":{"new":"1"}}})", 0},
      {"a diff that is an array", R"([{"diff":[{"new":"1"}]}])", 0},
      {"no JSON", "[{\"diff\":", 0},
      {"empty", "", 0},
  };
  for (const Case& c : kCases) {
    // A fresh database per row keeps the values and the readiness of one row out of the next.
    GameValueDatabase database(&pool, nullptr);
    // With the main data reported as loaded, readiness depends on the A/B step that onResources()
    // has to finish, even for empty text.
    database.onMainDataLoaded();
    EXPECT_EQ(ABTestingBridge::onResources(&database, c.text, std::strlen(c.text)), c.applied) << c.what;
    EXPECT_TRUE(database.getReadiness().isReady()) << c.what << ": the A/B step is done whatever was applied";
    if (c.applied == 3) {
      const GameValueLayer* layer = database.findLayer(GameValueDatabase::kAbTest);
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->entries.count(), 3u);
      EXPECT_EQ(GameValueInt::read(database.lookup("kart.speed")->value, 0), 12);
      EXPECT_STREQ(GameValueString::read(database.lookup("ui.name")->value), "Blue");
    }
  }
}

TEST_F(Marketing, GoToShopOpensTheNamedCategoryOrTheMainShop) {
  KovaPromoContent& wrapper = shownContent();
  // An unknown category falls back to the main shop, "shop 0 0", but an unknown pack opens
  // nothing. A category alone gives item 0, a pack gives its number and is shown; Licenses gives
  // item 1, or 0 when "next" follows.
  const struct Case {
    const char* url;
    const char* expected;  // "" nothing
  } kCases[] = {
      {"kova://GoToShop/Special_Offers", "shop 0 0"},  // "Special Offers" with a blank is no category name
      {"kova://GoToShop/specialoffers", "shop 1 0"},
      {"kova://GoToShop/Gems/Gems60", "shop 3 4 shown"},
      {"kova://GoToShop/Gems/NoSuchPack", ""},
      {"kova://GoToShop/Licenses/next", "shop 9 0"},
      {"kova://GoToShop/Licenses", "shop 9 1"},
      {"kova://GoToShop", ""},
      {"kova://gotoshop/Gems", ""},  // commands are case-sensitive
      {"http://GoToShop/Gems", ""},
      {"kova://FacebookLike", "like"},
      {"kova://Purchase/KartA", "purchase 2 1"},
      {"kova://Purchase/Nothing", ""},
  };
  for (const auto& c : kCases) {
    hooks.calls.clear();
    wrapper.commands().process(c.url);
    EXPECT_EQ(hooks.calls, c.expected[0] != 0 ? std::vector<std::string>{c.expected} : std::vector<std::string>{}) << c.url;
  }
  (void)drain();
}

TEST_F(Marketing, ADiscountSetsTheGemPriceInTheDynamicLayerAndShowsThePack) {
  KovaPromoContent& wrapper = shownContent();
  // The last part is the new price in gems, not a percentage: 50 gives 50, where half of 60 would
  // be 30.
  wrapper.commands().process("kova://Discount/Gems/Gems60/50");
  EXPECT_EQ(dynamicInt("store.list.Pack_4.Price_0.gem"), 50);
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"shop 3 4 shown"});
  (void)drain();
}

// A link may come from anywhere while commands are on: a discount that is no whole number, is
// free, or is dearer than the catalogue's gem price changes nothing.
TEST_F(Marketing, ADiscountThatIsNoDiscountIsRefused) {
  KovaPromoContent& wrapper = shownContent();
  // The catalogue price is 60, so 61 is one gem too dear. The twenty digits do not fit 64 bits and
  // must not be wrapped or clamped into a valid price. Of the last two rows one lacks the price
  // and the other names an unknown pack.
  const char* kRefused[] = {"kova://Discount/Gems/Gems60/0",     "kova://Discount/Gems/Gems60/61",
                            "kova://Discount/Gems/Gems60/-5",    "kova://Discount/Gems/Gems60/12.5",
                            "kova://Discount/Gems/Gems60/abc",   "kova://Discount/Gems/Gems60/",
                            "kova://Discount/Gems/Gems60/99999999999999999999", "kova://Discount/Gems/Gems60",
                            "kova://Discount/Gems/Nothing/10"};
  for (const char* url : kRefused) {
    wrapper.commands().process(url);
    // -1 means the dynamic layer has no entry at all, so even writing the catalogue price would
    // fail the check.
    EXPECT_EQ(dynamicInt("store.list.Pack_4.Price_0.gem"), -1) << url;
  }
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_TRUE(log.contains("KovaPromo: discount of pack 4 to \"61\" gems refused"));
  // This accepted link comes last because it writes the entry whose absence the loop checks.
  wrapper.commands().process("kova://Discount/Gems/Gems60/60");
  EXPECT_EQ(dynamicInt("store.list.Pack_4.Price_0.gem"), 60) << "the catalogue price itself is allowed";
  (void)drain();
}

TEST_F(Marketing, LinksDoNothingWhileCommandsAreDisabled) {
  KovaPromoContent& wrapper = content();
  wrapper.commands().process("kova://GoToShop/Gems");
  wrapper.commands().process("kova://Discount/Gems/Gems60/50");
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_EQ(dynamicInt("store.list.Pack_4.Price_0.gem"), -1);
  // Showing a placement enables the commands, so the next link tests disableCommands() and not the
  // initial state.
  wrapper.showContent(KovaPromoContent::placementName(0));
  KovaPromoBridge::disableCommands();  // the application resigned active
  wrapper.commands().process("kova://GoToShop/Gems");
  EXPECT_TRUE(hooks.calls.empty());
  (void)drain();
}

TEST_F(Marketing, ShowingThePreloadedPlacementReusesItsRequest) {
  KovaPromoContent& wrapper = content();
  const KtServiceHandle preloaded = wrapper.activeRequest();
  ASSERT_NE(preloaded, nullptr) << "init preloads the main menu's placement";
  EXPECT_EQ(wrapper.activePlacement(), KovaPromoContent::placementName(0));
  const int preloads = bridge->contentPreloads;
  wrapper.preloadContent(KovaPromoContent::placementName(5));
  EXPECT_EQ(wrapper.activeRequest(), preloaded) << "preloading while a request is active does nothing";
  EXPECT_EQ(bridge->contentPreloads, preloads);
  wrapper.showContent(KovaPromoContent::placementName(0));
  EXPECT_EQ(wrapper.activeRequest(), preloaded);
  EXPECT_EQ(bridge->contentSends, 1);
  wrapper.showContent(KovaPromoContent::placementName(1));
  EXPECT_NE(wrapper.activeRequest(), preloaded) << "another placement makes its own request";
  (void)drain();
}

TEST_F(Marketing, PlacementNamesAndTheBridgesGuards) {
  EXPECT_STREQ(KovaPromoContent::placementName(0), "talk_1_1_0_entermainmenu");
  // Cups 1 to 22 take 11 to 32 and fantasy cups 1 to 22 take 33 to 54, so 55 lies just past them.
  EXPECT_STREQ(KovaPromoContent::placementName(11), "talk_1_1_3_completedcup_1");
  EXPECT_STREQ(KovaPromoContent::placementName(32), "talk_1_1_3_completedcup_22");
  EXPECT_STREQ(KovaPromoContent::placementName(33), "talk_1_1_3_completedfantasycup_1");
  EXPECT_STREQ(KovaPromoContent::placementName(54), "talk_1_1_3_completedfantasycup_22");
  EXPECT_EQ(KovaPromoContent::placementName(55), nullptr);
  KovaPromoContent& wrapper = content();
  const int sends = bridge->contentSends;
  KovaPromoBridge::showPlacement(9);
  drain();
  EXPECT_EQ(bridge->contentSends, sends) << "a new player's progress phase shows nothing";
  player->profile->analytics.currentState = 4;
  // The state was raised first, so the second display is now the sole reason for a refusal.
  hooks.secondDisplay = true;
  KovaPromoBridge::showPlacement(9);
  drain();
  EXPECT_EQ(bridge->contentSends, sends) << "nothing on a second display";
  hooks.secondDisplay = false;
  // Index 55 has no name and must send nothing, so the two calls together account for one send.
  KovaPromoBridge::showPlacement(55);
  KovaPromoBridge::showPlacement(9);
  drain();
  EXPECT_EQ(bridge->contentSends, sends + 1);
  EXPECT_EQ(wrapper.activePlacement(), KovaPromoContent::placementName(9));
}

TEST_F(Marketing, ADismissedMainMenuContentPreloadsTheDoublerByStars) {
  KovaPromoContent& wrapper = content();
  // The fake client then reports the shown content as dismissed when drain() runs, and that answer
  // stays in force for the later shows.
  bridge->contentAnswer = "dismissed";
  wrapper.showContent(KovaPromoContent::placementName(0));
  drain();
  EXPECT_EQ(wrapper.activePlacement(), KovaPromoContent::placementName(7)) << "120 Stars: the coin doubler";
  // Drops the doubler's request, so that the next round starts without an active one; a preload
  // does nothing while a request is active.
  wrapper.cancelAll();
  player->profile->experience.resources[kStars] = 750;
  wrapper.showContent(KovaPromoContent::placementName(0));
  drain();
  EXPECT_EQ(wrapper.activePlacement(), KovaPromoContent::placementName(8)) << "750 Stars: the experience doubler";
  wrapper.cancelAll();
  wrapper.showContent(KovaPromoContent::placementName(9));
  drain();
  EXPECT_EQ(wrapper.activeRequest(), nullptr) << "other placements preload nothing after them";
}

TEST_F(Marketing, ARewardOfTheContentBecomesAPurchaseCommand) {
  KovaPromoContent& wrapper = content();
  bridge->contentAnswer = "reward KartB";
  wrapper.showContent(KovaPromoContent::placementName(2));
  // Cleared between the show and drain(), so the list holds just what the reward sets off when it
  // arrives.
  hooks.calls.clear();
  drain();
  // KartB is pack 2 of the kart category, also numbered 2; the reward has the same effect as a
  // purchase link naming that pack.
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"purchase 2 2"});
  EXPECT_TRUE(wrapper.hasConversion());
}

TEST_F(Marketing, ConversionsReportWhetherTheAdvertisedItemWasBought) {
  KovaPromoContent& wrapper = shownContent();
  // Another kart or an outfit in place of the advertised kart gives N, a pack of gems UNKNOWN. A
  // link to a category alone gives Y for a pack of that category, and a null pack means no sale.
  const struct Case {
    const char* url;
    const char* bought;  // null: the shop is left
    const char* expected;
  } kCases[] = {
      {"kova://GoToShop/EquipmentKart/KartA", "KartA",
       "MONE_AdConversion AdURL^kova://GoToShop/EquipmentKart/KartA^ItemPurchased^KartA^DidBuyAdvertisedItem^Y^"},
      {"kova://GoToShop/EquipmentKart/KartA", "KartB",
       "MONE_AdConversion AdURL^kova://GoToShop/EquipmentKart/KartA^ItemPurchased^KartB^DidBuyAdvertisedItem^N^"},
      {"kova://GoToShop/EquipmentKart/KartA", "Outfit1",
       "MONE_AdConversion AdURL^kova://GoToShop/EquipmentKart/KartA^ItemPurchased^Outfit1^DidBuyAdvertisedItem^N^"},
      {"kova://GoToShop/EquipmentKart/KartA", "Gems60",
       "MONE_AdConversion AdURL^kova://GoToShop/EquipmentKart/KartA^ItemPurchased^Gems60^DidBuyAdvertisedItem^UNKNOWN^"},
      {"kova://GoToShop/Gems", "Gems60", "MONE_AdConversion AdURL^kova://GoToShop/Gems^ItemPurchased^Gems60^DidBuyAdvertisedItem^Y^"},
      {"kova://GoToShop/EquipmentKart/KartA", nullptr,
       "MONE_AdConversion AdURL^kova://GoToShop/EquipmentKart/KartA^ItemPurchased^None^DidBuyAdvertisedItem^NOSALE^"},
  };
  for (const Case& c : kCases) {
    log.clear();
    wrapper.commands().process(c.url);
    KovaPromoBridge::finishConversion(c.bought);
    // The first call closes the conversion, so the second has nothing to report; the expected list
    // with one entry would fail on a repeat.
    KovaPromoBridge::finishConversion(c.bought);
    EXPECT_EQ(reports(log, "MONE_Ad"), std::vector<std::string>{c.expected}) << c.url << ": reported once";
  }
  (void)drain();
}

TEST_F(Marketing, NotificationAndLevelSkipReports) {
  AnalyticsEvents::logNotificationResponse(player, 2, "yes");
  AnalyticsEvents::logNotificationResponse(player, 4, "yes");
  AnalyticsEvents::LevelSkip skip;
  // The report gives 4 for an old level of 3, one higher than the stored number, and the
  // differential of 2 is the difficulty 5 less 3.
  skip.oldLevel = 3;
  skip.costInGems = 5;
  skip.xp = 300;
  // Both bounds are 250, a level of no width, so the percentage has to come out as 0 without
  // dividing by zero. The remaining experience may go negative: 250 - 300 = -50.
  skip.levelXp = 250;
  skip.nextLevelXp = 250;
  skip.eventDifficulty = 5;
  AnalyticsEvents::logPlayerLevelSkipped(player, skip);
  EXPECT_EQ(reports(log, "MONE_"),
            (std::vector<std::string>{
                "MONE_NotificationRateApp Response^yes^AvailableGems^7^Availablestars^120^AvailableXP^300^TotalTimePlayed^900^",
                "MONE_PlayerLevelSkipped OldLevel^4^TotalXP^300^TotalPlayTime^900^CostInGems^5^GemsRemaining^7^CurrentEventDifferential^2^",
                "MONE_PlayerLevelSkipped2 PercentageThroughLevel^0^RemainingXPToLevel^-50^AlreadyLevelled^N^"
                "ConsecutiveGoodPerformances^0^ConsecutiveFailedPerformances^0^"}));
  // (300 - 200) of (400 - 200) is 100 of 200, hence 50.
  EXPECT_EQ(AnalyticsEvents::percentageThroughLevel(300, 200, 400), 50u);
  (void)drain();
}

TEST_F(Marketing, AStorePurchaseNamesItsPackAndCategory) {
  // The amount is negative for a spend and is reported as a positive value; 4 is the pack, from
  // which both PackageID and Category follow.
  AnalyticsEvents::logCurrencyChange(player, 1, -60.0f, 4, 11, false);
  // Pack -1 means no pack, so both texts stay empty while the report is still sent.
  AnalyticsEvents::logCurrencyChange(player, 0, -5.0f, -1, 11, false);
  const std::vector<std::string> spends = reports(log, "MONE_Spend_");
  // Each change makes two reports, so 0 and 2 are the first halves; the check also guards the
  // indexing below.
  ASSERT_EQ(spends.size(), 4u);
  EXPECT_EQ(spends[0], "MONE_Spend_Gems1 PackageID^Gems60^CurrencyValue^60.000000^Category^Gems^");
  EXPECT_EQ(spends[2], "MONE_Spend_Coins1 PackageID^^CurrencyValue^5.000000^Category^^") << "a purchase without its pack";
  (void)drain();
}

} // namespace
