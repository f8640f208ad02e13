// The gameplay object system: the managers' heaps, factories, frame and reset.
#include "race/objects/gameplay_object_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "camera_audio/audio/audio_object_manager.h"
#include "framework/game_module.h"
#include "framework/game_stand_in_systems.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_flow_messages.h"
#include "race/objects/gate_messages.h"
#include "race/objects/star_pickup_messages.h"
#include "world/kt_game_object_builder_module.h"

// Owns the managers of the track's gameplay objects and ties them to the rest of the game.
// Initialise finds their heaps, subscribes to the race's initialise and restart messages and
// registers the network handlers; postInitialise then registers the component factories, which
// need those heaps. Update drives the managers while a race is running, and both race messages
// lead to the same reset. Shutdown undoes the registrations, using the stored router and
// definitions pointers as the record of what was done.
KT_DEFINE_TYPE(GameplayObjectSystem, "GameplayObjectSystem", &GameSubsystem::s_typeInfo);

namespace {
GameplayObjectSystem* g_system = nullptr;

KtIAllocPool* findHeap(KtMemoryMapManager& maps, const char* name) {
  KtIAllocPool* pool = maps.findPool("UPDATE", name);
  // A missing heap is only logged: its factory then returns null for each component, while the
  // other kinds still work.
  if (pool == nullptr) KtLog::warning("GAME", "GameplayObjectSystem: no heap %s in UPDATE; its objects are not made\n", name);
  return pool;
}
} // namespace

GameSubsystem* GameplayObjectSystem::make(KtIAllocPool* heap) { return ktPoolNew<GameplayObjectSystem>(heap); }

GameplayObjectSystem::GameplayObjectSystem() {
  enabled = 1;
  // Both messages share one handler, so a restarted race goes through the same reset as a new one.
  initialiseDelegate.callback = MessageDelegate::Callback::fromMember(this, &GameplayObjectSystem::onRaceReset);
  restartDelegate.callback = MessageDelegate::Callback::fromMember(this, &GameplayObjectSystem::onRaceReset);
  g_system = this;
}

GameplayObjectSystem::~GameplayObjectSystem() {
  (void)shutdown();
  // Clears the global pointer only if it still names this object, since a later constructed system
  // would have replaced it.
  if (g_system == this) g_system = nullptr;
}

GameplayObjectSystem* GameplayObjectSystem::get() { return g_system; }

void GameplayObjectSystem::findHeaps(KtMemoryMapManager& maps) {
  staticVsKart.heap = findHeap(maps, "STATIC_VS_KART");
  sphereVsKart.heap = findHeap(maps, "SPHERE_VS_KART");
  const char* const starHeaps[4] = {"STAR_CONTROL", "STAR_NETWORK", "STAR_VISUAL", "STAR_AUDIBLE"};
  // The order of these names fixes what each index means: factoryEntries pairs heaps[0] with the
  // control factory, 1 with network, 2 with visual and 3 with audible. The purchase and shortcut
  // heaps follow the same order, with the reset location as the shortcuts' fifth.
  for (uint32_t i = 0; i < 4; ++i) starPickups.heaps[i] = findHeap(maps, starHeaps[i]);
  teleports.linkHeap = findHeap(maps, "TELEPORT_LINK");
  teleports.exitHeap = findHeap(maps, "TELEPORT_EXIT");
  gravityBoxes.heap = findHeap(maps, "GRAVITY_TRIGGER_BOX");
  const char* const purchaseHeaps[4] = {"PURCHASE_CONTROL", "PURCHASE_NETWORK", "PURCHASE_VISUAL", "PURCHASE_AUDIBLE"};
  for (uint32_t i = 0; i < 4; ++i) purchaseGates.heaps[i] = findHeap(maps, purchaseHeaps[i]);
  const char* const shortcutHeaps[5] = {"SHORTCUT_CONTROL", "SHORTCUT_NETWORK", "SHORTCUT_VISUAL", "SHORTCUT_AUDIBLE", "SHORTCUT_RESET"};
  for (uint32_t i = 0; i < 5; ++i) shortcutGates.heaps[i] = findHeap(maps, shortcutHeaps[i]);
}

KtErrorCode GameplayObjectSystem::registerMessages(NetworkMessageRouter& router) {
  // A stored router means the handlers are in place, so a repeated call changes nothing.
  if (m_router != nullptr) return 0;
  if (KtErrorCode code = StarPickupMessages::registerHandlers(router)) {
    KtLog::warning("GAME", "GameplayObjectSystem: message ids 35-41 are taken (%d)\n", code);
    return code;
  }
  if (KtErrorCode code = GateMessages::registerHandlers(router)) {
    KtLog::warning("GAME", "GameplayObjectSystem: message ids 42-49 are taken (%d)\n", code);
    // Takes the star handlers back out, so a failure leaves neither group registered and m_router
    // null, and shutdown has nothing to remove.
    StarPickupMessages::unregisterHandlers(router);
    return code;
  }
  m_router = &router;
  return 0;
}

KtErrorCode GameplayObjectSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  if (KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr) findHeaps(*maps);
  if (owner != nullptr) {
    // A race manager set beforehand is kept; the owner's is just the default.
    if (raceManager == nullptr) raceManager = owner->getRaceManagerSystem();
    starPickups.audioObjects = dynamic_cast<AudioObjectManager*>(owner->getAudioObjectManager());
    purchaseGates.audioObjects = shortcutGates.audioObjects = starPickups.audioObjects;
  }
  if (MessageSystem* bus = MessageSystem::get()) {
    // An error ends initialise at once, leaving the steps before it in place; shutdown is what
    // takes them back.
    if (KtErrorCode code = bus->subscribe("RACE_FLOW_INITIALISE", &initialiseDelegate)) return code;
    if (KtErrorCode code = bus->subscribe("RACE_FLOW_RESTART", &restartDelegate)) return code;
  }
  return registerMessages(NetworkMessaging::get().router());
}

// Fills out with 18 entries and returns that number. Both callers pass an array of 24, which must
// grow if the list ever exceeds it. Registration and removal share this one list, so a factory
// added here is covered by both.
uint32_t GameplayObjectSystem::factoryEntries(GameplayFactoryEntry* out) {
  const GameplayFactoryEntry entries[] = {{&staticVsKart.factory, staticVsKart.heap},
                                          {&sphereVsKart.factory, sphereVsKart.heap},
                                          {&starPickups.controlFactory, starPickups.heaps[0]},
                                          {&starPickups.networkFactory, starPickups.heaps[1]},
                                          {&starPickups.visualFactory, starPickups.heaps[2]},
                                          {&starPickups.audibleFactory, starPickups.heaps[3]},
                                          {&teleports.linkFactory, teleports.linkHeap},
                                          {&teleports.exitFactory, teleports.exitHeap},
                                          {&gravityBoxes.factory, gravityBoxes.heap},
                                          {&purchaseGates.controlFactory, purchaseGates.heaps[0]},
                                          {&purchaseGates.networkFactory, purchaseGates.heaps[1]},
                                          {&purchaseGates.visualFactory, purchaseGates.heaps[2]},
                                          {&purchaseGates.audibleFactory, purchaseGates.heaps[3]},
                                          {&shortcutGates.controlFactory, shortcutGates.heaps[0]},
                                          {&shortcutGates.networkFactory, shortcutGates.heaps[1]},
                                          {&shortcutGates.visualFactory, shortcutGates.heaps[2]},
                                          {&shortcutGates.audibleFactory, shortcutGates.heaps[3]},
                                          {&shortcutGates.resetLocationFactory, shortcutGates.heaps[4]}};
  const uint32_t count = sizeof(entries) / sizeof(entries[0]);
  for (uint32_t i = 0; i < count; ++i) out[i] = entries[i];
  return count;
}

KtErrorCode GameplayObjectSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  // Without definitions there is nothing to register and that counts as success; definitions
  // already stored mean the factories were registered before.
  if (definitions == nullptr || m_definitions != nullptr) return 0;
  GameplayFactoryEntry entries[24];
  const uint32_t count = factoryEntries(entries);
  // Stored before registering: if an entry fails, those ahead of it stay registered, and shutdown
  // needs this pointer to remove them.
  m_definitions = definitions;
  return GameplayFactories::registerAll(*definitions, entries, count);
}

void GameplayObjectSystem::activate() {
  starPickups.activate();
  purchaseGates.activate();
  shortcutGates.activate();
}

KtErrorCode GameplayObjectSystem::update(float dt) {
  // Nothing advances without a race manager or while the race flow is idle, pending currencies
  // included.
  if (raceManager == nullptr || raceManager->getRaceFlowState() == eRaceIdle) return 0;
  // Entrants' currencies advance before the managers run, so whatever the managers do this frame
  // comes after that step.
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) entrant->currencies.update(dt);
  staticVsKart.update();
  sphereVsKart.update();
  starPickups.update(dt);
  purchaseGates.update(dt);
  shortcutGates.update(dt);
  gravityBoxes.update();
  return 0;
}

KtErrorCode GameplayObjectSystem::shutdown() {
  // The drivers' view refers to m_gateObjects, a member of this system, so it must let go before
  // the object is destroyed.
  showToDrivers(false);
  if (MessageSystem* bus = MessageSystem::get()) {
    // A hash of 0 is taken to mean the delegate was never subscribed, as when initialise stopped
    // early.
    if (initialiseDelegate.hash != 0) bus->unsubscribe(initialiseDelegate.hash, &initialiseDelegate);
    if (restartDelegate.hash != 0) bus->unsubscribe(restartDelegate.hash, &restartDelegate);
  }
  if (m_router != nullptr) {
    StarPickupMessages::unregisterHandlers(*m_router);
    GateMessages::unregisterHandlers(*m_router);
  }
  m_router = nullptr;
  if (m_definitions != nullptr) {
    GameplayFactoryEntry entries[24];
    // The list is rebuilt rather than stored; the call that fills entries also supplies the count,
    // and it finishes before unregisterAll starts.
    GameplayFactories::unregisterAll(*m_definitions, entries, factoryEntries(entries));
    m_definitions = nullptr;
  }
  return 0;
}

void GameplayObjectSystem::showToDrivers(bool on) {
  KartSystem* karts = KartSystem::get();
  if (karts == nullptr) return;
  if (!on) return karts->getAIView().removeObjectSource(&m_gateObjects);
  // A full view is only logged: the race goes on, but the computer drivers are not shown the
  // gates.
  if (!karts->getAIView().addObjectSource(&m_gateObjects))
    KtLog::outputArgs("GAME", "Gameplay objects: the drivers' view has no room for the gates\n");
}

// Shows the gates to the drivers, returns the managers to their starting state and drops currency
// still pending from the previous run, so that none of it is paid into the new one. Teleports take
// no part in this or in update.
void GameplayObjectSystem::reset() {
  showToDrivers(true);
  staticVsKart.reset();
  sphereVsKart.reset();
  starPickups.reset();
  purchaseGates.reset();
  shortcutGates.reset();
  gravityBoxes.reset();
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) entrant->currencies.clearPending();
}

void GameplayObjectSystem::onRaceReset(MessageRecord*) { reset(); }
