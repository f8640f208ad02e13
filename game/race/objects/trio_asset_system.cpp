// The trio records, the players' picks and the trio batch.
#include "race/objects/trio_asset_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/file_groups.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/race_settings.h"
#include "framework/skid_mark_steps.h"
#include "world/loading/kt_world_control_module.h"

#include <new>

// Loads the trio table from the game values, picks each player's trios for the track and keeps
// their asset groups in one file batch. activate must fill the table before loadTrioAssets can
// pick and list anything. update then watches the batch and refreshes the skid mark materials when
// it has loaded or unloaded. releaseTrioAssets clears the batch and ends that watch.
const char* const TrioDefinition::kFieldNames[kFields] = {"boostEffectPackVaid", "effectSuffix", "horn",
                                                           "hornBankNumber",      "skidmarkName", "assetGroup"};

const char* TrioDefinition::assetGroup() const {
  return fields[kAssetGroup] != nullptr ? GameValueString::read(fields[kAssetGroup]->value) : "";
}

TrioAssetSystem::TrioAssetSystem(KtIAllocPool* heap) : heap(heap) {}

TrioAssetSystem::~TrioAssetSystem() { freeTrios(); }

GameSubsystem* TrioAssetSystem::make(KtIAllocPool* heap) { return ktPoolNew<TrioAssetSystem>(heap, heap); }

// Multiplies by 33 and adds each character, wrapping at 32 bits: "a" gives 5381 * 33 + 97 =
// 177670. Characters are taken as signed, so bytes from 0x80 up subtract; changing that would
// alter the picks for track names that contain them. A null name gives 5381.
uint32_t TrioAssetSystem::hashName(const char* name) {
  uint32_t h = 5381;
  for (const char* c = name; c != nullptr && *c != 0; ++c) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
  return h;
}

// Without an owner the heap from the constructor stays in use. Collaborators that are already set
// are kept. The heap may change here, so this must run while no table is held, because freeTrios
// returns the table to the current heap.
KtErrorCode TrioAssetSystem::initialise() {
  enabled = 1;
  if (owner == nullptr) return 0;
  KtApplicationModule* application = owner->getKtApplicationModule();
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  if (KtIAllocPool* players = maps != nullptr ? maps->findPool("UPDATE", "PLAYERS") : nullptr) heap = players;
  if (groups == nullptr) groups = owner->getFileGroupSystem();
  if (directory == nullptr) directory = owner->getKtWorldControlModule();
  if (skidMarks == nullptr) skidMarks = skidMarkStepsOf(owner->getKartSkidMarksSystem());
  return 0;
}

void TrioAssetSystem::activate() {
  // Drops an earlier table first, so activating again does not leak it.
  freeTrios();
  GameValueCollection collection(GameValueDatabase::instance(), "trios", "TrioDefinition");
  const GameValueEntry* fallback = GameValueDatabase::findValue("trios.defaultAssetGroup");
  const int32_t found = collection.indexOfInstance(fallback != nullptr ? GameValueString::read(fallback->value) : "");
  defaultIndex = found >= 0 ? static_cast<uint32_t>(found) : 0;
  const int32_t count = collection.getCount();
  if (count <= 0) return;
  void* block = heap != nullptr ? heap->allocateAligned(static_cast<uint32_t>(sizeof(TrioDefinition)) * static_cast<uint32_t>(count),
                                                        alignof(TrioDefinition))
                                : nullptr;
  // trioCount is still 0 here, so getTrio returns null and loadTrioAssets does nothing.
  if (block == nullptr) {
    KtLog::warning("GAME", "TrioAssetSystem: no memory for %d trios; the karts show no trio\n", count);
    return;
  }
  trios = static_cast<TrioDefinition*>(block);
  for (int32_t i = 0; i < count; ++i) {
    TrioDefinition* trio = new (&trios[i]) TrioDefinition();
    const GameValueCollection instance = collection.getInstance(i);
    // Keeps pointers to the database entries, not copies of their values, so the entries must
    // outlive the table. A field can be null, which assetGroup checks for.
    for (uint32_t f = 0; f < TrioDefinition::kFields; ++f) trio->fields[f] = instance.getField(TrioDefinition::kFieldNames[f]);
  }
  trioCount = static_cast<uint32_t>(count);
}

void TrioAssetSystem::freeTrios() {
  if (trios != nullptr) ktPoolFree(heap, trios);
  trios = nullptr;
  trioCount = 0;
}

KtErrorCode TrioAssetSystem::shutdown() {
  freeTrios();
  return 0;
}

// An index past the table falls back to the default. With 8 trios and default 2, index 5 gives
// trio 5 and index 20 gives trio 2; if the default is out of range too, the first trio is used.
const TrioDefinition* TrioAssetSystem::getTrio(uint32_t index) const {
  if (trioCount == 0) return nullptr;
  if (index < trioCount) return &trios[index];
  return defaultIndex < trioCount ? &trios[defaultIndex] : &trios[0];
}

// Uses groups unchecked: loadTrioAssets calls this only after finding the batch through it.
// Without a directory, a name that is not empty is taken as known.
void TrioAssetSystem::addGroup(uint32_t index) {
  const TrioDefinition* trio = getTrio(index);
  const char* name = trio != nullptr ? trio->assetGroup() : "";
  // a group the data does not have would fail the batch and hold the race's load: the kart
  // shows its shared assets instead
  if (name[0] == 0 || (directory != nullptr && !directory->isAssetGroupKnown(name))) {
    KtLog::outputArgs("GAME", "TrioAssetSystem: trio %u names no known asset group \"%s\"; left out\n", index, name);
    return;
  }
  if (groups->addNamedGroup(kBatch, name) == 0) KtLog::outputArgs("GAME", "TrioAssetSystem: asset group %s joins batch %d\n", name, kBatch);
}

int32_t TrioAssetSystem::loadTrioAssets() {
  if (trioCount == 0) return 0;
  // The default trio takes the first place, so its group is requested whatever the players picked.
  listed[0] = defaultIndex;
  listedCount = 1;
  // Drops repeats, and also new entries once kMaxListed is reached. With default 0 and picks 3, 0,
  // 3 and 5, the list becomes 0, 3, 5.
  const auto list = [this](uint32_t index) {
    for (uint32_t i = 0; i < listedCount; ++i)
      if (listed[i] == index) return;
    if (listedCount < kMaxListed) listed[listedCount++] = index;
  };
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const uint32_t h = hashName(store != nullptr ? store->rules.trackName : "");
  PlayersSystem* players = PlayersSystem::get();
  const uint32_t count = players != nullptr ? players->getPlayerCount() : 0;
  // Runs once per player. With a count of 0 it still makes one pass for the lead player, if there
  // is one.
  for (uint32_t n = 0; n < count || (n == 0 && players != nullptr && players->getLeadPlayer() != nullptr); ++n) {
    Player* player = count != 0 ? players->getPlayer(n) : players->getLeadPlayer();
    player->boostTrio = player->vanity.pickTrio(PlayerVanity::kBoostTrio, h);
    player->hornTrio = player->vanity.pickTrio(PlayerVanity::kHornTrio, h);
    player->skidMarkTrio = player->vanity.pickTrio(PlayerVanity::kSkidMarkTrio, h);
    KtLog::outputArgs("GAME", "TrioAssetSystem: player %u trios: boost %u, horn %u, skid marks %u\n", n, player->boostTrio, player->hornTrio,
                      player->skidMarkTrio);
    // Only the boost and skid mark picks are listed; a horn pick alone adds no asset group.
    list(player->boostTrio);
    list(player->skidMarkTrio);
  }
  batch = groups != nullptr ? groups->findBatch(kBatch) : nullptr;
  // The players' picks are already stored, so this still returns 1 although no assets will load.
  if (batch == nullptr) return 1;
  // an index past the table stands for the default trio, whose group is listed already
  for (uint32_t i = 0; i < listedCount; ++i)
    if (i == 0 || listed[i] < trioCount) addGroup(listed[i]);
  // Taken after the groups have joined, so update reacts only to changes from here on.
  batchState = batch->getState();
  return 1;
}

void TrioAssetSystem::releaseTrioAssets() {
  if (batch != nullptr && groups != nullptr) groups->clearBatch(kBatch);
  batch = nullptr;
}

// Polls the batch and acts once per change of state. Other states are recorded too, so a batch
// that leaves the loaded state and comes back refreshes the materials again.
KtErrorCode TrioAssetSystem::update(float dt) {
  (void)dt;
  if (batch == nullptr) return 0;
  const int32_t state = batch->getState();
  if (state == batchState) return 0;
  if (state == FileGroupSystem::kBatchLoaded || state == FileGroupSystem::kBatchUnloaded) {
    if (skidMarks != nullptr) skidMarks->reloadMaterials();
    if (state == FileGroupSystem::kBatchUnloaded && groups != nullptr) groups->clearBatch(kBatch);
  }
  batchState = state;
  return 0;
}
