// The game-value store's type record.
#include "game_data_store_gvdb.h"

KT_DEFINE_TYPE(GameDataStoreGVDB, "GameDataStoreGVDB", &GameDataStore::s_typeInfo);
