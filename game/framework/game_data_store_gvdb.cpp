// The GVDB store: the database, its factory, the stand-in main-data load and the download.
#include "game_data_store_gvdb.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string_ref.h"
#include "base/io/kt_file.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/jobs/kt_worker_map.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_overrides_manager.h"
#include "game_module.h"
#include "platform/host/kt_platform.h"
#include "platform/ios/analytics_interface.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_properties_module.h"

#include <cstdlib>
#include <string>
#include <vector>

KT_DEFINE_TYPE(GameDataStoreGVDB, "GameDataStoreGVDB", &GameDataStore::s_typeInfo);

namespace {
// The pass phrase of the program's client identity when the configuration names none.
constexpr const char* kDefaultPassphrase = "Kv7rQ2mX9pLw";

// A null configuration and a failed lookup both give an empty string, which the callers treat as
// "not configured".
std::string configString(KtConfigStore* config, const char* key) {
  KtFixedString<256> value;
  if (config == nullptr || config->getString(key, value, "") != 0) return std::string();
  return value.c_str();
}

// A resources file's bytes through the engine's file layer (empty when it is missing or does not
// read: a folder in its place answers 21, logged with its name, never a thrown stream error).
std::vector<uint8_t> readResource(const std::string& relative) {
  // A key that is not configured arrives here as an empty path and returns quietly, so the bare
  // folder "data/" is never opened and no warning is logged.
  if (relative.empty()) return {};
  const std::string path = "data/" + relative;
  KtFile file;
  if (KtErrorCode code = file.open(path.c_str(), 0)) {
    KtLog::warning("GAME", "GameDataStoreGVDB: %s does not open (code %d: %s)\n", path.c_str(), code, KtError::text(code));
    return {};
  }
  const uint64_t size = file.getSize();
  std::vector<uint8_t> bytes;
  uint32_t count = 0;
  // The read below takes a 32-bit count. A larger file is refused here, before its size would be
  // cut down by the cast and before any memory is reserved for it.
  KtErrorCode code = size > UINT32_MAX ? KtErr::kOutOfRange : 0;
  if (code == 0) {
    bytes.resize(static_cast<size_t>(size));
    code = file.read(bytes.data(), static_cast<uint32_t>(size), count);
  }
  (void)file.close();
  // A short read counts as a failure even when the call reports success: 60 bytes of a 100-byte
  // file give an empty result, logged as kIoError.
  if (code == 0 && count == size) return bytes;
  KtLog::warning("GAME", "GameDataStoreGVDB: %s does not read (code %d: %s)\n", path.c_str(), code != 0 ? code : KtErr::kIoError,
                    KtError::text(code != 0 ? code : KtErr::kIoError));
  return {};
}

// user is the store that the constructor passed to setMainDataHook.
void mainDataHook(GameValueDatabase&, void* user) { static_cast<GameDataStoreGVDB*>(user)->startOverridesDownload(); }
} // namespace

GameDataStoreGVDB::GameDataStoreGVDB(GameModule* owner, GameDataStoreRegistry* registry, KtMemoryMapManager* maps,
                                     KtWorkerMap* workers, KtConfigStore* config)
    : GameDataStore(owner, registry), m_config(config) {
  // m_ownsDatabase stays false on this path. That flag later keeps the store from loading main
  // data, naming the database, downloading overrides or deleting it; only the asset factory is
  // still registered.
  if (GameValueDatabase* existing = GameValueDatabase::instance()) {
    // A database made before the game (a test playing the loader's part) is used as it is.
    m_database = existing;
    return;
  }
  // Without maps or the pool m_database stays null, and the phases below turn into successful
  // no-ops.
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "GAME_VALUE_DB") : nullptr;
  if (pool == nullptr) {
    KtLog::outputArgs("GAME", "GameDataStoreGVDB: no pool GAME_VALUE_DB in memory map UPDATE, no game values\n");
    return;
  }
  KtWorkerSet* set = workers != nullptr ? workers->findWorkerSet("generic_workers") : nullptr;
  // The database object lies on the owner's heap, while the pool is handed to it for its own use.
  // The destructor therefore deletes through the owner's heap, and the owner must still be there
  // at that time.
  m_database = ktPoolNew<GameValueDatabase>(owner->getHeap(), pool, set);
  m_ownsDatabase = m_database != nullptr;
  if (m_database != nullptr) m_database->setMainDataHook(&mainDataHook, this);
}

GameDataStoreGVDB::~GameDataStoreGVDB() {
  // The download's loader writes into the database: it ends first.
  if (m_overrides != nullptr) delete m_overrides;
  if (m_ownsDatabase) ktPoolDelete(owner->getHeap(), m_database);
  // The bytes were handed to the values' job together with the database, so they are freed after
  // it. With a borrowed database the pointer is still null, which free accepts.
  std::free(m_mainData);
}

KtErrorCode GameDataStoreGVDB::initialise() {
  KtApplicationModule* application = owner->getKtApplicationModule();
  // A storage system of another class casts to null and is treated like a missing one: no factory,
  // no error.
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  KtDSTAssetTypeRegistry* registry = storage != nullptr ? storage->getAssetTypeRegistry() : nullptr;
  if (registry == nullptr || m_database == nullptr) return 0;
  if (KtErrorCode code = m_database->registerAssetFactory(*registry))
    return KT_FAIL(code, "GameDataStoreGVDB: cannot register the asset type \"GVDB\"");
  // Remembered only after the registration succeeded, so terminate removes exactly what was added.
  m_assetTypes = registry;
  return 0;
}

KtErrorCode GameDataStoreGVDB::postInitialise() {
  // The load reports its problems to the log only; a missing or rejected file does not fail the
  // phase.
  loadMainDataFile();
  KtPropertiesModule* properties = owner != nullptr ? owner->getKtPropertiesModule() : nullptr;
  KtPropertyStore* store = properties != nullptr ? properties->getPropertyStore() : nullptr;
  if (store == nullptr || !m_ownsDatabase) return 0;
  if (KtErrorCode code = m_database->registerNamedObject(*store))
    return KT_FAIL(code, "GameDataStoreGVDB: the property store refuses the name \"gvdb\"");
  m_properties = store;
  return 0;
}

KtErrorCode GameDataStoreGVDB::shutdown() {
  KtPropertyStore* store = m_properties;
  // Cleared before the call, so a second shutdown returns 0 and does not take the name back twice,
  // even when the first attempt failed. A non-null store also implies an owned database, so
  // m_database can be used unchecked.
  m_properties = nullptr;
  return store != nullptr ? m_database->unregisterNamedObject(*store) : 0;
}

KtErrorCode GameDataStoreGVDB::terminate() {
  if (m_assetTypes == nullptr) return 0;
  KtDSTAssetTypeRegistry* registry = m_assetTypes;
  // Forgotten first, as in shutdown: a repeated terminate finds nothing to do.
  m_assetTypes = nullptr;
  if (KtErrorCode code = m_database->unregisterAssetFactory(*registry))
    return KT_FAIL(code, "GameDataStoreGVDB: cannot unregister the asset type \"GVDB\"");
  return 0;
}

void GameDataStoreGVDB::loadMainDataFile() {
  const std::string path = configString(m_config, kMainDataKey);
  if (path.empty() || !m_ownsDatabase) return;
  std::vector<uint8_t> bytes = readResource(path);
  // The values' job unscrambles the bytes in place; they are kept until the store ends.
  m_mainData = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
  // Missing, unreadable and empty files all arrive as an empty vector. The extra byte requested
  // above keeps the allocation size above zero even then, and the block already belongs to
  // m_mainData, so the destructor frees it after this early return.
  if (bytes.empty() || m_mainData == nullptr) {
    KtLog::outputArgs("GAME", "GameDataStoreGVDB: main data %s missing, no game values\n", path.c_str());
    return;
  }
  std::copy(bytes.begin(), bytes.end(), m_mainData);
  GameValueDataAsset asset(m_mainData, static_cast<uint32_t>(bytes.size()), m_database, true);
  asset.submit(nullptr);
  KtLog::outputArgs("GAME", "GameDataStoreGVDB: main data %s: %u values%s\n", path.c_str(),
                    asset.getEntriesProcessed(), asset.isAccepted() ? "" : " (rejected)");
  // A rejected file is not announced to the database, so it does not set off the overrides
  // download from here.
  if (asset.isAccepted()) m_database->onMainDataLoaded();
}

void GameDataStoreGVDB::startOverridesDownload() {
  // The manager's pointer doubles as the "already started" mark, so a second announcement of main
  // data changes nothing.
  if (m_overrides != nullptr || !m_ownsDatabase) return;
  GameValueOverridesManager::Settings settings;
  settings.host = configString(m_config, ktAnalyticsIsDevDevice() ? kQaHostKey : kLiveHostKey);
  // The version comes as a heap copy that has to be freed here; when there is none the setting
  // keeps its default.
  if (char* version = KtPlatform::copyBundleShortVersion()) {
    settings.version = version;
    std::free(version);
  }
  settings.documents = KtPath::getDocumentsFolder();
  settings.anchorDer = readResource(configString(m_config, kAnchorKey));
  settings.identityP12 = readResource(configString(m_config, kIdentityKey));
  settings.passphrase = configString(m_config, kPassphraseKey);
  if (settings.passphrase.empty()) settings.passphrase = kDefaultPassphrase;
  // Made with plain new, which is why the destructor uses plain delete and not the owner's heap.
  // The settings are moved from and must not be read afterwards.
  m_overrides = new GameValueOverridesManager(m_database, std::move(settings));
  (void)m_overrides->start();  // a fresh manager has not been started
}
