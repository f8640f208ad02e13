// The typed content tables: entries built once from game-value collections, registered under
// their class and every ancestor class, and found by class and exact name.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class GameValueCollection;
class GameValueDatabase;
class KtIAllocPool;
class KtMemoryMapManager;
struct GameValueEntry;

class PowerupDatabaseEntry;
class SkidmarksDatabaseEntry;
class DriverInfoDatabaseEntry;
class KartInfoDatabaseEntry;
class DriverLiveryDatabaseEntry;
class KartLiveryDatabaseEntry;
class ContinentDatabaseEntry;
class CountryDatabaseEntry;
class BaseDatabaseEntry;
class TrackDatabaseEntry;
class CupDatabaseEntry;
class FantasyCupDatabaseEntry;
class PPDefinitionDatabaseEntry;
class NotificationDatabaseEntry;

// The base of every entry: the instance's display name, kept as the key of the names maps.
class DatabaseEntry {
  KT_DECLARE_ROOT_TYPE()

public:
  // Copies the view's display name ("" when it has none).
  DatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);
  virtual ~DatabaseEntry() = default;
  DatabaseEntry(const DatabaseEntry&) = delete;
  DatabaseEntry& operator=(const DatabaseEntry&) = delete;

  const char* getName() const { return name.c_str(); }

  KtIAllocPool* allocator;
  KtDynamicString name;
};

// One class's entries: all of them in load order, and the first of each name by name.
struct DatabaseTypeTable {
  explicit DatabaseTypeTable(KtIAllocPool* pool);

  KtVector<DatabaseEntry*> entries;
  KtHashMap<const char*, DatabaseEntry*> names;  // keys are the entries' own name texts
};

// The loading order, each row a collection of the game values and the class built from it:
// X(collection path, instance type, class, finder name).
#define DATABASE_COLLECTIONS(X)                                                                             \
  X("powerup_database.powerups", "Powerup", PowerupDatabaseEntry, Powerup)                                  \
  X("skidmarks", "skidmarks", SkidmarksDatabaseEntry, Skidmarks)                                            \
  X("driver_info", "DriverInfo", DriverInfoDatabaseEntry, DriverInfo)                                       \
  X("kart_info", "KartInfo", KartInfoDatabaseEntry, KartInfo)                                               \
  X("driver_liveries", "DriverLivery", DriverLiveryDatabaseEntry, DriverLivery)                             \
  X("kart_liveries", "KartLivery", KartLiveryDatabaseEntry, KartLivery)                                     \
  X("tracks.Continents", "Continent", ContinentDatabaseEntry, Continent)                                    \
  X("tracks.Countries", "Country", CountryDatabaseEntry, Country)                                           \
  X("tracks.Bases", "Base", BaseDatabaseEntry, Base)                                                        \
  X("tracks.Tracks", "Track", TrackDatabaseEntry, Track)                                                    \
  X("events.Cups", "Cup", CupDatabaseEntry, Cup)                                                            \
  X("events.FantasyCups", "Cup", FantasyCupDatabaseEntry, FantasyCup)                                       \
  X("postprocess_definitions", "Definition", PPDefinitionDatabaseEntry, PPDefinition)                       \
  X("notifications.grandPrix", "Notification", NotificationDatabaseEntry, Notification)

// Type record "Database". One per process: entry constructors reach it to resolve references
// between tables (a country its continent, a base its country, a track its base).
class Database final {
  KT_DECLARE_ROOT_TYPE()

public:
  // Tables and entries come from pool ("DATABASES" of "UPDATE" in the game). Becomes the
  // process's database.
  explicit Database(KtIAllocPool* pool);
  // The pool "DATABASES" of the map "UPDATE"; without it nothing can be loaded (every find null).
  explicit Database(KtMemoryMapManager* maps);
  // Destroys every entry once (through the DatabaseEntry table), then the tables.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  static Database* instance();

  // Builds every table from values, in DATABASE_COLLECTIONS order. Only once: the tables do
  // not change afterwards (a second call does nothing).
  void load(const GameValueDatabase* values);
  bool isLoaded() const { return m_loaded; }

  // Builds one entry of T from the view and registers it; a failed allocation skips it.
  template <class T>
  T* addEntry(const GameValueCollection& view);

  // The entry of exactly that name (case-sensitive) in type's table, or null.
  DatabaseEntry* find(const KtObjectTypeInfo* type, const char* name) const;
  // type's table, or null when the class has no entries.
  const DatabaseTypeTable* findTable(const KtObjectTypeInfo* type) const;
  // The number of entries registered under type (ancestors count their descendants').
  uint32_t count(const KtObjectTypeInfo* type) const;
  // The row (index in type's table) of the entry of that name, -1 when there is none.
  int32_t findRowIndex(const KtObjectTypeInfo* type, const char* name) const;
  int32_t findDriverInfoIndex(const char* name) const;
  int32_t findDriverLiveryIndex(const char* name) const;
  int32_t findKartLiveryIndex(const char* name) const;

#define DATABASE_FINDER(Path, Type, Class, Name) Class* find##Name(const char* name) const;
  DATABASE_COLLECTIONS(DATABASE_FINDER)
#undef DATABASE_FINDER

  // The two handles of the whole fantasy-cup collection, taken at the end of load; the shared
  // empty entry before.
  const GameValueEntry* getFantasyCupBlock() const { return m_fantasyCupBlock; }
  const GameValueEntry* getFantasyCupLevelRequirement() const { return m_fantasyCupLevelRequirement; }

  KtIAllocPool* getAllocator() const { return m_pool; }
  // Log lines with each table's entry count (channel "GAME").
  void logCounts() const;

private:
  // False when the DatabaseEntry table could not take it (then no table holds it).
  bool registerEntry(DatabaseEntry* entry);
  DatabaseTypeTable* tableFor(const KtObjectTypeInfo* type);
  template <class T>
  void loadCollection(const GameValueDatabase* values, const char* path, const char* type);

  KtIAllocPool* m_pool;
  KtHashMap<const KtObjectTypeInfo*, DatabaseTypeTable*>* m_tables = nullptr;
  const GameValueEntry* m_fantasyCupBlock;
  const GameValueEntry* m_fantasyCupLevelRequirement;
  bool m_loaded = false;
};
