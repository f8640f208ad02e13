// The data-store base and its registry list.
#include "game_data_store.h"

KT_DEFINE_TYPE(GameDataStoreRegistry, "GameDataStoreRegistry", &KtOtiNullClass);
KT_DEFINE_TYPE(GameDataStore, "GameDataStore", &KtOtiNullClass);

void GameDataStoreRegistry::link(GameDataStore* store) {
  // The old tail has to be read here, before m_tail moves to the new store.
  store->prev = m_tail;
  store->next = nullptr;
  if (m_tail != nullptr) m_tail->next = store;
  else m_head = store;
  m_tail = store;
  ++m_count;
}

// The store must be in this list: the ends and the count change without a check.
void GameDataStoreRegistry::unlink(GameDataStore* store) {
  if (store->prev != nullptr) store->prev->next = store->next;
  else m_head = store->next;
  if (store->next != nullptr) store->next->prev = store->prev;
  else m_tail = store->prev;
  store->next = store->prev = nullptr;
  --m_count;
}

GameDataStore::GameDataStore(GameModule* owner, GameDataStoreRegistry* registry) : owner(owner), registry(registry) {
  // Linking happens before a derived constructor's body runs. The registry has to outlive the
  // store, whose destructor unlinks through it.
  if (registry != nullptr) registry->link(this);
}

GameDataStore::~GameDataStore() {
  if (registry != nullptr) registry->unlink(this);
}
