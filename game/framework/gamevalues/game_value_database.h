// The game's store of tuning and content values: layers of entries found by the djb2 hash of
// a dotted name, searched from the newest layer to the first so later layers override.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "framework/gamevalues/game_value_readiness.h"

#include <cstdint>

class GameValue;
class GameValueDataAssetFactory;
class KtDSTAssetTypeRegistry;
class KtIAllocPool;
class KtPropertyStore;
class KtWorkerSet;

// The handle a lookup returns. Entries are never moved, replaced or freed while the database
// lives, so a handle stays valid and its value never becomes another object.
struct GameValueEntry {
  uint32_t nameHash;
  uint32_t reserved;  // always 0
  GameValue* value;   // null: "not set", readers use their default
};

struct GameValueLayer {
  explicit GameValueLayer(KtIAllocPool* pool, uint32_t layerTag, uint32_t isSorted)
      : tag(layerTag), entries(pool), hashes(pool), sorted(isSorted) {}

  uint32_t tag;  // four characters whose bytes in memory spell the tag
  KtVector<GameValueEntry*> entries;  // in the order added
  KtVector<uint32_t> hashes;          // entries[i]->nameHash, kept beside for the search
  uint32_t enabled = 1;               // a lookup skips a layer whose word is not 1
  uint32_t sorted;  // 1: binary search on the hash (entries must arrive in ascending order)
  // Optional narrowing of the search, built once a data file is in (GameValueDatabase::indexLayer):
  // bucketStarts[b] is the first entry whose hash's top bits are at least b. Null when absent.
  uint32_t* bucketStarts = nullptr;
  uint32_t bucketShift = 32;
};

// The four-character layer tag whose bytes in memory spell text ("MAIN").
constexpr uint32_t gameValueTag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Type record "GameValueModule", without an engine base class.
class GameValueDatabase {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t tag(const char (&text)[5]) { return gameValueTag(text); }
  static constexpr uint32_t kMain = gameValueTag("MAIN");
  static constexpr uint32_t kOverrides = gameValueTag("ovrd");
  static constexpr uint32_t kAbTest = gameValueTag("ABTE");
  static constexpr uint32_t kDynamic = gameValueTag("DYNV");

  // The djb2 hash of a name, as the data file stores it.
  static uint32_t hashName(const char* name);

  // Layers, entries and values all come from pool ("GAME_VALUE_DB" of the "UPDATE" map in the
  // game); data files are processed on workers (null: inline). Becomes the process's database.
  GameValueDatabase(KtIAllocPool* pool, KtWorkerSet* workers);
  // Frees the values, entries and layers and stops being the process's database.
  virtual ~GameValueDatabase();
  GameValueDatabase(const GameValueDatabase&) = delete;
  GameValueDatabase& operator=(const GameValueDatabase&) = delete;

  // The process's database, or null before it exists and after it is gone.
  static GameValueDatabase* instance();
  // Different for every database the process made: a new one may take a freed one's address,
  // so handles kept across databases are told apart by this, never by the address.
  uint32_t getSerial() const { return m_serial; }
  // lookup on the process's database; the shared empty entry when there is none.
  static const GameValueEntry* findValue(const char* name);
  // The process's database exists and its values are ready (see GameValueReadiness).
  static bool isReady();
  // The entry that every miss answers: hash 0, no value, shared and never written.
  static const GameValueEntry* missingEntry();

  // The newest entry for name in an enabled layer, else the shared empty entry (never null). A
  // handle from a miss keeps showing no value even after the name is set later.
  const GameValueEntry* lookup(const char* name) const;
  const GameValueEntry* lookupHash(uint32_t nameHash) const;
  // An entry with the name's hash exists in an enabled layer, with or without a value.
  bool hasValue(const char* name) const;
  // The OR over enabled layers of the first payload word of the entry each layer's search
  // finds (a missing value counts 0); collections use it for their instance masks.
  uint32_t orIntValues(const char* name) const;

  // Appends an entry with a value built from text to the layer tagged layerTag, creating the
  // layer (searched before all others) the first time the tag is met. Never sorts: a sorted
  // layer must be filled in ascending hash order. Codes above 12 keep no value. 12 when the
  // entry could not be added; a value the pool refuses leaves the entry without one (0).
  [[nodiscard]] KtErrorCode setValue(uint32_t nameHash, uint8_t typeCode, const char* text, uint32_t layerTag);
  // Picks the code from the text: a leading digit or "-" gives Int (Float with a "."),
  // "true"/"false" in any case Bool, anything else String. 22 for a null name or text.
  [[nodiscard]] KtErrorCode setValueFromString(const char* name, const char* text, uint32_t layerTag);
  [[nodiscard]] KtErrorCode setAbTestValue(const char* name, const char* text);
  [[nodiscard]] KtErrorCode setDynamicValue(const char* name, const char* text);
  // Builds the search narrowing of a sorted layer once its entries are in (a data file calls it
  // after its last entry); any later setValue into the layer drops it again. Without memory the
  // layer is simply searched whole.
  void indexLayer(uint32_t layerTag);
  // Clears the enabled word of the first layer tagged layerTag (2 when there is none). New
  // lookups skip it; handles taken earlier keep their entries. Nothing enables it again.
  [[nodiscard]] KtErrorCode disableLayer(uint32_t layerTag);

  // Registers the factory of the data files under "GVDB" (the registry's codes: 22, 37, 12),
  // and removes it again (3 when it was not registered).
  [[nodiscard]] KtErrorCode registerAssetFactory(KtDSTAssetTypeRegistry& registry);
  [[nodiscard]] KtErrorCode unregisterAssetFactory(KtDSTAssetTypeRegistry& registry);
  // The database as the property store's named object "gvdb" (the store's codes: 17 for a name
  // taken, 28 when full), and its removal again (2 when it was not registered). The values are
  // read through their handles: the object publishes no properties of its own.
  static constexpr const char* kNamedObject = "gvdb";
  [[nodiscard]] KtErrorCode registerNamedObject(KtPropertyStore& store);
  [[nodiscard]] KtErrorCode unregisterNamedObject(KtPropertyStore& store);
  // The one factory of data files; null only when the pool refused it at construction.
  GameValueDataAssetFactory* getAssetFactory() const { return m_factory; }

  // Called once the main data file is in: the overrides download starts through it.
  using MainDataHook = void (*)(GameValueDatabase& database, void* user);
  void setMainDataHook(MainDataHook hook, void* user) {
    m_mainDataHook = hook;
    m_mainDataHookUser = user;
  }

  // Completions that make the values ready; each may come from any thread. The main data's
  // completion then calls the main-data hook.
  void onMainDataLoaded() {
    m_readiness.complete(GameValueReadiness::kMainData);
    if (m_mainDataHook != nullptr) m_mainDataHook(*this, m_mainDataHookUser);
  }
  void onOverridesFinished() { m_readiness.complete(GameValueReadiness::kOverrides); }
  void onAbTestValuesApplied() { m_readiness.complete(GameValueReadiness::kAbTestValues); }
  GameValueReadiness& getReadiness() { return m_readiness; }

  // The cache statuses loadOverridesFile reports.
  static constexpr const char* kCacheOk = "OK";
  static constexpr const char* kCacheNotFound = "Not Found";
  static constexpr const char* kCacheRejected = "Rejected";
  // The largest cache file read; a larger one is rejected unread.
  static constexpr uint64_t kMaxOverridesFileSize = 16u << 20;
  // Loads the overrides cache at path (null: none) as a data file through the factory, waits
  // for its job, reports "APP_GameValueDatabaseDownload" with the download status's text and
  // the cache status, and completes the overrides, whatever happened. Answers the cache status:
  // kCacheOk when the file was added, kCacheRejected (logged) when it was refused, too large or
  // could not be made into an asset, kCacheNotFound when there was none to open.
  const char* loadOverridesFile(const char* path, int32_t downloadStatus);

  KtIAllocPool* getAllocator() const { return m_pool; }
  KtWorkerSet* getWorkers() const { return m_workers; }
  // The layers in creation order (searched from the last).
  const KtVector<GameValueLayer*>& getLayers() const { return m_layers; }
  const GameValueLayer* findLayer(uint32_t layerTag) const;
  // 0, or the last failure of building the standard layers.
  [[nodiscard]] KtErrorCode getInitResult() const { return m_initResult; }

private:
  struct EntryBlock;

  const GameValueEntry* searchLayer(const GameValueLayer& layer, uint32_t nameHash) const;
  GameValueLayer* createLayer(uint32_t layerTag, uint32_t capacity, uint32_t sorted);
  GameValueEntry* allocateEntry(uint32_t nameHash);
  void dropIndex(GameValueLayer& layer);

  KtIAllocPool* m_pool;
  uint32_t m_serial = 0;
  KtWorkerSet* m_workers;
  GameValueDataAssetFactory* m_factory = nullptr;
  KtVector<GameValueLayer*> m_layers;
  EntryBlock* m_entryBlocks = nullptr;  // entries are carved from blocks, freed only at the end
  GameValueReadiness m_readiness;
  MainDataHook m_mainDataHook = nullptr;
  void* m_mainDataHookUser = nullptr;
  KtErrorCode m_initResult = 0;
};
