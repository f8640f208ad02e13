// The first data store: the game-value database's home. A stand-in until the database lands;
// the database tells GameModule that its values are ready through GameValuesListener.
#pragma once

#include "game_data_store.h"

class GameDataStoreGVDB : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  using GameDataStore::GameDataStore;
};
