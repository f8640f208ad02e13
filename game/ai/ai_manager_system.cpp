// AI manager system: the drivers' lifecycle on the race flow, the kart events handed to them,
// the "__AI" script handle and the inputs the karts read.
#include "ai/ai_manager_system.h"

#include "ai/ai_constants_set.h"
#include "ai/ai_driver.h"
#include "ai/ai_race_context.h"
#include "ai/ai_race_view.h"
#include "ai/ai_shortcut_event_node.h"
#include "ai/ai_world_system.h"
#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_module.h"
#include "logic/script/kt_script_system_module.h"
#include "race_flow_messages.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"

#include <lua.hpp>

#include <cstdio>
#include <algorithm>
#include <cstring>

KT_DEFINE_TYPE(AIManagerSystem, "AIManagerSystem", &GameSubsystem::s_typeInfo);

namespace {
enum Event : uint32_t {
  // The values double as indices into kEventNames and m_subscriptions, so this order and the name
  // table must change together. onEvent also relies on it: values below kDriverFinished, 0 to 8,
  // are race flow events.
  kInitialise, kUninitialise, kEnter, kBegin, kStart, kRestart, kFinished, kQuit, kPodiumBegin, kDriverFinished,
  kLapCountChanged, kSwitchedRoute, kDistributedRestarted, kEnterTimedSection, kExitTimedSection, kShortcutOpen,
  kShortcutClose, kHatShortcut
};
const char* const kEventNames[AIManagerSystem::kEvents] = {
    "RACE_FLOW_INITIALISE", "RACE_FLOW_UNINITIALISE", "RACE_FLOW_ENTER", "RACE_FLOW_BEGIN", "RACE_FLOW_START",
    "RACE_FLOW_RESTART", "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT", "RACE_FLOW_PODIUM_BEGIN", "RACE_EVENT_DRIVER_FINISHED",
    "RACE_EVENT_LAP_COUNT_CHANGED", "KARTSWITCHEDROUTE", "DISTRIBUTEDAIRESTARTED", "KARTENTERTIMEDSECTION",
    "KARTEXITTIMEDSECTION", "AISHORTCUTACTIVATENODEEVENT", "AISHORTCUTDEACTIVATENODEEVENT", "HATSHORTCUT"};
constexpr uint16_t kEarly = 1;  // before the default-priority subscribers
constexpr float kDistributedRestartLevel = 50.0f;
constexpr float kLevelUntilAllocation = 100.0f;  // every driver's level until levels are allocated

// The payloads as the karts and the race flow post them (a kart or entrant pointer after the header).
struct KartPayload {
  MessageRecord header;
  // LapPayload and RoutePayload begin with the same header and kart, so kartIndexOf can read the
  // kart of any of them through this type.
  const void* kart;
};
struct LapPayload {
  MessageRecord header;
  const void* kart;
  int32_t lap;
};
struct RoutePayload {
  MessageRecord header;
  const void* kart;
  int32_t fromType;
  uint32_t fromIndex;
  uint8_t fromFlags[3];
  int32_t toType;
  uint32_t toIndex;
};
// Carries an entrant rather than a kart, which is why kartIndexOf treats kDriverFinished apart.
struct FinishedPayload {
  MessageRecord header;
  const void* result;
  const void* entrant;
};

// The class metatable, then a userdata holding the system, as "__AI"; raises inside the protected call.
int publishHandle(lua_State* state) {
  // The system arrives as the call's only argument, in stack slot 1.
  void* self = lua_touserdata(state, 1);
  const char* name = AIManagerSystem::kTypeName;
  KtScriptBinding::open(state, name);
  // open leaves one value on the stack that is not needed here; setglobal below then takes the
  // userdata off, so the function ends with nothing of its own to return.
  lua_pop(state, 1);
  KtScriptBinding::pushObject(state, name, self);
  lua_setglobal(state, AIManagerSystem::kScriptGlobal);
  return 0;
}
} // namespace

GameSubsystem* AIManagerSystem::make(KtIAllocPool* heap) { return ktPoolNew<AIManagerSystem>(heap, heap); }

AIManagerSystem::AIManagerSystem(KtIAllocPool* heap) : m_heap(heap) {
  // Each delegate is bound to this object's address, so the system must stay where it was built
  // while it is subscribed. All 18 share onEvent, which tells them apart by hash.
  for (MessageDelegate& d : m_subscriptions) d.callback = MessageDelegate::Callback::fromMember(this, &AIManagerSystem::onEvent);
  m_subscriptions[kUninitialise].priority = kEarly;
  m_subscriptions[kFinished].priority = kEarly;
}

AIManagerSystem::~AIManagerSystem() {
  // Unsubscribing comes first so that no event can reach a driver that is already deleted. After
  // shutdown both calls find nothing left to do.
  unsubscribe();
  destroyDrivers();
}

const char* AIManagerSystem::getEventName(uint32_t index) { return index < kEvents ? kEventNames[index] : nullptr; }

KtErrorCode AIManagerSystem::initialise() {
  if (KtErrorCode code = GameSubsystem::initialise()) return code;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // A missing owner, application or memory map manager shows up as null pools, so the single check
  // below covers the whole chain.
  KtIAllocPool* systemPool = maps != nullptr ? maps->findPool("UPDATE", "AI_SYSTEM") : nullptr;
  KtIAllocPool* aiPool = maps != nullptr ? maps->findPool("UPDATE", "AI") : nullptr;
  KT_FAIL_IF(systemPool == nullptr || aiPool == nullptr, KtErr::kMissingObject, "AIManagerSystem: no heap %s in UPDATE",
             systemPool == nullptr ? "AI_SYSTEM" : "AI");
  // The cast gives null when the owner's world system is of another type. The manager still runs
  // then: each use of m_world checks for null first.
  auto* world = dynamic_cast<AIWorldSystem*>(owner->getAIWorldSystem());  // the pools came through the owner
  if (KtErrorCode code = create(systemPool, aiPool, world)) return code;
  KtScriptSystemModule* scripts = owner->getKtScriptSystemModule();
  // A game without a script context goes on without the "__AI" global; only a failed publication
  // is an error.
  if (KtScriptContext* context = scripts != nullptr ? scripts->getScriptContext() : nullptr) {
    if (KtErrorCode code = publishScriptHandle(*context)) return code;
  }
  bool disable = false;
  KtConfigStore* config = application != nullptr ? application->getConfigStore() : nullptr;
  // A read that fails may not decide the setting, so any error code puts it back to false.
  if (config != nullptr && config->getBool("Game.DisableAIOnRaceStart", disable, false) != 0) disable = false;
  disableAIOnRaceStart = disable ? 1 : 0;
  enabled = 1;
  return 0;
}

KtErrorCode AIManagerSystem::create(KtIAllocPool* systemPool, KtIAllocPool* aiPool, AIWorldSystem* world) {
  // Must run before m_systemPool is replaced: the old drivers and race context have to go back to
  // the pool they came from.
  destroyDrivers();
  m_systemPool = systemPool;
  m_aiPool = aiPool;
  m_world = world;
  // Made before the drivers because each of them is given its pointer.
  m_raceContext = ktPoolNew<AIRaceContext>(systemPool, this, systemPool);
  KT_FAIL_IF(m_raceContext == nullptr, KtErr::kNoMemory, "AIManagerSystem: no room for the race context");
  for (int32_t i = 0; i < kMaxDrivers; ++i) {
    m_drivers[i] = ktPoolNew<AIDriver>(systemPool, i, this, m_raceContext, world);
    if (m_drivers[i] != nullptr) continue;
    // Gives back what was already made. If driver 5 fails, drivers 0 to 4 and the race context are
    // deleted and their pointers are null again.
    destroyDrivers();
    return KT_FAIL(KtErr::kNoMemory, "AIManagerSystem: no room for driver %d", i);
  }
  // Comes last so that handlers find the full set of drivers. A repeated create keeps its existing
  // subscriptions, since subscribe returns at once when slot 0 has a hash.
  subscribe();
  return 0;
}

KtErrorCode AIManagerSystem::publishScriptHandle(KtScriptContext& context) {
  // Held for the whole protected call, so other users of the context's lock cannot touch the Lua
  // stack meanwhile.
  KtMutexLock lock(context.getLock());
  const KtErrorCode code = context.runProtected(&publishHandle, this, "AIManagerSystem: __AI");
  KT_FAIL_IF(code != 0, code, "AIManagerSystem: Failed to create (ptr) %s", kTypeName);
  return 0;
}

void AIManagerSystem::activate() {
  if (m_raceContext != nullptr) m_raceContext->activate(GameValueDatabase::instance());
  enabled = 1;
}

KtErrorCode AIManagerSystem::update(float dt) {
  if (KtErrorCode code = GameSubsystem::update(dt)) return code;
  // The gate is raised by the race's initialisation and by startDrivers, and lowered by
  // uninitialise, restart, podium and shutdown. The base update above runs either way.
  if (updating == 0) return 0;
  if (m_raceContext != nullptr) m_raceContext->update(dt);
  for (AIDriver* driver : m_drivers)
    if (driver != nullptr) driver->update(dt);
  return 0;
}

KtErrorCode AIManagerSystem::shutdown() {
  // Order matters: updates stop, then events, and only then are the drivers deleted, so neither
  // path can reach a freed driver.
  updating = 0;
  unsubscribe();
  destroyDrivers();
  return GameSubsystem::shutdown();
}

// Safe to repeat, because every pointer is null afterwards. The drivers go before the race context
// they hold a pointer to.
void AIManagerSystem::destroyDrivers() {
  for (AIDriver*& driver : m_drivers) {
    if (driver != nullptr) ktPoolDelete(m_systemPool, driver);
    driver = nullptr;
  }
  if (m_raceContext != nullptr) ktPoolDelete(m_systemPool, m_raceContext);
  m_raceContext = nullptr;
}

void AIManagerSystem::subscribe() {
  MessageSystem* bus = MessageSystem::get();
  // A hash of 0 means not subscribed. Slot 0 stands for the whole table here, which keeps a second
  // call from adding each delegate twice.
  if (bus == nullptr || m_subscriptions[0].hash != 0) return;
  for (uint32_t i = 0; i < kEvents; ++i)
    if (bus->subscribe(kEventNames[i], &m_subscriptions[i]) != 0)
      KtLog::warning("GAME", "AIManagerSystem: not told of %s\n", kEventNames[i]);
}

void AIManagerSystem::unsubscribe() {
  MessageSystem* bus = MessageSystem::get();
  for (MessageDelegate& d : m_subscriptions) {
    if (bus != nullptr && d.hash != 0) bus->unsubscribe(d.hash, &d);
    // Cleared even when there is no bus, so a later subscribe starts afresh.
    d.hash = 0;
  }
}

AIDriver* AIManagerSystem::getDriver(int32_t index) const {
  return index >= 0 && index < kMaxDrivers ? m_drivers[index] : nullptr;
}

void AIManagerSystem::prepareKartSlots() {
  if (m_world == nullptr) return;
  // Resetting first means a kart index the view cannot fill keeps an empty slot instead of the
  // last race's data.
  m_world->resetKartSlots();
  for (int32_t i = 0; i < kMaxDrivers; ++i) {
    AIWorldKartSlot slot;
    if (m_view != nullptr && m_view->fillKartSlot(i, slot)) m_world->setKartSlot(static_cast<uint32_t>(i), slot);
  }
}

void AIManagerSystem::prepareDrivers() {
  for (int32_t i = 0; i < kMaxDrivers; ++i) {
    AIDriver* driver = m_drivers[i];
    if (driver == nullptr) continue;
    AIKartState kart;
    // The kart state is used only when the view filled it; without a view or a kart the driver is
    // linked as having no progress.
    const bool hasKart = m_view != nullptr && m_view->getKartState(i, kart);
    driver->setRaceLinks(m_world != nullptr ? m_world->getKartSlot(static_cast<uint32_t>(i)) : nullptr,
                         m_world != nullptr ? m_world->getSplineSet() : nullptr, hasKart && kart.hasProgress);
    // The links must be set before this call, and the level after it, so that preparation cannot
    // overwrite the level. allocateLevels runs next in the race's initialisation.
    driver->prepareForRace();
    driver->assignedLevel = kLevelUntilAllocation;
  }
}

void AIManagerSystem::startDrivers(bool missingOnly) {
  // The race context starts once per full start; late drivers join the one already running.
  if (!missingOnly && m_raceContext != nullptr) m_raceContext->start();
  updating = started = 1;
  const bool automation = m_view != nullptr && m_view->getRaceSettings().uiAutomation;
  // Marks the drivers switched on by this call, so that a missingOnly pass leaves those already
  // driving alone.
  bool fresh[kMaxDrivers] = {};
  for (int32_t i = 0; i < kMaxDrivers; ++i) {
    AIKartState kart;
    // An index with no driver, no kart or no entrant is passed over, and without a view no driver
    // is switched on.
    if (m_drivers[i] == nullptr || m_view == nullptr || !m_view->getKartState(i, kart) || !kart.hasEntrant) continue;
    if (missingOnly && m_drivers[i]->isActive()) continue;
    // a player's kart only while the UI automation drives every kart
    if (kart.aiFlag && (automation || !kart.controlledByPlayer)) m_drivers[i]->active = 1, fresh[i] = true;
  }
  // With no late driver there is nothing to activate, and the log is spared a "none" line at each
  // green light.
  if (missingOnly && std::find(std::begin(fresh), std::end(fresh), true) == std::end(fresh)) return;
  char started[64] = {};
  // A second pass, so every active flag is set before the first activate() runs. On a full start
  // it also activates drivers that were active already, not just the fresh ones.
  for (int32_t i = 0; i < kMaxDrivers; ++i) {
    AIDriver* driver = m_drivers[i];
    if (driver == nullptr || !driver->isActive() || (missingOnly && !fresh[i])) continue;
    driver->activate();
    const size_t at = std::strlen(started);
    std::snprintf(started + at, sizeof(started) - at, " %d", driver->getKartIndex());
  }
  KtLog::outputArgs("GAME", "AIManagerSystem: drivers start:%s\n", started[0] != 0 ? started : " none");
}

void AIManagerSystem::setDriverActive(int32_t kartIndex, bool active) {
  AIDriver* driver = getDriver(kartIndex);
  if (driver == nullptr) return;
  // The flag is set before the call, as in startDrivers and deactivateAll, so the driver sees its
  // new state during activate() or deactivate().
  driver->active = active ? 1 : 0;
  if (active)
    driver->activate();
  else
    driver->deactivate();
}

bool AIManagerSystem::isDriverActive(int32_t kartIndex) const {
  // The range is checked here because m_scripts is indexed directly; getDriver would guard only
  // the driver.
  if (kartIndex < 0 || kartIndex >= kMaxDrivers) return false;
  return m_scripts[kartIndex] != nullptr || (m_drivers[kartIndex] != nullptr && m_drivers[kartIndex]->isActive());
}

void AIManagerSystem::resetDriverForKart(int32_t kartIndex) {
  if (AIDriver* driver = getDriver(kartIndex)) driver->resetForKartMove();
}

void AIManagerSystem::setScriptedDriver(int32_t kartIndex, Script script, void* context) {
  if (kartIndex < 0 || kartIndex >= kMaxDrivers) return;
  m_scripts[kartIndex] = script;
  // The context is dropped with its script, so no pointer to a removed test driver's data is kept.
  m_contexts[kartIndex] = script != nullptr ? context : nullptr;
}

void AIManagerSystem::getDriverInputs(const Kart* kart, int32_t kartIndex, Outputs& out) const {
  // Every path starts from neutral controls: a bad index or a missing driver gives zero steering
  // and no buttons, and a script need only write what it wants to change.
  out = Outputs{};
  if (kartIndex < 0 || kartIndex >= kMaxDrivers) return;
  // A script needs a kart to look at, so a null kart falls through to the driver's own inputs even
  // when a script is set.
  if (m_scripts[kartIndex] != nullptr && kart != nullptr) {
    m_scripts[kartIndex](m_contexts[kartIndex], *kart, out);
    return;
  }
  if (m_drivers[kartIndex] == nullptr) return;
  const AIDriverInputs& in = m_drivers[kartIndex]->getInputs();
  out.steer = in.steer, out.throttle = in.accelerate, out.brake = in.brake;
  out.forwardFire = in.aimForward != 0, out.backwardFire = in.aimBackward != 0;
  out.use = in.use != 0, out.drop = in.drop != 0;
}

void AIManagerSystem::onPowerupCollected(int32_t kartIndex) {
  if (m_raceContext != nullptr) m_raceContext->onPowerupCollected(kartIndex);
}

void AIManagerSystem::onPowerupCleared(int32_t kartIndex) {
  if (m_raceContext != nullptr) m_raceContext->onPowerupCleared(kartIndex);
}

void AIManagerSystem::onKartHit(int32_t kartIndex, int32_t kind) {
  if (m_raceContext != nullptr) m_raceContext->onKartHit(kartIndex);
  // The kind of hit goes to the driver only; the race context learns just which kart it was.
  if (AIDriver* driver = getDriver(kartIndex)) driver->onHit(kind);
}

void AIManagerSystem::deactivateAll(const char* why) {
  // Indices 0 to 11 take 26 characters with their spaces, so the list fits with room to spare.
  // Raising kMaxDrivers calls for another look at this size and the one in startDrivers.
  char stopped[64] = {};
  for (AIDriver* driver : m_drivers) {
    if (driver == nullptr || !driver->isActive()) continue;
    driver->active = 0;
    driver->deactivate();
    const size_t at = std::strlen(stopped);
    std::snprintf(stopped + at, sizeof(stopped) - at, " %d", driver->getKartIndex());
  }
  if (stopped[0] != 0) KtLog::outputArgs("GAME", "AIManagerSystem: drivers stop on %s:%s\n", why, stopped);
}

void AIManagerSystem::onEvent(MessageRecord* record) {
  for (uint32_t i = 0; i < kEvents; ++i) {
    // The hash is the only link from a record to its event; the first match handles the record and
    // ends the search.
    if (m_subscriptions[i].hash != record->hash) continue;
    if (i < kDriverFinished || i == kDistributedRestarted || i == kShortcutOpen || i == kShortcutClose)
      onFlowEvent(i, record);
    else
      onKartEvent(i, record);
    return;
  }
}

void AIManagerSystem::onFlowEvent(uint32_t event, MessageRecord* record) {
  switch (event) {
  case kInitialise:
    // The constants are loaded before anything is prepared. Slots then come before drivers, which
    // are linked to them, and levels come last because prepareDrivers resets them to 100.
    AiConstantsSet::load();
    updating = 1;
    prepareKartSlots();
    prepareDrivers();
    allocateLevels();
    break;
  case kUninitialise:
    updating = 0;
    if (m_world == nullptr) break;
    // Drivers are stopped before the full reset, so deactivate() still works on the race's state.
    deactivateAll(kEventNames[event]);
    for (AIDriver* driver : m_drivers)
      if (driver != nullptr) driver->fullReset();
    break;
  case kEnter:
    // The size is checked before the cast; a short message leaves the previous start mode in
    // place.
    if (record->size >= sizeof(RaceFlowEnterMessage))
      startMode = reinterpret_cast<const RaceFlowEnterMessage*>(record)->startMode;
    else
      KtLog::warning("GAME", "AIManagerSystem: RACE_FLOW_ENTER carries no start mode (%u bytes)\n", record->size);
    break;
  case kBegin:
  case kStart:
    // Mode 1 starts on kBegin and mode 0 on kStart. The initial value 2 matches neither, so no
    // driver starts before an enter message gives a mode. In mode 1, kBegin starts the drivers and
    // the later kStart lands here, picking up those still missing.
    if (startMode != (event == kBegin ? 1 : 0)) {
      // A rolling start may begin before its karts are on the grid: those drivers start at the
      // green light instead of never.
      if (event == kStart && started != 0) startDrivers(true);
      break;
    }
    KtLog::outputArgs("GAME", "AIManagerSystem: %s starts the drivers\n", kEventNames[event]);
    startDrivers(false);
    break;
  case kRestart: {
    updating = 0;
    deactivateAll(kEventNames[event]);
    MessageRecord restarted;
    // Posted after the drivers have stopped, so listeners find none of them active. Updates resume
    // with the next initialisation or start.
    if (MessageSystem* bus = MessageSystem::get()) bus->post(&restarted, "AIRESTARTED", sizeof(restarted));
    break;
  }
  case kPodiumBegin:
    updating = 0;
    deactivateAll(kEventNames[event]);
    break;
  case kDistributedRestarted: restartDistributed(); break;
  case kShortcutOpen:
    if (m_world != nullptr && record->size >= sizeof(AIShortcutActivateEvent))
      m_world->openShortcut(reinterpret_cast<AIShortcutActivateEvent*>(record)->shortcutIndex);
    break;
  case kShortcutClose:
    if (m_world != nullptr && record->size >= sizeof(AIShortcutDeactivateEvent)) {
      const auto* close = reinterpret_cast<AIShortcutDeactivateEvent*>(record);
      m_world->closeShortcut(close->shortcutIndex, close->duration);
    }
    break;
  default: break;  // finished and quit: nothing
  }
}

void AIManagerSystem::restartDistributed() {
  for (int32_t i = 0; i < kMaxDrivers; ++i) {
    AIKartState kart;
    AIDriver* driver = m_drivers[i];
    // Only idle drivers whose kart has an entrant and no player are taken; the rest keep their
    // state and level.
    if (driver == nullptr || driver->isActive() || m_view == nullptr || !m_view->getKartState(i, kart) || !kart.hasEntrant ||
        kart.controlledByPlayer)
      continue;
    // Set before activation, so activate() already finds level 50 rather than the one from the
    // race's start.
    driver->assignedLevel = kDistributedRestartLevel;
    setDriverActive(i, true);
  }
}

int32_t AIManagerSystem::kartIndexOf(uint32_t event, MessageRecord* record) const {
  // The record must be large enough for the type it is about to be cast to; a shorter one leaves
  // index at -1 and ends in the warning.
  const size_t need = event == kDriverFinished ? sizeof(FinishedPayload) : sizeof(KartPayload);
  int32_t index = -1;
  if (record->size >= need && m_view != nullptr) {
    index = event == kDriverFinished ? m_view->findEntrantKartIndex(reinterpret_cast<FinishedPayload*>(record)->entrant)
                                     : m_view->findKartIndex(reinterpret_cast<KartPayload*>(record)->kart);
  }
  if (index < 0 || index >= kMaxDrivers || m_drivers[index] == nullptr) {
    KtLog::warning("GAME", "AIManagerSystem: %s names no kart of the race; ignored\n", kEventNames[event]);
    return -1;
  }
  // A result of 0 or more promises that m_view is set and m_drivers[index] exists, and onKartEvent
  // uses both without checking again.
  return index;
}

void AIManagerSystem::onKartEvent(uint32_t event, MessageRecord* record) {
  const int32_t i = kartIndexOf(event, record);
  if (i < 0) return;
  AIDriver& driver = *m_drivers[i];
  switch (event) {
  case kDriverFinished: {
    AIKartState kart;
    // controlledByPlayer is not asked here, unlike in startDrivers: a player's kart with aiFlag
    // set is handed to its driver once it has finished.
    if (m_view->getKartState(i, kart) && kart.aiFlag) setDriverActive(i, true);  // drives on after the line
    break;
  }
  case kLapCountChanged:
    // A record too short to carry a lap counts as one more: a driver on lap 2 is told 3.
    driver.lapCountChanged(record->size >= sizeof(LapPayload) ? reinterpret_cast<LapPayload*>(record)->lap : driver.lap + 1);
    break;
  case kSwitchedRoute:
    // kartIndexOf has only vouched for the header and the kart, so the longer route payload needs
    // its own size check.
    if (record->size >= sizeof(RoutePayload)) {
      const auto* route = reinterpret_cast<RoutePayload*>(record);
      driver.routeSwitched(route->toType, route->toIndex);
    }
    break;
  case kEnterTimedSection: driver.inTimedSection = 1; break;
  case kExitTimedSection: driver.inTimedSection = 0; break;
  case kHatShortcut: driver.takeHatShortcut(); break;
  default: break;
  }
}
