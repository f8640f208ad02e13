// The data stores GameModule creates after the game-value store. The message bus lives in the
// last one; the others are stand-ins until their services land (analytics, notifications, the
// rate prompt, perks, typed databases, news).
#pragma once

#include "game_data_store.h"
#include "game_data_store_gvdb.h"

class KtIAllocPool;
class MessageSystem;

class GameDataStoreAnalytics : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
};

// The local-notification store has no type record of its own.
class LocalNotificationsStore : public GameDataStore {
public:
  using GameDataStore::GameDataStore;
};

class GameDataStoreAppRater : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
};

class GameDataStorePerksDatabase : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
};

class GameDataStoreDatabases : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
};

class GameDataStoreQuorvelNews : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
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
