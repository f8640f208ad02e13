// Kart spawning: the grid's spawn points in slot order, the drivers handed out to entrants
// without one, and the four objects each racer is built from.
#include "race/flow/kart_spawn_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/file_groups.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "progression/entrants/entrant.h"
#include "race/flow/kart_spawn_component.h"
#include "race/flow/kart_spawn_object_maker.h"
#include "world/kt_game_object_builder_module.h"
#include "world/loading/kt_world_control_module.h"

#include <cstdio>
#include <initializer_list>

KT_DEFINE_TYPE(KartSpawnSystem, "KartSpawnSystem", &GameSubsystem::s_typeInfo);

namespace {
// The four object names of grid row g: kart, driver body, helmet, helmet add-on.
struct RowNames {
  // Sixteen characters are just enough: "driverhelmet_11", the longest name on the last row, has
  // fifteen and its terminator. A longer base name would be cut short by snprintf.
  char name[4][16];
};
// Row 0 uses the bare names and later rows add their number, so row 3's kart is "triggerkart_3".
// The order of the names is what spawnOne indexes by.
RowNames rowNames(uint32_t g) {
  static const char* const kBase[4] = {"triggerkart", "driver", "driverhelmet", "driverheladd"};
  RowNames out{};
  for (uint32_t i = 0; i < 4; ++i) {
    if (g == 0) std::snprintf(out.name[i], sizeof out.name[i], "%s", kBase[i]);
    else std::snprintf(out.name[i], sizeof out.name[i], "%s_%i", kBase[i], static_cast<int>(g));
  }
  return out;
}
} // namespace

KartSpawnSystem::KartSpawnSystem(KtIAllocPool* heap) : m_heap(heap) {}

// Shutting down again after an explicit shutdown is harmless for this class's own part: the kart
// count, the factory flag and the object maker are all cleared the first time.
KartSpawnSystem::~KartSpawnSystem() { (void)shutdown(); }

GameSubsystem* KartSpawnSystem::make(KtIAllocPool* heap) {
  return ktPoolNew<KartSpawnSystem>(heap, heap);
}

KtErrorCode KartSpawnSystem::initialise() {
  if (KtErrorCode code = GameSubsystem::initialise()) return code;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  // With a memory map both heaps must exist or initialisation fails, though only SPAWNERS is kept.
  // Without a map the system's own heap serves for the spawn components too.
  if (KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr) {
    KtIAllocPool* modules = maps->findPool("UPDATE", "SYSTEM_MODULES");
    KtIAllocPool* spawners = maps->findPool("UPDATE", "SPAWNERS");
    KT_FAIL_IF(modules == nullptr || spawners == nullptr, KtErr::kMissingObject, "KartSpawnSystem: no heap %s in UPDATE",
               modules == nullptr ? "SYSTEM_MODULES" : "SPAWNERS");
    m_spawners = spawners;
  }
  if (m_spawners == nullptr) m_spawners = m_heap;
  // A maker set beforehand is left in place. One is created only when there is none, and
  // m_worldObjects being set marks it as ours to delete.
  if (m_maker == nullptr && owner != nullptr && m_heap != nullptr) {
    m_worldObjects = ktPoolNew<KartSpawnWorldObjects>(m_heap, owner->getKtWorldObjectControlModule());
    KT_FAIL_IF(m_worldObjects == nullptr, KtErr::kNoMemory, "KartSpawnSystem: no room for its object maker");
    m_maker = &m_worldObjects->maker;
  }
  enabled = 1;
  return 0;
}

KtErrorCode KartSpawnSystem::postInitialise() {
  // Definitions already set take precedence over those of the builder module.
  KtGameObjectDefinitions* defs = m_defs;
  if (defs == nullptr && owner != nullptr && owner->getKtGameObjectBuilderModule() != nullptr)
    defs = owner->getKtGameObjectBuilderModule()->getDefinitions();
  if (defs == nullptr || m_spawners == nullptr) return 0;  // no placed spawn points without definitions
  if (KtErrorCode code = KartSpawnFactory::registerFactory(*defs, m_spawners, this)) return code;
  m_defs = defs;
  // Set only after registration succeeded, because shutdown unregisters the factory on the
  // strength of this flag.
  m_factoryRegistered = true;
  return 0;
}

KtErrorCode KartSpawnSystem::shutdown() {
  // The karts go first, while the maker that knows their ids still exists.
  despawnKarts();
  if (m_factoryRegistered && m_defs != nullptr) KartSpawnFactory::unregisterFactory(*m_defs);
  m_factoryRegistered = false;
  if (m_worldObjects != nullptr) {
    // Only a pointer to our own maker is cleared, as it is about to be deleted. A maker supplied
    // from elsewhere stays set.
    if (m_maker == &m_worldObjects->maker) m_maker = nullptr;
    ktPoolDelete(m_heap, m_worldObjects);
    m_worldObjects = nullptr;
  }
  return GameSubsystem::shutdown();
}

namespace {
// A text value of the entry; "" when absent.
const char* textOf(const GameValueEntry* entry) {
  // The database's missing-entry marker counts as absent, like null. The result is never null, so
  // callers need only look at the first character.
  if (entry == nullptr || entry == GameValueDatabase::missingEntry()) return "";
  const char* text = GameValueString::read(entry->value);
  return text != nullptr ? text : "";
}

template <class T>
const T* rowOf(const Database* database, uint16_t row) {
  // Looking the table up by T's own type is what justifies the cast below. A row past the table's
  // end gives null, which dress takes as no livery.
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&T::s_typeInfo) : nullptr;
  return table != nullptr && row < table->entries.count() ? static_cast<const T*>(table->entries[row]) : nullptr;
}

void fill(const char*& name, const GameValueEntry* entry) {
  // A name that is already set wins, so a racer can arrive with its own assets. It also means that
  // dressing a racer again after changing its livery row keeps the old names unless they are
  // cleared first.
  if (name == nullptr || name[0] == '\0') name = textOf(entry);
}

// The drivers that can be handed out: the driver table's rows (all the places without one).
uint32_t spawnDriverCount() {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  const uint32_t rows = table != nullptr ? table->entries.count() : 0;
  // The result is always from 1 to kDrivers: spawnKarts divides by it and uses it to bound its
  // table of used drivers, so neither zero nor a larger number may get out.
  return rows == 0 || rows > KartSpawnSystem::kDrivers ? KartSpawnSystem::kDrivers : rows;
}
} // namespace

void KartSpawnSystem::activate() { readCommonAssets(GameValueDatabase::instance()); }

void KartSpawnSystem::readCommonAssets(const GameValueDatabase* values) {
  // Without a database every name becomes "", and the object maker then leaves the template's own
  // model in place.
  const auto read = [values](const char* name) { return values != nullptr ? textOf(values->lookup(name)) : ""; };
  m_assets.maleDriver = read("driver_liveries.common_assets.MaleDriverAssetURI");
  m_assets.femaleDriver = read("driver_liveries.common_assets.FemaleDriverAssetURI");
  m_assets.maleMirroredDriver = read("driver_liveries.common_assets.MaleMirroredDriverAssetURI");
  m_assets.femaleMirroredDriver = read("driver_liveries.common_assets.FemaleMirroredDriverAssetURI");
  m_assets.helmet = read("driver_liveries.common_assets.HelmetAssetURI");
  m_assets.mirroredHelmet = read("driver_liveries.common_assets.MirroredHelmetAssetURI");
}

void KartSpawnSystem::dress(Racer& racer) const {
  const Database* database = m_database != nullptr ? m_database : Database::instance();
  if (const auto* driver = rowOf<DriverLiveryDatabaseEntry>(database, racer.driverLivery)) {
    fill(racer.helmetAddonUri, driver->HelmetAddonAssetURI);
    // A female driver whose livery has no female body material falls back to the male one, rather
    // than going without.
    const char* female = textOf(driver->FemaleBodyMaterialURI);
    if (racer.femaleDriver && female[0] != '\0') fill(racer.bodyMaterialUri, driver->FemaleBodyMaterialURI);
    else fill(racer.bodyMaterialUri, driver->MaleBodyMaterialURI);
    fill(racer.helmetMaterialUri, driver->HelmetMaterialURI);
    fill(racer.neckMaterialUri, driver->NeckMaterialURI);
  }
  if (const auto* kart = rowOf<KartLiveryDatabaseEntry>(database, racer.kartLivery)) {
    fill(racer.kartAssetUri, kart->AssetURI);
    fill(racer.kartMirroredAssetUri, kart->MirroredAssetURI);
    fill(racer.kartMaterialUri, kart->MaterialURI);
    fill(racer.wheelMaterialUri, kart->WheelMaterialURI);
  }
}

void KartSpawnSystem::collectLiveryGroups(LiveryGroups& into) const {
  // A race has at most 12 entrants, so at most 12 rows of each kind to remember.
  uint32_t seen[2][kGridSlots];
  uint32_t seenCount[2] = {};
  static const char* const kFormats[2] = {"liveryassets_driver_%u", "liveryassets_kart_%u"};
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    // The default row is written back to the entrant, even though this method is const. It is the
    // same row 0 that spawnKarts gives a racer without a livery, so the group loaded matches the
    // livery worn.
    if (entrant->driverLiveryRow == Entrant::kNoRow) entrant->driverLiveryRow = 0;
    if (entrant->kartLiveryRow == Entrant::kNoRow) entrant->kartLiveryRow = 0;
    const uint32_t rows[2] = {entrant->driverLiveryRow, entrant->kartLiveryRow};
    for (uint32_t kind = 0; kind < 2; ++kind) {
      bool known = false;
      // Each row is asked for once per kind: entrants with driver rows 3, 3 and 5 add the driver
      // groups 3 and 5. Driver and kart rows are remembered apart, since the same number names a
      // different group in each.
      for (uint32_t i = 0; i < seenCount[kind] && !known; ++i) known = seen[kind][i] == rows[kind];
      if (known || seenCount[kind] == kGridSlots) continue;
      char name[40];
      std::snprintf(name, sizeof name, kFormats[kind], rows[kind]);
      // An unknown group is skipped before it is remembered, so it takes no place in the seen
      // list.
      if (!into.isKnown(name)) continue;
      seen[kind][seenCount[kind]++] = rows[kind];
      into.add(name);
    }
  }
}

int32_t KartSpawnSystem::preloadLiveryAssets(FileGroupSystem* groups, int32_t batch) {
  class Batch final : public LiveryGroups {
  public:
    Batch(KtWorldControlModule* directory, FileGroupSystem* groups, int32_t batch) : m_directory(directory), m_groups(groups), m_batch(batch) {}
    // Without a world control module no group is known, so nothing joins the batch.
    bool isKnown(const char* group) override { return m_directory != nullptr && m_directory->isAssetGroupKnown(group); }
    void add(const char* group) override {
      // a group that cannot join is logged there; the kart races in the shared assets
      if (m_groups->addNamedGroup(m_batch, group) == 0) KtLog::outputArgs("GAME", "KartSpawnSystem: livery group %s joins batch %d\n", group, m_batch);
    }

  private:
    KtWorldControlModule* m_directory;
    FileGroupSystem* m_groups;
    int32_t m_batch;
  };
  // No file groups is not a failure: the result is 1 on every path, whether or not any group
  // joined.
  if (groups == nullptr) return 1;
  Batch into(owner != nullptr ? owner->getKtWorldControlModule() : nullptr, groups, batch);
  collectLiveryGroups(into);
  return 1;
}

void KartSpawnSystem::releaseLiveryAssets(FileGroupSystem* groups, int32_t batch) {
  if (groups != nullptr) groups->clearBatch(batch);
}

// The list keeps the pointer, not a copy, so the point must stay where it is until
// removeSpawnPoint.
KtErrorCode KartSpawnSystem::addSpawnPoint(const SpawnPoint* point) {
  if (m_pointCount == kGridSlots) return KT_FAIL(KtErr::kNoMemory, "KartSpawnSystem: no room for another spawn point");
  uint32_t at = m_pointCount;
  KtErrorCode code = 0;
  if (point->gridIndex >= kGridSlots) {
    // Kept at the end so a track with a stray point still races on the listed ones.
    code = KT_FAIL(KtErr::kBadNumber, "KartSpawnSystem: spawn point grid index %u", point->gridIndex);
  } else {
    // Keeps the list sorted, with equal indices in order of arrival: adding index 1 to 0, 2, 2
    // puts it second, adding another 2 puts it last. Stray points have larger indices than any
    // slot, so valid ones still go in ahead of them.
    at = 0;
    while (at < m_pointCount && m_points[at]->gridIndex <= point->gridIndex) ++at;
  }
  // Shifting from the end down keeps each pointer from being overwritten before it has moved.
  for (uint32_t i = m_pointCount; i > at; --i) m_points[i] = m_points[i - 1];
  m_points[at] = point;
  ++m_pointCount;
  return code;
}

KtErrorCode KartSpawnSystem::removeSpawnPoint(const SpawnPoint* point) {
  // Points are matched by address, since two may share a grid index.
  uint32_t at = 0;
  while (at < m_pointCount && m_points[at] != point) ++at;
  if (at == m_pointCount) return KT_FAIL(KtErr::kNotFound, "KartSpawnSystem: spawn point not listed");
  for (uint32_t i = at + 1; i < m_pointCount; ++i) m_points[i - 1] = m_points[i];
  m_points[--m_pointCount] = nullptr;
  return 0;
}

// The racers are changed in place: default liveries, asset names and the chosen driver are left in
// them for the caller. One racer's failure doesn't stop the others, and the last such error is
// what comes back.
KtErrorCode KartSpawnSystem::spawnKarts(Racer* racers, uint32_t count, bool mirror) {
  bool used[kDrivers] = {};
  const uint32_t drivers = spawnDriverCount();
  uint32_t search = 0;
  KtErrorCode code = 0;
  if (count > kGridSlots) count = kGridSlots;
  for (uint32_t i = 0; i < count; ++i) {
    Racer& racer = racers[i];
    if (racer.driverLivery == kNone) racer.driverLivery = 0;
    if (racer.kartLivery == kNone) racer.kartLivery = 0;
    dress(racer);
    if (racer.driver == kNone) {
      // Continue after the previous pick, wrapping once, so the picks spread over free drivers.
      // A field larger than the roster starts a second round from the next driver on: a row past
      // the table's would race a driver nobody has (no name, no portrait).
      uint32_t n = 0;
      while (n < drivers && used[search]) search = (search + 1) % drivers, ++n;
      if (n == drivers) {
        // The search has come full circle here. With four drivers all used and search at 3, four
        // steps lead back to 3, the marks are cleared and the fifth racer gets driver 0.
        for (bool& taken : used) taken = false;
        search = (search + 1) % drivers;
      }
      racer.driver = static_cast<uint16_t>(search);
    }
    const int32_t grid = racer.entrant != nullptr ? racer.entrant->score.gridPosition : -1;
    // A grid position counts only from 0 to count - 1; otherwise the entrant's id is tried. A
    // racer without an entrant keeps kGridSlots, which no list reaches, so it sits out.
    uint32_t g = grid >= 0 && static_cast<uint32_t>(grid) < count ? static_cast<uint32_t>(grid) : kGridSlots;
    if (g == kGridSlots && racer.entrant != nullptr) g = racer.entrant->id;
    // The slot is a place in the sorted list, not a grid index: with points 0, 2 and 5 placed,
    // slot 1 starts at point 2. Stray points at the end count as missing.
    if (g >= m_pointCount || m_points[g]->gridIndex >= kGridSlots) {
      // The track placed too few points: this racer sits out rather than stacking on another.
      code = KT_FAIL(KtErr::kNotFound, "KartSpawnSystem: no spawn point for grid slot %u", g);
      continue;
    }
    spawnOne(racer, g, mirror);
    // Marked only after the spawn step, so a racer who sat out leaves its driver free for the
    // next. The test keeps a preset driver number beyond the table from writing past it.
    if (racer.driver < kDrivers) used[racer.driver] = true;
  }
  return code;
}

void KartSpawnSystem::spawnOne(const Racer& racer, uint32_t g, bool mirror) {
  if (m_maker == nullptr || m_spawnedCount == kGridSlots) return;
  const RowNames names = rowNames(g);
  const float* at = m_points[g]->transform;
  SpawnedKart record;
  // One request is reused for all the objects, so a field stays set until it is overwritten. The
  // kart comes last because it needs the ids of the other parts, and because racer and livery must
  // not be set for those.
  ObjectSpec request;
  request.transform = at;
  request.templateName = "DriverHead";
  request.instanceName = names.name[2];
  request.model = mirror ? m_assets.mirroredHelmet : m_assets.helmet;
  // A part that could not be made leaves id 0 here. The kart is still built, just without a link
  // to that part.
  record.helmet = m_maker->make(request);
  if (racer.helmetAddonUri != nullptr && racer.helmetAddonUri[0] != '\0') {
    request.instanceName = names.name[3];
    request.model = racer.helmetAddonUri;
    record.helmetAddon = m_maker->make(request);
  }
  request.templateName = "DriverBody";
  request.instanceName = names.name[1];
  if (racer.femaleDriver) request.model = mirror ? m_assets.femaleMirroredDriver : m_assets.femaleDriver;
  else request.model = mirror ? m_assets.maleMirroredDriver : m_assets.maleDriver;
  record.body = m_maker->make(request);
  request.templateName = "SpawnableKart";
  request.instanceName = names.name[0];
  request.model = mirror ? racer.kartMirroredAssetUri : racer.kartAssetUri;
  request.body = record.body, request.helmet = record.helmet, request.helmetAddon = record.helmetAddon;
  request.racer = racer.entrant;
  request.livery = &racer;
  record.kart = m_maker->make(request);
  // Recorded even if some ids are 0, so that whatever was made can be destroyed later.
  m_spawned[m_spawnedCount++] = record;
}

void KartSpawnSystem::despawnKarts() {
  for (uint32_t i = 0; i < m_spawnedCount; ++i) {
    const SpawnedKart& r = m_spawned[i];
    // The kart goes before the body and helmet it was linked to. Ids of 0 stand for parts that
    // were never made and are passed over.
    for (uint32_t id : {r.kart, r.body, r.helmet, r.helmetAddon})
      if (id != 0 && m_maker != nullptr) m_maker->destroy(id);
  }
  m_spawnedCount = 0;
}
