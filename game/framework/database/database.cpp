// Database: loading the tables in dependency order, registration under every ancestor class,
// lookups by class and exact name.
#include "framework/database/database.h"
#include "framework/database/database_rows.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

#include <atomic>

// Builds the typed content tables from the game values and answers lookups by class, name and row.
// load walks DATABASE_COLLECTIONS in order; for each instance addEntry constructs an entry and
// registerEntry files it under its class and its ancestors. The DatabaseEntry table owns the
// entries, while the other tables and the name maps only point at them. The database is published
// through g_database before loading, so an entry's constructor can look up tables filled earlier.
KT_DEFINE_TYPE(Database, "Database", &KtOtiNullClass);
KT_DEFINE_TYPE(DatabaseEntry, "DatabaseEntry", &KtOtiNullClass);

namespace {
// Set by the latest constructor; a destructor clears it only if it still points to that object.
std::atomic<Database*> g_database{nullptr};
constexpr uint32_t kMaxTableNodes = 0xFFFF;

// Refusing duplicates is what lets the first entry of a name keep it when a second one is
// registered.
template <class K, class V>
void configure(KtHashMap<K, V>& map) {
  map.setMaxCount(kMaxTableNodes);
  map.setAllowDuplicates(false);
}
} // namespace

// The name maps use this text as their key without copying it, so name must not change once the
// entry is registered.
DatabaseEntry::DatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view) : allocator(pool), name(pool) {
  // A name the pool cannot hold is cut; the entry is still found under what was kept.
  (void)name.assign(view.getDisplayName());
}

DatabaseTypeTable::DatabaseTypeTable(KtIAllocPool* pool) : entries(pool), names(pool) {
  configure(names);
  (void)entries.setCapacity(0, KtVector<DatabaseEntry*>::kUnbounded);  // no block taken for 0
}

Database::Database(KtIAllocPool* pool)
    : m_pool(pool), m_fantasyCupBlock(GameValueDatabase::missingEntry()),
      m_fantasyCupLevelRequirement(GameValueDatabase::missingEntry()) {
  // If this allocation fails m_tables stays null; tableFor, addEntry and the destructor test for
  // that, so lookups find nothing and loading adds nothing.
  m_tables = ktPoolNew<KtHashMap<const KtObjectTypeInfo*, DatabaseTypeTable*>>(pool, pool);
  if (m_tables != nullptr) configure(*m_tables);
  else if (pool != nullptr) KtLog::outputArgs("GAME", "Database: no memory for the tables map\n");
  g_database = this;
}

Database::Database(KtMemoryMapManager* maps) : Database(maps != nullptr ? maps->findPool("UPDATE", "DATABASES") : nullptr) {
  if (m_pool == nullptr) KtLog::outputArgs("GAME", "Database: no pool DATABASES in memory map UPDATE\n");
}

Database::~Database() {
  if (m_tables != nullptr) {
    // Every entry is in the DatabaseEntry table exactly once (duplicates by name included).
    if (DatabaseTypeTable* all = tableFor(&DatabaseEntry::s_typeInfo)) {
      // Entries go before the tables, since the list being walked lives inside one of them.
      for (DatabaseEntry* entry : all->entries) ktPoolDelete(m_pool, entry);
    }
    for (auto& pair : *m_tables) ktPoolDelete(m_pool, pair.value);
    ktPoolDelete(m_pool, m_tables);
  }
  Database* self = this;
  // With databases A and then B created, destroying A leaves B published. The exchange needs a
  // variable it can overwrite, hence the local self.
  g_database.compare_exchange_strong(self, nullptr);
}

Database* Database::instance() { return g_database; }

// The downcast holds because registerEntry puts an entry into a class's table only when that class
// is in its type chain.
#define DATABASE_FINDER(Path, Type, Class, Name)                                                            \
  Class* Database::find##Name(const char* name) const { return static_cast<Class*>(find(&Class::s_typeInfo, name)); }
DATABASE_COLLECTIONS(DATABASE_FINDER)
#undef DATABASE_FINDER

DatabaseTypeTable* Database::tableFor(const KtObjectTypeInfo* type) {
  DatabaseTypeTable** found = m_tables != nullptr ? m_tables->find(type) : nullptr;
  return found != nullptr ? *found : nullptr;
}

const DatabaseTypeTable* Database::findTable(const KtObjectTypeInfo* type) const {
  return const_cast<Database*>(this)->tableFor(type);
}

uint32_t Database::count(const KtObjectTypeInfo* type) const {
  const DatabaseTypeTable* table = findTable(type);
  return table != nullptr ? table->entries.count() : 0;
}

DatabaseEntry* Database::find(const KtObjectTypeInfo* type, const char* name) const {
  const DatabaseTypeTable* table = findTable(type);
  if (table == nullptr || name == nullptr) return nullptr;
  DatabaseEntry* const* entry = const_cast<DatabaseTypeTable*>(table)->names.find(name);
  return entry != nullptr ? *entry : nullptr;
}

// Resolves the name first, then searches for that very entry by pointer: with rows "A", "B", "A"
// the name "A" gives row 0. The row counts within type's own table and differs from the row in an
// ancestor's table.
int32_t Database::findRowIndex(const KtObjectTypeInfo* type, const char* name) const {
  const DatabaseEntry* entry = find(type, name);
  const DatabaseTypeTable* table = entry != nullptr ? findTable(type) : nullptr;
  for (uint32_t row = 0; table != nullptr && row < table->entries.count(); ++row)
    if (table->entries[row] == entry) return static_cast<int32_t>(row);
  return -1;
}

int32_t Database::findDriverInfoIndex(const char* name) const { return findRowIndex(&DriverInfoDatabaseEntry::s_typeInfo, name); }
int32_t Database::findDriverLiveryIndex(const char* name) const { return findRowIndex(&DriverLiveryDatabaseEntry::s_typeInfo, name); }
int32_t Database::findKartLiveryIndex(const char* name) const { return findRowIndex(&KartLiveryDatabaseEntry::s_typeInfo, name); }

bool Database::registerEntry(DatabaseEntry* entry) {
  // The chain from the entry's class up to DatabaseEntry, registered root first: the
  // DatabaseEntry table owns the entries, so an entry it cannot take is registered nowhere.
  const KtObjectTypeInfo* chain[16];
  // For a DriverInfoDatabaseEntry the chain is its own class at 0 and DatabaseEntry at 1, so depth
  // is 2 and the loop below starts at 1, the owner. Class hierarchies have to stay within the 16
  // places for the root to be reached.
  uint32_t depth = 0;
  for (const KtObjectTypeInfo* type = entry->getType(); type != nullptr && type != &KtOtiNullClass && depth < 16;
       type = type->parent)
    chain[depth++] = type;
  for (uint32_t i = depth; i-- > 0;) {
    const bool owner = i == depth - 1;
    DatabaseTypeTable* table = tableFor(chain[i]);
    if (table == nullptr) {
      table = ktPoolNew<DatabaseTypeTable>(m_pool, m_pool);
      // Without a table only this class's registration is lost, unless it is the owning one, which
      // fails the whole entry.
      if (table == nullptr || m_tables->insert(chain[i], table) != 0) {
        ktPoolDelete(m_pool, table);
        if (owner) return false;
        continue;
      }
    }
    // A refused append or name loses this one registration.
    if (table->entries.append(entry) != 0 && owner) return false;
    // A second entry of a name stays in the vector; the first keeps the name.
    (void)table->names.insert(entry->getName(), entry);
  }
  return true;
}

template <class T>
T* Database::addEntry(const GameValueCollection& view) {
  // registerEntry uses m_tables without a test, so this check has to come before it.
  if (m_tables == nullptr) return nullptr;
  T* entry = ktPoolNew<T>(m_pool, m_pool, view);
  if (entry == nullptr) return nullptr;
  if (!registerEntry(entry)) {
    KtLog::outputArgs("GAME", "Database: no room for entry \"%s\", skipped\n", entry->getName());
    // Deleting is correct here because a false result means no table points to the entry; the log
    // line comes first as it reads the entry's name.
    ktPoolDelete(m_pool, entry);
    return nullptr;
  }
  return entry;
}

template <class T>
void Database::loadCollection(const GameValueDatabase* values, const char* path, const char* type) {
  GameValueCollection collection(values, path, type);
  const int32_t count = collection.getCount();
  // A skipped instance leaves no gap: if instance 3 fails, instance 4 takes row 3.
  for (int32_t i = 0; i < count; ++i) (void)addEntry<T>(collection.getInstance(i));
}

void Database::load(const GameValueDatabase* values) {
  if (m_loaded || values == nullptr) return;
  // Set before the work starts, so a load that skipped entries is not repeated. A call with null
  // values returns earlier and does not use up the one load.
  m_loaded = true;
#define DATABASE_LOAD(Path, Type, Class, Name) loadCollection<Class>(values, Path, Type);
  // Continents come before countries, countries before bases and bases before tracks, as each
  // refers to the one before.
  DATABASE_COLLECTIONS(DATABASE_LOAD)
#undef DATABASE_LOAD
  m_fantasyCupBlock = values->lookup("events.FantasyCups.cupBlock");
  m_fantasyCupLevelRequirement = values->lookup("events.FantasyCups.levelRequirement");
}

void Database::logCounts() const {
#define DATABASE_LOG(Path, Type, Class, Name)                                                               \
  KtLog::outputArgs("GAME", "Database: %-26s %u\n", #Class, count(&Class::s_typeInfo));
  DATABASE_COLLECTIONS(DATABASE_LOG)
#undef DATABASE_LOG
}

// The body of addEntry is in this source file, so other sources can link only against the classes
// instantiated here.
#define DATABASE_INSTANTIATE(Path, Type, Class, Name) template Class* Database::addEntry<Class>(const GameValueCollection&);
DATABASE_COLLECTIONS(DATABASE_INSTANTIATE)
#undef DATABASE_INSTANTIATE

const DatabaseTypeTable* databaseTable(const KtObjectTypeInfo* type) {
  const Database* database = Database::instance();
  return database != nullptr ? database->findTable(type) : nullptr;
}

// Hashes the names anew on each call, so the cost grows with the table. When two names share a
// hash, the lower row wins.
int32_t databaseRowOfHash(const KtObjectTypeInfo* type, uint32_t nameHash) {
  const DatabaseTypeTable* table = databaseTable(type);
  for (uint32_t i = 0; table != nullptr && i < table->entries.count(); ++i)
    if (KtHash::djb2(table->entries[i]->getName()) == nameHash) return static_cast<int32_t>(i);
  return -1;
}
