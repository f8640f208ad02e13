// The perks' game system: the perk data's load from the start and its report.
#include "progression/perks/perks_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/file_groups.h"
#include "framework/game_module.h"
#include "framework/players_system.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes_database.h"
#include "storage/asset/kt_asset_guid.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/manager/kt_storage_system.h"

#include <cstdio>
#include <cstring>

KT_DEFINE_TYPE(PerksSystem, "PerksSystem", &GameSubsystem::s_typeInfo);

namespace {
KtDSTAsset* findInManager(void* manager, uint64_t assetId) {
  const KtAssetGuid guid = KtAssetGuid::fromU64(assetId);
  return static_cast<KtDSTAssetManager*>(manager)->findAsset(&guid);
}

// "name id, id, ..." of a catalogue's entries in AddrId order, cut to the line.
template <class T>
void logCatalogue(const char* name, PerkCatalogue<T>* catalogue) {
  char line[256];
  int used = std::snprintf(line, sizeof(line), "Perks: %u %s:", catalogue != nullptr ? catalogue->count() : 0u, name);
  if (catalogue != nullptr)
    for (auto& pair : catalogue->map())
      if (used > 0 && used < static_cast<int>(sizeof(line)))
        used += std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), " %u", pair.key);
  KtLog::outputArgs("GAME", "%s\n", line);
}
} // namespace

GameSubsystem* PerksSystem::make(KtIAllocPool* heap) {
  PerksSystem* system = ktPoolNew<PerksSystem>(heap);
  if (system != nullptr) system->m_heap = heap;
  return system;
}

PerksSystem::~PerksSystem() { ktPoolDelete(m_heap, m_database); }

KtErrorCode PerksSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_database = ktPoolNew<PerkNodesDatabase>(m_heap, maps, application != nullptr ? application->getConfigStore() : nullptr);
  KT_FAIL_IF(m_database == nullptr, KtErr::kNoMemory, "Perks: no memory for the perk database");
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  if (storage != nullptr && storage->getAssetManager() != nullptr) m_database->setAssetFinder(&findInManager, storage->getAssetManager());
  enabled = 1;
  runWhenPaused = 1;
  return 0;
}

KtErrorCode PerksSystem::update(float) {
  if (m_loaded || m_database == nullptr) return 0;
  // The front end loads the perks once the boot has brought the profile in: until the boot page
  // drives this step, the lead player's arrival marks the boot's end (and keeps the perk data's
  // file group from competing with the boot's own loads).
  const PlayersSystem* players = PlayersSystem::get();
  if (m_database->getLoadStep() == 0 && (players == nullptr || players->getLeadPlayer() == nullptr)) return 0;
  FileGroupSystem* groups = owner != nullptr ? owner->getFileGroupSystem() : nullptr;
  // a batch that failed still ends the load: the game goes on without perks
  if (groups != nullptr && m_database->getLoadStep() == 1 && groups->hasFailed(PerkNodesDatabase::kFileGroup)) {
    KtLog::outputArgs("GAME", "Perks: the perk data's file group failed to load\n");
    groups->clearFailed(PerkNodesDatabase::kFileGroup);
    groups = nullptr;
  }
  if (m_database->load(groups) == 1) {
    m_loaded = true;
    logCatalogues();
  }
  return 0;
}

KtErrorCode PerksSystem::shutdown() {
  ktPoolDelete(m_heap, m_database);
  m_database = nullptr;
  return 0;
}

void PerksSystem::logCatalogues() {
  static const char* const kRarities[4] = {"Common", "Uncommon", "Rare", "SuperRare"};
  PerkDatabase* perks = PerkDatabase::get();
  for (int32_t r = 0; r < 4; ++r) {
    char line[256];
    uint32_t count = 0;
    PerkDescription* d = perks != nullptr ? perks->getRarityList(r, &count) : nullptr;
    int used = std::snprintf(line, sizeof(line), "Perks: %u %s:", count, kRarities[r]);
    for (; d != nullptr && used > 0 && used < static_cast<int>(sizeof(line)); d = d->prevOfRarity)
      used += std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), " %u", d->AddrId);
    KtLog::outputArgs("GAME", "%s\n", line);
  }
  logCatalogue("assists", AssistDatabase::get() != nullptr ? &AssistDatabase::get()->assists : nullptr);
  logCatalogue("jumpsuits", JumpsuitDatabase::get() != nullptr ? &JumpsuitDatabase::get()->jumpsuits : nullptr);
  logCatalogue("liveries", LiveryDatabase::get() != nullptr ? &LiveryDatabase::get()->liveries : nullptr);
}
