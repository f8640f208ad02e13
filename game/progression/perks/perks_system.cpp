// The perks' game system: the perk data's load, its report, and the race's perk events.
#include "progression/perks/perks_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/file_groups.h"
#include "framework/game_module.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "framework/game_stand_in_systems.h"
#include "framework/kart_view.h"
#include "framework/race_flow_queries.h"
#include "framework/race_flow_state.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_network_sync.h"
#include "progression/event/race_driver_finished_event.h"
#include "progression/event/race_result.h"
#include "progression/event/race_view.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/config/kt_config_store.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes_database.h"
#include "storage/asset/kt_asset_guid.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/manager/kt_storage_system.h"

#include <cstdio>
#include <cstring>

// Carries the perks through a race and brings their data in. initialise makes the node database,
// then startRuntime gives the registry its pool, makes the sync and subscribes one delegate per
// bus event. The handlers turn bus messages into numbered PerkEvents for the entrants' perk
// machines, writing the values and flags a machine may read before raising the event that
// announces them. update advances the registry and the sync while a race runs, and separately
// steps the data's load until it is in. stopRuntime undoes startRuntime, and both shutdown and the
// destructor go through it.
KT_DEFINE_TYPE(PerksSystem, "PerksSystem", &GameSubsystem::s_typeInfo);

namespace {
// Matches the finder signature the database takes: the manager travels as a void pointer, so
// whatever is registered with this function must really be a KtDSTAssetManager, as in initialise.
KtDSTAsset* findInManager(void* manager, uint64_t assetId) {
  const KtAssetGuid guid = KtAssetGuid::fromU64(assetId);
  return static_cast<KtDSTAssetManager*>(manager)->findAsset(&guid);
}

// "name id, id, ..." of a catalogue's entries in AddrId order, cut to the line.
template <class T>
void logCatalogue(const char* name, PerkCatalogue<T>* catalogue) {
  char line[256];
  // snprintf returns the length it wanted, not the length it wrote, so used can pass the buffer's
  // size; the check in the loop then stops further ids. With used at 255 one more " 1001" writes
  // only the terminator, used becomes 260 and nothing is added after that.
  int used = std::snprintf(line, sizeof(line), "Perks: %u %s:", catalogue != nullptr ? catalogue->count() : 0u, name);
  if (catalogue != nullptr)
    for (auto& pair : catalogue->map())
      if (used > 0 && used < static_cast<int>(sizeof(line)))
        used += std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), " %u", pair.key);
  KtLog::outputArgs("GAME", "%s\n", line);
}
} // namespace

namespace {
// The order is a contract: entry i is subscribed with m_delegates[i], whose callback is entry i of
// the constructor's handlers. A new event needs the same place in both lists and a larger kEvents.
constexpr const char* kPerkEvents[PerksSystem::kEvents] = {
    "RACE_FLOW_INITIALISE",        "RACE_FLOW_BEGIN",  "RACE_FLOW_START",     "RACE_FLOW_FINISHED",   "KARTELIMINATED",
    "RACE_FLOW_RESTART",           "RACE_FLOW_UNINITIALISE", "TRACKPOSITIONCHANGED", "RACE_EVENT_LAP_COUNT_CHANGED",
    "RACE_EVENT_DRIVER_FINISHED",  "BOOSTAPPLIED",     "WETWEATHERSTART",     "WETWEATHEREND"};
constexpr uint16_t kFinishedPriority = 19;  // before the subscribers of the default priority

// Views a record as a larger payload only when its size covers all of T, so a short message yields
// null instead of a read past its end. It checks the size alone; the event's name has to vouch for
// the type.
template <class T>
const T* perkPayload(const MessageRecord* record) {
  return record != nullptr && record->size >= sizeof(T) ? static_cast<const T*>(static_cast<const void*>(record)) : nullptr;
}

// These structs are laid over the message's bytes, so the order and the types of their members are
// the format and must match what the sender writes. The header has to stay first.
struct KartPayload {
  MessageRecord header;
  Kart* kart;
};
struct PositionPayload {
  MessageRecord header;
  Kart* kart;
  int32_t previous;
  int32_t current;
};
struct LapPayload {
  MessageRecord header;
  Kart* kart;
  int32_t lap;
};
// The type sits between the header and the kart, so entrantOfPayload, which expects the kart right
// after the header, cannot serve this message; onBoost reads it itself.
struct BoostPayload {
  MessageRecord header;
  uint32_t type;
  Kart* kart;
  uint8_t started;
};

// The race's kart of that address, with its entrant; null for anything else.
Entrant* entrantOfKart(const Kart* kart) {
  if (kart == nullptr) return nullptr;
  // The pointer from the message is only compared with the listed karts and is not dereferenced
  // until one matches. The list ends at the first null.
  for (int32_t i = 0; const Kart* listed = KartView::at(i); ++i)
    if (listed == kart) return KartView::get()->entrantOf(*kart);
  return nullptr;
}
} // namespace

PerksSystem::PerksSystem() {
  using C = MessageDelegate::Callback;
  // Same order as kPerkEvents, index by index.
  void (PerksSystem::*handlers[kEvents])(MessageRecord*) = {
      &PerksSystem::onInitialise,      &PerksSystem::onBegin,          &PerksSystem::onStart,        &PerksSystem::onFinished,
      &PerksSystem::onEliminated,      &PerksSystem::onRestart,        &PerksSystem::onUninitialise, &PerksSystem::onPositionChanged,
      &PerksSystem::onLapChanged,      &PerksSystem::onDriverFinished, &PerksSystem::onBoost,        &PerksSystem::onWetStart,
      &PerksSystem::onWetEnd};
  // Each callback holds this system's address, so the delegates have to be off the bus before the
  // system goes; stopRuntime sees to that.
  for (uint32_t i = 0; i < kEvents; ++i) m_delegates[i].callback = C::fromMember(this, handlers[i]);
  // Index 3 is RACE_FLOW_FINISHED, the one event here that is given its own priority.
  m_delegates[3].priority = kFinishedPriority;
}

// The heap is remembered because the database is later made from it and has to be returned to the
// same pool.
GameSubsystem* PerksSystem::make(KtIAllocPool* heap) {
  PerksSystem* system = ktPoolNew<PerksSystem>(heap);
  if (system != nullptr) system->m_heap = heap;
  return system;
}

// The runtime goes first, so the machines are cleared while the perk database still exists.
PerksSystem::~PerksSystem() {
  stopRuntime();
  ktPoolDelete(m_heap, m_database);
}

// Calling it again keeps the sync and the subscriptions it finds. A missing pool or sync is an
// error, while an event that cannot be heard only logs a warning and the rest carry on.
KtErrorCode PerksSystem::startRuntime(KtIAllocPool* runtimePool, NetworkMessaging* messaging) {
  KT_FAIL_IF(runtimePool == nullptr, KtErr::kInvalid, "Perks: no pool for the perk runtime");
  m_runtimePool = runtimePool;
  registry.pool = runtimePool;
  if (m_sync == nullptr) m_sync = ktPoolNew<PerkNetworkSync>(runtimePool, messaging);
  KT_FAIL_IF(m_sync == nullptr, KtErr::kNoMemory, "Perks: no memory for the perk messages' sync");
  MessageSystem* bus = MessageSystem::get();
  // A non-zero hash marks a delegate as already subscribed; skipping those keeps a repeated call
  // from adding it to the bus twice.
  for (uint32_t i = 0; bus != nullptr && i < kEvents; ++i)
    if (m_delegates[i].hash == 0 && bus->subscribe(kPerkEvents[i], &m_delegates[i]) != 0)
      KtLog::warning("GAME", "Perks: cannot hear %s\n", kPerkEvents[i]);
  return 0;
}

// Can be called more than once: a cleared hash and a null sync make the later calls skip the work
// already done.
void PerksSystem::stopRuntime() {
  registry.clear();
  MessageSystem* bus = MessageSystem::get();
  for (MessageDelegate& delegate : m_delegates) {
    if (bus != nullptr && delegate.hash != 0) bus->unsubscribe(delegate.hash, &delegate);
    // Zeroed even without a bus, so that a later startRuntime subscribes the delegate again.
    delegate.hash = 0;
  }
  if (m_sync != nullptr) ktPoolDelete(m_runtimePool, m_sync);
  m_sync = nullptr;
}

// Each link of the owner, application and storage chain may be missing; the database is then made
// without maps, config or asset finder. Only a lack of memory or a failed startRuntime stops it.
KtErrorCode PerksSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_database = ktPoolNew<PerkNodesDatabase>(m_heap, maps, application != nullptr ? application->getConfigStore() : nullptr);
  KT_FAIL_IF(m_database == nullptr, KtErr::kNoMemory, "Perks: no memory for the perk database");
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  if (storage != nullptr && storage->getAssetManager() != nullptr) m_database->setAssetFinder(&findInManager, storage->getAssetManager());
  KtIAllocPool* runtimePool = maps != nullptr ? maps->findPool("UPDATE", "PERKS_RUNTIME") : nullptr;
  // The dedicated pool is optional: without one the runtime shares the heap the system was made
  // from.
  if (KtErrorCode code = startRuntime(runtimePool != nullptr ? runtimePool : m_heap)) return code;
  // Set last, so a start that failed leaves both flags untouched.
  enabled = 1;
  runWhenPaused = 1;
  return 0;
}

void PerksSystem::onInitialise(MessageRecord*) {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  bool disabled = false;
  if (application != nullptr && application->getConfigStore() != nullptr)
    (void)application->getConfigStore()->getBool("Demo.DisablePerkConfigurator", disabled, false);  // absent: off
  // Without an application the registry keeps the setting it already has; with one, an absent key
  // turns it off. Either way it is settled before prepare.
  if (application != nullptr) registry.disablePerkConfigurator = disabled;
  registry.prepare();
  resetSync();
}

// Clears before preparing, so nothing of the abandoned run stays in the registry. Event 4 comes
// last and so reaches the newly prepared machines.
void PerksSystem::onRestart(MessageRecord*) {
  registry.clear();
  registry.prepare();
  resetSync();
  raiseOnAll(4, nullptr);
}

void PerksSystem::resetSync() {
  if (m_sync != nullptr) m_sync->reset();
}

// Each entrant gets the event with itself as the subject and other as the second party. For wet
// weather, the entrant that the message names is also among the receivers, so there the two can be
// the same.
void PerksSystem::raiseOnAll(int32_t id, Entrant* other) {
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
    entrant->perkMachine.handleEvent(PerkEvent{id, entrant, other});
}

Entrant* PerksSystem::entrantOfPayload(const MessageRecord* record) {
  const KartPayload* payload = perkPayload<KartPayload>(record);
  return payload != nullptr ? entrantOfKart(payload->kart) : nullptr;
}

// Everyone hears event 2 first; event 9 then goes to the winner alone. When no final result or no
// entrant is there, event 2 has still gone out.
void PerksSystem::onFinished(MessageRecord*) {
  raiseOnAll(2, nullptr);
  const RaceView* race = RaceView::get();
  const RaceResult* first = race != nullptr ? race->finalResultAt(0) : nullptr;
  if (first == nullptr || first->entrant == nullptr) return;
  // a challenge's first record carries its mark when the win does not count
  const char* raceMode = race->managerSystem().raceMode;
  if (raceMode != nullptr && std::strcmp(raceMode, "Challenge") == 0 && first->flagA != 0) return;
  first->entrant->perkMachine.handleEvent(PerkEvent{9, first->entrant, nullptr});
}

void PerksSystem::onPositionChanged(MessageRecord* record) {
  const PositionPayload* payload = perkPayload<PositionPayload>(record);
  Entrant* entrant = payload != nullptr ? entrantOfKart(payload->kart) : nullptr;
  if (entrant == nullptr) return;
  // The message counts positions from 0 and the perks read them from 1: current 0 is stored as
  // 1.0. It is stored before event 5, so what reacts to the event reads the new position.
  entrant->perkMachine.values.readable.setValue(3, static_cast<float>(payload->current + 1));
  entrant->perkMachine.handleEvent(PerkEvent{5, entrant, nullptr});
}

void PerksSystem::onLapChanged(MessageRecord* record) {
  const LapPayload* payload = perkPayload<LapPayload>(record);
  Entrant* entrant = payload != nullptr ? entrantOfKart(payload->kart) : nullptr;
  if (entrant == nullptr) return;
  PerkProcessMachine& machine = entrant->perkMachine;
  // Raised only past lap 1 and before the flags move, so its listeners still see the flags as the
  // finished lap left them. Event 6 below is raised on each lap change and sees the new ones.
  if (payload->lap > 1) machine.handleEvent(PerkEvent{7, entrant, nullptr});
  PerkPropertiesReadableFlags& flags = machine.flags.readable;
  // Flags 28 and 29 take over what 26 and 27 held at the end of the last lap, and 26 and 27 then
  // start the new lap as true. The copies must come first, or the old values are lost. If 26 was
  // cleared during the lap, 28 becomes false; if it stayed set, 28 becomes true.
  flags.setFlag(28, flags.getFlag(26));
  flags.setFlag(29, flags.getFlag(27));
  flags.setFlag(26, true);
  flags.setFlag(27, true);
  machine.handleEvent(PerkEvent{6, entrant, nullptr});
}

// This event names the entrant directly, so no search through the karts is needed.
void PerksSystem::onDriverFinished(MessageRecord* record) {
  const RaceDriverFinishedEvent* payload = perkPayload<RaceDriverFinishedEvent>(record);
  if (payload == nullptr || payload->entrant == nullptr) return;
  payload->entrant->perkMachine.handleEvent(PerkEvent{8, payload->entrant, nullptr});
}

void PerksSystem::onBoost(MessageRecord* record) {
  const BoostPayload* payload = perkPayload<BoostPayload>(record);
  Entrant* entrant = payload != nullptr ? entrantOfKart(payload->kart) : nullptr;
  if (entrant == nullptr) return;
  // The flag is set before the event, so the two agree: a start gives true and event 169, an end
  // gives false and event 170.
  entrant->perkMachine.flags.readable.setFlag(40, payload->started != 0);
  entrant->perkMachine.handleEvent(PerkEvent{payload->started != 0 ? 169 : 170, entrant, nullptr});
}

KtErrorCode PerksSystem::update(float dt) {
  // without a race flow (a scripted race) the machines run while they are linked
  const RaceFlowQueries* flow = RaceFlowQueries::get();
  // With a race flow its state alone decides, and linked machines do not run while it is idle.
  if (flow != nullptr ? flow->getRaceFlowState() != eRaceIdle : registry.count != 0) {
    registry.update(dt);
    if (m_sync != nullptr) m_sync->sendReadableValues(dt);
  }
  // Outside the condition above, because the data comes in while no race is running.
  return updateLoad();
}

KtErrorCode PerksSystem::updateLoad() {
  if (m_loaded || m_database == nullptr) return 0;
  // The front end loads the perks once the boot has brought the profile in: until the boot page
  // drives this step, the lead player's arrival marks the boot's end (and keeps the perk data's
  // file group from competing with the boot's own loads).
  const PlayersSystem* players = PlayersSystem::get();
  // The lead player is needed only to begin. Past step 0 the load goes on even if that player goes
  // away.
  if (m_database->getLoadStep() == 0 && (players == nullptr || players->getLeadPlayer() == nullptr)) return 0;
  FileGroupSystem* groups = owner != nullptr ? owner->getFileGroupSystem() : nullptr;
  // a batch that failed still ends the load: the game goes on without perks
  if (groups != nullptr && m_database->getLoadStep() == 1 && groups->hasFailed(PerkNodesDatabase::kFileGroup)) {
    KtLog::outputArgs("GAME", "Perks: the perk data's file group failed to load\n");
    // The failure mark is removed here and load is then called without a file group system, which
    // is how the step learns not to wait for the group.
    groups->clearFailed(PerkNodesDatabase::kFileGroup);
    groups = nullptr;
  }
  // Any result other than 1 means the load is not in yet, and the next update calls it again.
  if (m_database->load(groups) == 1) {
    m_loaded = true;
    logCatalogues();
    // the players system cannot read the perk data (it loads after the boot's save): known
    // from here on, so a later load of an older save drops the perks the data lacks
    if (PlayersSystem* lead = PlayersSystem::get()) fillKnownPerks(lead->tables());
  }
  return 0;
}

KtErrorCode PerksSystem::shutdown() {
  stopRuntime();
  ktPoolDelete(m_heap, m_database);
  // Nulled so that the destructor does not delete the same database again, and so that updateLoad
  // stops at its first check.
  m_database = nullptr;
  return 0;
}

uint32_t PerksSystem::addSamplePerks(Entrant& entrant) {
  PerkProcessMachine& machine = entrant.perkMachine;
  // An entrant that already has perks keeps them, and a machine simulated elsewhere is left to its
  // own peer.
  if (machine.getDescriptionCount(PerkProcessMachine::kPerks) != 0 || !machine.isSimulatedHere()) return 0;
  static const uint32_t kSamplePerks[3] = {1001, 1002, 1003};
  uint32_t added = 0;
  for (uint32_t slot = 0; slot < 3; ++slot)
    if (const PerkDescription* perk = PerkDatabase::findDescription(kSamplePerks[slot])) {
      // The slot follows the place in the list, not the number added: if 1002 is unknown, 1001
      // takes slot 0, 1003 takes slot 2 and the result is 2.
      machine.addPerk(perk, static_cast<int32_t>(slot));
      ++added;
    }
  KtLog::outputArgs("GAME", "Perks: entrant %u races %u sample perks\n", entrant.id, added);
  return added;
}

uint32_t PerksSystem::fillKnownPerks(ProfileTables& tables) {
  PerkDatabase* perks = PerkDatabase::get();
  uint32_t count = 0, left = 0;
  if (perks != nullptr)
    for (auto& pair : perks->perks.map()) {
      // Ids past the table's end are only counted. That count decides below whether the list can
      // be used, since a partial list would make valid perks look unknown.
      if (count < ProfileTables::kMaxKnownPerks) tables.knownPerks[count++] = pair.key;
      else ++left;
    }
  // while none is known every id is kept; an over-full table keeps them all the same way
  if (left != 0) {
    KtLog::warning("GAME", "Perks: %u perks past the %u known ids; older saves keep every perk\n", left, count);
    // Reset only after the warning, which still reports the full count. The ids already written
    // stay in the array but lie beyond knownPerkCount.
    count = 0;
  }
  tables.knownPerkCount = count;
  return count;
}

void PerksSystem::logCatalogues() {
  static const char* const kRarities[4] = {"Common", "Uncommon", "Rare", "SuperRare"};
  PerkDatabase* perks = PerkDatabase::get();
  for (int32_t r = 0; r < 4; ++r) {
    char line[256];
    uint32_t count = 0;
    // Count starts at 0 and the list at null, so without a database each rarity still logs a line
    // with no ids.
    PerkDescription* d = perks != nullptr ? perks->getRarityList(r, &count) : nullptr;
    int used = std::snprintf(line, sizeof(line), "Perks: %u %s:", count, kRarities[r]);
    // Follows the rarity's own chain through prevOfRarity, with the same cut at the end of the
    // line as logCatalogue.
    for (; d != nullptr && used > 0 && used < static_cast<int>(sizeof(line)); d = d->prevOfRarity)
      used += std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), " %u", d->AddrId);
    KtLog::outputArgs("GAME", "%s\n", line);
  }
  logCatalogue("assists", AssistDatabase::get() != nullptr ? &AssistDatabase::get()->assists : nullptr);
  logCatalogue("jumpsuits", JumpsuitDatabase::get() != nullptr ? &JumpsuitDatabase::get()->jumpsuits : nullptr);
  logCatalogue("liveries", LiveryDatabase::get() != nullptr ? &LiveryDatabase::get()->liveries : nullptr);
}
