// The data stores GameModule creates after the game-value store, in creation order: analytics,
// local notifications, the rate prompt, perks, the typed databases, news and the message bus.
#pragma once

#include "game_data_store.h"
#include "game_data_store_gvdb.h"

#include <cstdint>

class Database;
class KtIAllocPool;
class KtMemoryMapManager;
class MessageSystem;
class QuorvelNewsSystem;

// Starts analytics and the marketing content, and follows the application's activity.
class GameDataStoreAnalytics : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
  ~GameDataStoreAnalytics() override;

  // Starts the analytics manager and the marketing content (when its switch is on), sends the
  // start-up reports, installs the A/B client's resources and listens to the lifecycle.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // The listener: 1 (will resign active) pauses and sends the pause event, 0 (did become
  // active) resumes and sends the resume events; other codes change nothing.
  void onLifecycle(int32_t code);

private:
  // Hands the A/B client's resources to the game values once the client runs, and gives the
  // marketing-content client its scripted answer.
  void installAbTesting();
};

// Reminds the player while the game is in the background: from the first arrival in the front
// end on, leaving for the background schedules the reminders and coming back cancels them all.
// It has no type record of its own.
class LocalNotificationsDataStore : public GameDataStore {
public:
  using GameDataStore::GameDataStore;
  ~LocalNotificationsDataStore() override;
  // Listens for the UI event "OnEnterFrontendOnBoot".
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // The UI event: the lifecycle listener is registered (once for the process).
  void onEnterFrontendOnBoot(void* argument);
  // 2 (will enter the foreground) cancels every reminder; 3 (background or terminating)
  // schedules them afresh, in place of any still pending.
  void onLifecycle(int32_t code);

private:
  bool m_uiHandlerAdded = false;
};

// Configures the rate-this-app prompt and tells it of entries to the front end at boot.
class GameDataStoreAppRater : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  // The application's numeric store identifier.
  static constexpr const char* kAppStoreId = "581203947";

  using GameDataStore::GameDataStore;
  ~GameDataStoreAppRater() override;
  // Configures the prompt, reports a launch and subscribes to "OnEnterFrontendOnBoot".
  [[nodiscard]] KtErrorCode activate() override;
  // The UI event's handler: the prompt hears of the foreground only while "app_rater_enabled".
  void onEnterFrontendOnBoot();
  // The UI event as the UI system sends it; reaches every activated rater store.
  static void sendEnterFrontendOnBoot();

private:
  bool m_subscribed = false;
};

class GameDataStorePerksDatabase : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
};

// Owns the typed databases: empty until activation, when the game values are ready.
class GameDataStoreDatabases : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  GameDataStoreDatabases(GameModule* owner, GameDataStoreRegistry* registry, KtMemoryMapManager* maps);
  // Destroys the database; the race-mode table forgets what it read with it.
  ~GameDataStoreDatabases() override;
  // Builds every table and logs their counts.
  [[nodiscard]] KtErrorCode activate() override;

  Database* getDatabase() const { return m_database; }

private:
  Database* m_database;
};

// Holds the news system from initialise to shutdown.
class GameDataStoreQuorvelNews : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
  ~GameDataStoreQuorvelNews() override;
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  QuorvelNewsSystem* getNews() const { return m_news; }

private:
  QuorvelNewsSystem* m_news = nullptr;
  KtIAllocPool* m_newsPool = nullptr;
};

// Owns the message bus: it exists from this store's construction to its destruction.
class GameDataStoreLocalPublishers : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  // The bus takes its memory from pool ("RACE_DATA" of "UPDATE").
  GameDataStoreLocalPublishers(GameModule* owner, GameDataStoreRegistry* registry, KtIAllocPool* pool);
  ~GameDataStoreLocalPublishers() override;

  MessageSystem* getMessageSystem() const { return m_bus; }

private:
  KtIAllocPool* m_pool;
  MessageSystem* m_bus;
};
