// The data stores' type records and the bus owner.
#include "game_data_stores.h"

#include "base/core/memory/kt_pool_new.h"
#include "message_system.h"

KT_DEFINE_TYPE(GameDataStoreAnalytics, "GameDataStoreAnalytics", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreAppRater, "GameDataStoreAppRater", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStorePerksDatabase, "GameDataStorePerksDatabase", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreDatabases, "GameDataStoreDatabases", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreQuorvelNews, "GameDataStoreQuorvelNews", &GameDataStore::s_typeInfo);
KT_DEFINE_TYPE(GameDataStoreLocalPublishers, "GameDataStoreLocalPublishers", &GameDataStore::s_typeInfo);

GameDataStoreLocalPublishers::GameDataStoreLocalPublishers(GameModule* owner, GameDataStoreRegistry* registry,
                                                           KtIAllocPool* pool)
    : GameDataStore(owner, registry), m_pool(pool), m_bus(ktPoolNew<MessageSystem>(pool, pool)) {}

GameDataStoreLocalPublishers::~GameDataStoreLocalPublishers() { ktPoolDelete(m_pool, m_bus); }
