// The data stores' type records and behaviour: analytics, the rate prompt, the databases, the bus.
#include "game_data_stores.h"

#include "analytics/ab_testing_bridge.h"
#include "analytics/kova_promo.h"
#include "analytics_events.h"
#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "dialogs/rate_app.h"
#include "framework/database/database.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/online/quorvel_news_system.h"
#include "game_module.h"
#include "local_notifications.h"
#include "message_system.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/ios/analytics_interface.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_module.h"
#include "user_preferences.h"

#include <atomic>

KT_DEFINE_TYPE(GameDataStoreAnalytics, "GameDataStoreAnalytics", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreAppRater, "GameDataStoreAppRater", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStorePerksDatabase, "GameDataStorePerksDatabase", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreDatabases, "GameDataStoreDatabases", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreQuorvelNews, "GameDataStoreQuorvelNews", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreLocalPublishers, "GameDataStoreLocalPublishers", &GameDataStore::s_typeInfo);

namespace {
constexpr const char* kContentAnswerKey = "Services.MarketingContent.answer";

// The application lists listeners for its lifetime: one trampoline reaches whichever analytics
// store exists, so none is called after its destruction.
std::atomic<GameDataStoreAnalytics*> g_analyticsStore{nullptr};
std::atomic<GameDataStoreAppRater*> g_appRater{nullptr};
std::atomic<LocalNotificationsDataStore*> g_notificationsStore{nullptr};

// Loads the pointer once per call, so the null check and the call see the same store. A lifecycle
// change that comes while no store is published is ignored.
void lifecycleTrampoline(int32_t code) {
  if (GameDataStoreAnalytics* store = g_analyticsStore) store->onLifecycle(code);
}
} // namespace

GameDataStoreAnalytics::~GameDataStoreAnalytics() {
  GameDataStoreAnalytics* self = this;
  // A store made later may already have taken the pointer; the exchange then fails and leaves that
  // store published.
  g_analyticsStore.compare_exchange_strong(self, nullptr);
}

KtErrorCode GameDataStoreAnalytics::postInitialise() {
  AnalyticsBridge::createManager();
  KovaPromoBridge::create();
  AnalyticsEvents::logAppStart();
  installAbTesting();
  // Published only after the manager, the promo bridge and the A/B testing are set up, so no
  // lifecycle change reaches this store earlier.
  g_analyticsStore = this;
  // Static, so the listener is added once per process and not once per store. Without an
  // application, or when adding fails, the flag stays false and the next store tries again.
  static bool registered = false;
  if (!registered && KtApplication::get() != nullptr) {
    registered = KtApplication::get()->addLifecycleListener(
                     KtApplication::LifecycleListener::fromFunction(&lifecycleTrampoline)) == 0;
  }
  // The application became active before the game could listen: its first activation is
  // reported here, so every run has its session and configuration.
  onLifecycle(0);
  return 0;
}

// Code 1 is handled as the pause and code 0 as the resume; other codes pass without effect. The
// configuration is logged on each resume, not only the first.
void GameDataStoreAnalytics::onLifecycle(int32_t code) {
  if (code == 1) {
    AnalyticsBridge::onAppPause();
    KovaPromoBridge::disableCommands();
    AnalyticsEvents::logAppPause();
  } else if (code == 0) {
    AnalyticsBridge::onAppResume();
    KovaPromoBridge::onAppResume();
    AnalyticsEvents::logAppResume();
    AnalyticsEvents::logAppConfig();
  }
}

void GameDataStoreAnalytics::installAbTesting() {
  KtServiceBridge* bridge = KtServiceBridge::standard();
  if (bridge == nullptr) return;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtConfigStore* config = application != nullptr ? application->getConfigStore() : nullptr;
  // config may be null here: a missing application module or configuration store does not stop the
  // installation.
  ABTestingBridge::install(*bridge, config);
  // the host's marketing-content client answers shown content as the configuration scripts it
  char answer[128] = {};
  KtStringRef answerRef(answer, sizeof(answer));
  // With no configuration or a failed read the bridge keeps the answer it had.
  if (config != nullptr && config->getString(kContentAnswerKey, answerRef, "") == 0) bridge->contentAnswer = answer;
  // the client hands its resources over once it runs, on the main thread
  if (ktAnalyticsGetClient() == nullptr) return;
  // The hand-over is queued and not made here. The block captures nothing and looks the bridge up
  // again when it runs, so it does not depend on this store still existing.
  if (KtMainQueue* main = KtMainQueue::standard())
    main->async([] {
      if (KtServiceBridge* services = KtServiceBridge::standard()) (void)services->deliverABResources();
    });
}

LocalNotificationsDataStore::~LocalNotificationsDataStore() {
  LocalNotificationsDataStore* self = this;
  // Leaves the pointer alone when another store has replaced this one.
  g_notificationsStore.compare_exchange_strong(self, nullptr);
}

namespace {
// Null when the game, its UI module or the UI system is missing; activate and shutdown both take
// that as nothing to do.
KtUISystem* engineUiSystem(GameModule* game) {
  KtUIModule* module = game != nullptr ? game->getKtUIModule() : nullptr;
  return module != nullptr ? module->getUISystem() : nullptr;
}
} // namespace

KtErrorCode LocalNotificationsDataStore::activate() {
  KtUISystem* ui = engineUiSystem(owner);
  // A missing UI is no error, and the flag keeps a repeated activate from adding the handler
  // twice.
  if (ui == nullptr || m_uiHandlerAdded) return 0;
  // True only when the UI system accepted the handler, so shutdown removes nothing that was never
  // added.
  m_uiHandlerAdded = ui->addEventHandler("OnEnterFrontendOnBoot", KtUISystem::EventHandler::fromMember(
                                                                     this, &LocalNotificationsDataStore::onEnterFrontendOnBoot)) == 0;
  return 0;
}

KtErrorCode LocalNotificationsDataStore::shutdown() {
  KtUISystem* ui = engineUiSystem(owner);
  // The removal below builds its delegate from the same object and method as activate did, so that
  // it names the same handler.
  if (ui != nullptr && m_uiHandlerAdded)
    (void)ui->removeEventHandler("OnEnterFrontendOnBoot", KtUISystem::EventHandler::fromMember(
                                                              this, &LocalNotificationsDataStore::onEnterFrontendOnBoot));
  m_uiHandlerAdded = false;
  return 0;
}

void LocalNotificationsDataStore::onEnterFrontendOnBoot(void*) {
  // Before this event the store is not published, so lifecycle changes neither schedule nor cancel
  // reminders through it.
  g_notificationsStore = this;
  KtLog::outputArgs("GAME", "LocalNotifications: reminders follow the application from here on\n");
  // the listener stays for the process: it reaches whichever store is current
  static bool registered = false;
  // As with analytics, the static flag allows one listener per process and another try after a
  // failure.
  if (!registered && KtApplication::get() != nullptr)
    registered = KtApplication::get()->addLifecycleListener(KtApplication::LifecycleListener::fromFunction([](int32_t code) {
      if (LocalNotificationsDataStore* store = g_notificationsStore) store->onLifecycle(code);
    })) == 0;
}

void LocalNotificationsDataStore::onLifecycle(int32_t code) {
  // Code 2 clears the reminders and code 3 builds them anew: the sequence 3, 3, 2 leaves one set
  // after each 3 and none after the 2.
  if (code == 2) LocalNotifications::cancelAll();
  if (code == 3) {
    // termination right after the background gives code 3 twice: the second set replaces the
    // first instead of doubling every reminder
    LocalNotifications::cancelAll();
    (void)LocalNotifications::scheduleAll();
  }
}

GameDataStoreAppRater::~GameDataStoreAppRater() {
  GameDataStoreAppRater* self = this;
  g_appRater.compare_exchange_strong(self, nullptr);
}

KtErrorCode GameDataStoreAppRater::activate() {
  RateApp::configure(kAppStoreId, RateApp::Settings{2, 5, -1, 2});
  // Set after configure, so a front-end arrival cannot reach the prompt through this store before
  // its settings are in.
  g_appRater = this;
  m_subscribed = true;
  return 0;
}

void GameDataStoreAppRater::onEnterFrontendOnBoot() {
  if (!m_subscribed) return;
  // The preference is read at each arrival, so a changed setting counts from the next one on;
  // false is the fallback passed for it.
  if (UserPreferences::getBool(UserPreferences::kAppRaterEnabled, false)) RateApp::onFrontEnd();
}

void GameDataStoreAppRater::sendEnterFrontendOnBoot() {
  // Without an activated store the event is dropped.
  if (GameDataStoreAppRater* store = g_appRater) store->onEnterFrontendOnBoot();
}

GameDataStoreDatabases::GameDataStoreDatabases(GameModule* owner, GameDataStoreRegistry* registry,
                                               KtMemoryMapManager* maps)
    : GameDataStore(owner, registry), m_database(ktPoolNew<Database>(owner->getHeap(), maps)) {}

GameDataStoreDatabases::~GameDataStoreDatabases() {
  ktPoolDelete(owner->getHeap(), m_database);
  // The table is reached through static calls and is not a member, so it has to be emptied
  // explicitly when the store goes.
  RaceModeTable::reset();
}

KtErrorCode GameDataStoreDatabases::activate() {
  // The database is allocated in the constructor, which cannot return a code; a failed allocation
  // is therefore reported here, before the first use.
  KT_FAIL_IF(m_database == nullptr, KtErr::kNoMemory, "GameDataStoreDatabases: no database");
  m_database->load(GameValueDatabase::instance());
  m_database->logCounts();
  KtLog::outputArgs("GAME", "Database: %d race modes\n", RaceModeTable::getCount());
  return 0;
}

GameDataStoreLocalPublishers::GameDataStoreLocalPublishers(GameModule* owner, GameDataStoreRegistry* registry,
                                                           KtIAllocPool* pool)
    : GameDataStore(owner, registry), m_pool(pool), m_bus(ktPoolNew<MessageSystem>(pool, pool)) {}

// The bus goes back to the pool it was made from, which is why the store keeps m_pool; that pool
// has to outlive the store.
GameDataStoreLocalPublishers::~GameDataStoreLocalPublishers() { ktPoolDelete(m_pool, m_bus); }

// Covers a store destroyed without a shutdown. After a regular one m_news is already null, so the
// news is not destroyed twice.
GameDataStoreQuorvelNews::~GameDataStoreQuorvelNews() { (void)shutdown(); }

KtErrorCode GameDataStoreQuorvelNews::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // Kept in a member because shutdown has to delete the news through the same pool.
  m_newsPool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK_GAME") : nullptr;
  // Unlike the missing UI system in activate above, a missing pool fails the phase, with
  // kMissingObject; a missing application module or map manager ends here too.
  KT_FAIL_IF(m_newsPool == nullptr, KtErr::kMissingObject,
             "QuorvelNews: no pool VYR_NETWORK_GAME in memory map APPLICATION; no news");
  m_news = ktPoolNew<QuorvelNewsSystem>(m_newsPool, m_newsPool);
  KT_FAIL_IF(m_news == nullptr, KtErr::kNoMemory, "QuorvelNews: no room for the news");
  return 0;
}

KtErrorCode GameDataStoreQuorvelNews::shutdown() {
  ktPoolDelete(m_newsPool, m_news);
  // Nulling the pointer is what lets the destructor call shutdown again.
  m_news = nullptr;
  return 0;
}
