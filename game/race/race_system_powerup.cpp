// The power-up race system: the manager's life, the race hooks and the start-of-race gifts.
#include "race/race_system_powerup.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/message_subscriptions.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "track/environment/environment_system.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/powerups/powerup_message_handlers.h"

// Owns the power-up manager and ties its life and resets to the race flow. initialise makes the
// manager and the message handlers on one heap, activate loads the game values, update passes the
// frame time on, and shutdown releases both objects. A missing manager is a legal state in which
// races run without power-ups, so the methods that use it test for null first. The race start
// message hands out the gifts, while restart and deactivation reset the manager.
KT_DEFINE_TYPE(RaceSystemPowerup, "PowerupsSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemPowerup* g_powerupRace = nullptr;
// The play modifiers' start-of-race power-ups, in the order they are tried.
constexpr struct {
  // The flag index asked of the entrant's play modifier data; kind is what givePowerup then
  // receives. With flags 18 and 19 set, kWetWeather is tried before kBottleRocket.
  int32_t property;
  int32_t kind;
} kStartGifts[] = {{17, kTripleOverdrive}, {18, kWetWeather}, {19, kBottleRocket}};
} // namespace

RaceSystemPowerup::RaceSystemPowerup() { g_powerupRace = this; }

// An earlier shutdown does no harm here: it left m_moduleHeap null, so the second call
// unsubscribes and returns.
RaceSystemPowerup::~RaceSystemPowerup() {
  (void)shutdown();
  if (g_powerupRace == this) g_powerupRace = nullptr;
}

GameSubsystem* RaceSystemPowerup::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemPowerup>(heap); }

RaceSystemPowerup* RaceSystemPowerup::get() { return g_powerupRace; }

KtErrorCode RaceSystemPowerup::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* modules = maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr;
  // Kept for shutdown, which has to give both objects back to the heap they came from. It is
  // non-null from here on, even when the manager cannot be made.
  m_moduleHeap = modules != nullptr ? modules : &KtMemorySystem::getDefault();
  m_manager = ktPoolNew<PowerupManager>(m_moduleHeap, m_moduleHeap, nullptr);
  if (m_manager == nullptr) {
    KtLog::warning("GAME", "RaceSystemPowerup: no memory for the power-up manager; races run without power-ups\n");
    // Reported as success on purpose of the null checks elsewhere: lack of memory costs the
    // power-ups, not the start of the game.
    return 0;
  }
  // every race mode's manager switches the race's weather
  if (owner != nullptr) m_manager->wetWeather.environment = dynamic_cast<EnvironmentSystem*>(owner->getEnvironmentSystem());
  m_messages = ktPoolNew<PowerupMessageHandlers>(m_moduleHeap, NetworkMessaging::get());
  // On failure the handlers object is dropped at once, so that shutdown does not unregister
  // handlers this system never installed.
  if (m_messages != nullptr && m_messages->registerHandlers() != 0) {
    KtLog::warning("GAME", "RaceSystemPowerup: the power-up messages have handlers already; this system's are left out\n");
    ktPoolDelete(m_moduleHeap, m_messages);
    m_messages = nullptr;
  }
  return 0;
}

void RaceSystemPowerup::activate() {
  if (m_manager == nullptr) {
    KtLog::warning("GAME", "RaceSystemPowerup: activated without a power-up manager\n");
    return;
  }
  m_manager->loadTweakables();
}

KtErrorCode RaceSystemPowerup::update(float dt) {
  if (m_manager != nullptr) m_manager->update(dt);
  return 0;
}

KtErrorCode RaceSystemPowerup::shutdown() {
  subscribe(false);
  // A null heap means initialise has not run or shutdown already has, so there is nothing to
  // release.
  if (m_moduleHeap == nullptr) return 0;
  // Unregistering comes before the delete, or the messaging would be left with handlers of a
  // destroyed object.
  if (m_messages != nullptr) m_messages->unregisterHandlers();
  ktPoolDelete(m_moduleHeap, m_messages);
  ktPoolDelete(m_moduleHeap, m_manager);
  m_messages = nullptr;
  m_manager = nullptr;
  m_moduleHeap = nullptr;
  return 0;
}

void RaceSystemPowerup::subscribe(bool on) {
  const MessageSubscription kEvents[] = {
      {"RACE_FLOW_START", &m_start}, {"RACE_FLOW_RESTART", &m_restart}, {"RACE_FLOW_FINISHED", &m_finished}, {"RACE_FLOW_QUIT", &m_quit}};
  subscribeMessages(kEvents, 4, on, "RaceSystemPowerup");
}

void RaceSystemPowerup::onRaceActivate() {
  subscribe(true);
  if (m_manager != nullptr) m_manager->loadWeightingTable();
}

void RaceSystemPowerup::onRaceDeactivate() {
  resetPowerups();
  subscribe(false);
}

void RaceSystemPowerup::resetPowerups() {
  if (m_manager != nullptr) m_manager->reset();
}

void RaceSystemPowerup::onRaceStart(MessageRecord*) { giveStartPowerups(); }

// A restart only clears the effects; the gifts depend on "RACE_FLOW_START" alone.
void RaceSystemPowerup::onRaceRestart(MessageRecord*) { resetPowerups(); }

void RaceSystemPowerup::giveStartPowerups() {
  if (m_manager == nullptr) {
    KtLog::warning("GAME", "RaceSystemPowerup: the race starts without a power-up manager; no start power-ups\n");
    return;
  }
  const KartSystem* karts = KartSystem::get();
  // Without a kart system or a RaceManager the tutorial test is passed over and the gifts are
  // still given.
  const auto* race = karts != nullptr ? dynamic_cast<const RaceManager*>(karts->raceManager) : nullptr;
  if (race != nullptr && race->firstEventTutorial.isActive() != 0) return;  // the first-event tutorial gives its own
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    // Karts driven on another machine are left to that machine, and without an entrant there are
    // no modifier flags to read.
    if (!kart.isLocal() || kart.getEntrant() == nullptr) continue;
    // the first that is given makes the holder ready, so the later ones are refused
    for (const auto& gift : kStartGifts)
      if (kart.getEntrant()->playModifierData.getFlag(gift.property)) (void)m_manager->givePowerup(kart, gift.kind, 1, 0);
  }
}
