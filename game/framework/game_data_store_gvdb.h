// The first data store: the game-value database's home. It registers the data-file factory,
// and once the main data is in it starts the overrides download.
#pragma once

#include "game_data_store.h"

#include <cstdint>

class KtPropertyStore;
class GameValueDatabase;
class GameValueOverridesManager;
class KtConfigStore;
class KtDSTAssetTypeRegistry;
class KtMemoryMapManager;
class KtWorkerMap;

class GameDataStoreGVDB : public GameDataStore {
  KT_DECLARE_TYPE()

public:
  // Configuration keys of the download: the content hosts ("name[:port]", QA for developer
  // devices), and the identity's files and pass phrase in the resources.
  static constexpr const char* kLiveHostKey = "GameValues.overridesHost";
  static constexpr const char* kQaHostKey = "GameValues.overridesHostQA";
  static constexpr const char* kAnchorKey = "GameValues.overridesAnchor";
  static constexpr const char* kIdentityKey = "GameValues.overridesIdentity";
  static constexpr const char* kPassphraseKey = "GameValues.overridesPassphrase";
  // Until the file groups load "gamevaluedata", the main data file this store loads itself at
  // post-initialise (a resources path; absent: none).
  static constexpr const char* kMainDataKey = "GameValues.mainDataFile";

  // The database takes the pool "GAME_VALUE_DB" of "UPDATE" and the worker set
  // "generic_workers" (absent: data files are processed inline); without the pool there is
  // none. A database that exists already is used, not owned, and starts no download. maps,
  // workers and config may be null.
  GameDataStoreGVDB(GameModule* owner, GameDataStoreRegistry* registry, KtMemoryMapManager* maps,
                    KtWorkerMap* workers, KtConfigStore* config);
  // Waits for a running download, then destroys the database.
  ~GameDataStoreGVDB() override;

  // Registers the "GVDB" factory with the storage system's registry (none: nothing to do).
  [[nodiscard]] KtErrorCode initialise() override;
  // Loads the main data file and names the database "gvdb" in the "Properties" module's store
  // (none: nothing to name).
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Takes the name "gvdb" back.
  [[nodiscard]] KtErrorCode shutdown() override;
  // Removes the factory again.
  [[nodiscard]] KtErrorCode terminate() override;

  GameValueDatabase* getDatabase() const { return m_database; }
  GameValueOverridesManager* getOverridesManager() const { return m_overrides; }
  // Starts the overrides download (the main-data hook); once per store.
  void startOverridesDownload();

private:
  void loadMainDataFile();
  KtConfigStore* m_config;
  GameValueDatabase* m_database = nullptr;  // on the heap, like the store, when owned
  bool m_ownsDatabase = false;
  KtDSTAssetTypeRegistry* m_assetTypes = nullptr;
  KtPropertyStore* m_properties = nullptr;  // where the database is named, while it is
  GameValueOverridesManager* m_overrides = nullptr;
  uint8_t* m_mainData = nullptr;  // the main data file's bytes, used in place by its values' job
};
