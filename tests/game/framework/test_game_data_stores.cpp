// The data stores in the running game: order, types and flags through the phases, the game
// values' name in the property store, the typed databases waiting for the game values, the rate
// prompt behind "app_rater_enabled", the analytics listener, and the user preferences' defaults.
#include "game_test_world.h"

#include "framework/analytics_events.h"
#include "framework/database/database.h"
#include "framework/game_data_stores.h"
#include "framework/user_preferences.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_user_defaults.h"
#include "platform/ios/analytics_manager.h"
#include "support/kt_capture_log.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_store.h"

#include <memory>

namespace {

// Memory-only defaults and a counting bridge installed as the process's for one test.
class HostStandIns {
public:
  HostStandIns() {
    KtUserDefaults::setStandard(defaults.get());
    KtServiceBridge::setStandard(bridge.get());
    KtMainQueue::setStandard(&mainQueue);
  }
  ~HostStandIns() {
    // The manager is destroyed first, while the queue, defaults and bridge are still installed.
    // Without this it would live on into the next test.
    AnalyticsManager::destroy();
    KtMainQueue::setStandard(nullptr);
    KtUserDefaults::setStandard(nullptr);
    KtServiceBridge::setStandard(nullptr);
  }
  KtMainQueue mainQueue;
  std::unique_ptr<KtUserDefaults> defaults{KtUserDefaults::create("null")};
  std::unique_ptr<KtServiceBridge> bridge{KtServiceBridge::create("null")};
};

TEST(GameDataStores, EightStoresInOrderWithTheirFlagsThroughThePhases) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  // Type records are compared by address, so a store must be exactly the listed type at its place,
  // not something derived from it.
  const KtObjectTypeInfo* types[] = {&GameDataStoreGVDB::s_typeInfo,       &GameDataStoreAnalytics::s_typeInfo,
                                     &GameDataStore::s_typeInfo,           &GameDataStoreAppRater::s_typeInfo,
                                     &GameDataStorePerksDatabase::s_typeInfo, &GameDataStoreDatabases::s_typeInfo,
                                     &GameDataStoreQuorvelNews::s_typeInfo, &GameDataStoreLocalPublishers::s_typeInfo};
  // Stopping here on a wrong count also keeps types[i] within its eight entries in the loop below.
  ASSERT_EQ(world.game->getDataStores().count(), 8u);
  int i = 0;
  for (GameDataStore* store = world.game->getDataStores().head(); store != nullptr; store = store->next, ++i) {
    EXPECT_EQ(store->getType(), types[i]) << i;
    // The test is for equality, not for set bits: after boot neither kActivated nor any other flag
    // may be up.
    EXPECT_EQ(store->flags, GameDataStore::kInitialised | GameDataStore::kPostInitialised) << i;
  }
  // Activation belongs to the frame, not to boot. The game values are ready here, so the first
  // frame is enough.
  world.frame();
  for (GameDataStore* store = world.game->getDataStores().head(); store != nullptr; store = store->next)
    EXPECT_NE(store->flags & GameDataStore::kActivated, 0);
  // Created after the boot, so the text searched below comes from the frame's end onwards, with
  // the shutdown in it.
  KtCaptureLog log;
  EXPECT_EQ(world.game->shutdown(), 0);
  const std::string text = log.text();
  EXPECT_LT(text.find("store 8 shut down"), text.find("store 1 shut down")) << "the bus ends first";
}

TEST(GameDataStores, TheGameValuesAreTheNamedObjectGvdbUntilShutdown) {
  GameTestWorld world;
  ASSERT_EQ(world.start(), 0);
  auto* properties = static_cast<KtPropertiesModule*>(world.system.findModule("Properties"));
  ASSERT_NE(properties, nullptr);
  // This has to happen between start and bootStarted: the GVDB store registers its name during the
  // boot and needs the property store by then.
  ASSERT_EQ(properties->initialiseWith(&KtMemorySystem::getDefault(), 64, KtLiveEditSettings()), 0);
  ASSERT_EQ(world.bootStarted(), 0);
  KtPropertyStore* store = properties->getPropertyStore();
  ASSERT_NE(store, nullptr);
  struct Other final : KtPropertyObject {
    KtErrorCode publishProperties(KtPropertyStore&, KtPropertyPath, uint32_t) override { return 0; }
  } other;
  // The second object serves as a probe. Being refused shows that the name is held, and since the
  // refusal leaves nothing registered, the kNotFound after shutdown speaks of the game's own
  // entry.
  EXPECT_EQ(store->registerObject(&other, GameValueDatabase::kNamedObject), KtErr::kAlreadyExists)
      << "the GVDB store named its database at post-initialise";
  EXPECT_EQ(world.game->shutdown(), 0);
  EXPECT_EQ(store->unregisterObject(GameValueDatabase::kNamedObject), KtErr::kNotFound) << "its shutdown took the name back";
}

TEST(GameDataStores, TheDatabasesStayEmptyUntilTheGameValuesAreReady) {
  GameTestWorld world;
  // Must be set before boot, which would otherwise report the game values as ready.
  world.valuesReadyAtBoot = false;
  ASSERT_EQ(world.boot(), 0);
  GameValueDatabase* values = GameValueDatabase::instance();
  ASSERT_NE(values, nullptr) << "the GVDB store made the database";
  // The mask "1" has just bit 0 set, which goes with the one instance written next, Continent_0.
  // Its metadata "Europe" is the name looked up later.
  ASSERT_EQ(values->setValueFromString("tracks.Continents._Continent_instancebitmask0_", "1", GameValueDatabase::kMain), 0);
  ASSERT_EQ(values->setValueFromString("tracks.Continents.Continent_0._metadata_", "Europe", GameValueDatabase::kMain), 0);
  Database* database = world.game->getGameDataStoreDatabases()->getDatabase();
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(Database::instance(), database);
  // Two frames pass with the values already in place, so what holds the load back is readiness and
  // not missing data.
  world.frame();
  world.frame();
  EXPECT_FALSE(database->isLoaded());
  EXPECT_EQ(database->findContinent("Europe"), nullptr);
  KtCaptureLog log;
  // Both parts are completed, yet the load itself happens in the following frame.
  values->getReadiness().complete(GameValueReadiness::kMainData);
  values->getReadiness().complete(GameValueReadiness::kOverrides);
  world.frame();
  EXPECT_TRUE(database->isLoaded());
  EXPECT_NE(database->findContinent("Europe"), nullptr);
  EXPECT_TRUE(log.contains("ContinentDatabaseEntry")) << "each table's count is logged: " << log.text();
}

TEST(GameDataStores, ThePromptHearsOfTheFrontEndOnlyWhileTheRaterIsEnabled) {
  // Declared before the world so that the bridge and defaults are there from boot to shutdown.
  HostStandIns host;
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  // The count in the bridge is never reset. The final 1 therefore also proves that the three
  // earlier calls sent nothing: not activated, key absent, key false.
  GameDataStoreAppRater::sendEnterFrontendOnBoot();
  EXPECT_EQ(host.bridge->ratePromptForegrounds, 0) << "not yet activated";
  world.frame();
  GameDataStoreAppRater::sendEnterFrontendOnBoot();
  EXPECT_EQ(host.bridge->ratePromptForegrounds, 0) << "absent: false";
  ASSERT_EQ(host.defaults->setBool(UserPreferences::kAppRaterEnabled, false), 0);
  GameDataStoreAppRater::sendEnterFrontendOnBoot();
  EXPECT_EQ(host.bridge->ratePromptForegrounds, 0);
  // The preference is read on each call, so a change takes effect at once, without a new
  // activation or boot.
  ASSERT_EQ(host.defaults->setBool(UserPreferences::kAppRaterEnabled, true), 0);
  GameDataStoreAppRater::sendEnterFrontendOnBoot();
  EXPECT_EQ(host.bridge->ratePromptForegrounds, 1);
}

TEST(GameDataStores, AnalyticsStartsAndFollowsTheApplicationsActivity) {
  HostStandIns host;
  KtCaptureLog log;
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  EXPECT_TRUE(log.contains("Analytics: APP_Memory MbFree^")) << log.text();
  EXPECT_TRUE(log.contains("Analytics: APP_StartEvent Locale^")) << log.text();
  // Code 1 pauses, 2 is ignored and 0 resumes. The resume also sends the configuration again, so
  // these three calls add 1 + 0 + 2 = 3 events to the 4 from the boot.
  world.game->getGameDataStoreAnalytics()->onLifecycle(1);
  world.game->getGameDataStoreAnalytics()->onLifecycle(2);
  world.game->getGameDataStoreAnalytics()->onLifecycle(0);
  // The log already shows the boot's events at this point, while the bridge sees none until the
  // queue is drained.
  EXPECT_EQ(host.bridge->analyticsEvents, 0) << "delivered on the main queue";
  host.mainQueue.drain();
  EXPECT_NE(AnalyticsManager::get(), nullptr) << "made by the first queued block";
  EXPECT_EQ(host.bridge->analyticsEvents, 7)
      << "memory, start, the first activation's resume and configuration, then pause, resume and configuration (the "
         "start's user properties go to the A/B client only); code 2 changes nothing";
  EXPECT_TRUE(log.contains("Analytics: APP_PauseEvent GameStatus^"));
  EXPECT_TRUE(log.contains("Analytics: APP_Config AudioOff^"));
}

TEST(UserPreferencesTest, AbsentKeysGiveTheCallersDefault) {
  EXPECT_TRUE(UserPreferences::getBool(UserPreferences::kUseICloud, true)) << "no store at all";
  HostStandIns host;
  EXPECT_TRUE(UserPreferences::getBool(UserPreferences::kSendAnalytics, true));
  EXPECT_FALSE(UserPreferences::getBool(UserPreferences::kDemoMode, false));
  EXPECT_STREQ(UserPreferences::getLanguagePreference("default"), "default");
  // The stored false is read back with true as the default, so the answer can't come from the
  // default.
  UserPreferences::setBool(UserPreferences::kGameCenter, false);
  EXPECT_FALSE(UserPreferences::getBool(UserPreferences::kGameCenter, true));
  ASSERT_EQ(host.defaults->setString(UserPreferences::kLanguage, "fr"), 0);
  EXPECT_STREQ(UserPreferences::getLanguagePreference("default"), "fr");
  // The default applies to absent keys alone: "maybe" is present, so the result is false although
  // the caller passed true.
  ASSERT_EQ(host.defaults->setString("odd_switch", "maybe"), 0);
  EXPECT_FALSE(UserPreferences::getBool("odd_switch", true)) << "present but no boolean reads false";
}

} // namespace
