// The weapons race system: spawning, the lists, the clean-up and the console commands.
#include "weapons/weapons/race_system_weapons.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/cameras/debug_camera_system.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "physics/components/kt_physics_system_module.h"
#include "progression/entrants/entrant.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "weapons/projectiles/energy_projectile_powerup_component.h"
#include "track/effects/distance_effect_component.h"
#include "weapons/projectiles/shockwave_powerup_component.h"
#include "weapons/projectiles/weapon_component_factory.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"
#include "weapons/weapons/homing_projectile_powerup_component.h"
#include "weapons/weapons/oil_splat_powerup_component.h"
#include "weapons/weapons/rain_cloud_powerup_component.h"
#include "weapons/weapons/ricochet_projectile_powerup_component.h"
#include "weapons/weapons/safety_car_powerup_component.h"
#include "weapons/weapons/smoke_screen_powerup_component.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Spawns the race's weapons through the world object spawn system, keeps them listed by type and
// ends them when their lifetimes run out. initialise makes the lists and the console commands,
// postInitialise registers the component factories, activate reads the game values, and update
// counts the lifetimes down. The values have to be loaded before weapons enter the clean-up,
// because each record copies its lifetime when it is made. Records, lists and debug camera slots
// hold plain pointers indexed by weaponType, so forget has to run while the weapon and its type
// are still valid.
KT_DEFINE_TYPE(RaceSystemWeapons, "WeaponSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
// Set by the constructor and cleared by the destructor of the same system; with two systems alive,
// the one constructed last is the one get() and the console reach.
RaceSystemWeapons* g_weapons = nullptr;
// Belongs to the process, not to a system: the commands stay registered when a system goes, and a
// later system finds the flag set and reuses the same handlers.
bool g_commandsRegistered = false;

// The index is the weaponType, so the order is fixed. These names serve the logs and the console
// command; the value keys use the table below, which differs at index 3 (OilSlick, BubbleTrap) and
// index 6 (Shockwave, Bounce).
const char* const kTypeNames[RaceSystemWeapons::kTypes] = {"RicochetProjectile", "HomingProjectile", "EnergyProjectile",
                                                           "OilSlick",           "Balloon",          "SafetyCar",
                                                           "Shockwave",          "RainCloud",        "BottleRocket"};
// The names of the clean-up and limit values, in type order.
const char* const kValueNames[RaceSystemWeapons::kTypes] = {"RicochetProjectile", "HomingProjectile", "EnergyProjectile",
                                                            "BubbleTrap",         "Balloon",          "SafetyCar",
                                                            "Bounce",             "RainCloud",        "BottleRocket"};

// The console reaches the process's system: a destroyed one leaves no dangling handler.
int debugCameraCommand(const KtConsoleArgs& args, const char* line) {
  return g_weapons != nullptr ? g_weapons->onDebugCameraCommand(args, line) : KtErr::kNotSetUp;
}
int cleanCommand(const KtConsoleArgs& args, const char* line) {
  return g_weapons != nullptr ? g_weapons->onCleanCommand(args, line) : KtErr::kNotSetUp;
}

// Makes trap bubbles in the owner pool for the weapons system, probing the race's physics world.
class OilSplatFactory : public KtGameComponentFactory {
public:
  OilSplatFactory() : KtGameComponentFactory(OilSplatPowerupComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<OilSplatPowerupComponent>(owner, weapons, world); }
  // Both pointers are filled in by postInitialise before the factory is registered; a component
  // receives whatever they hold at the moment it is made.
  RaceSystemWeapons* weapons = nullptr;
  KtPhysicsWorld* world = nullptr;
};
// Made on first use: the factory copies its type's name, which another file's static initialiser registers.
OilSplatFactory& oilSplatFactory() {
  static OilSplatFactory factory;
  return factory;
}

// The bubble projectiles' factories: each made component gets the system and the world.
template <typename Bubble>
class BubbleFactory : public KtGameComponentFactory {
public:
  BubbleFactory() : KtGameComponentFactory(Bubble::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<Bubble>(owner, weapons, world); }
  static BubbleFactory& get() {
    // One object per bubble class that lives as long as the process, so its pointers have to be
    // renewed for each system that registers it.
    static BubbleFactory factory;
    return factory;
  }
  RaceSystemWeapons* weapons = nullptr;
  KtPhysicsWorld* world = nullptr;
};

KtGameComponentFactoryOf<DistanceEffectComponent>& distanceEffectFactory() {
  static KtGameComponentFactoryOf<DistanceEffectComponent> factory;
  return factory;
}

// The balloon's, the rocket's, the cork's, the safety car's and the rain cloud's factories (the smoke screen's is never registered).
template <class Weapon>
WeaponComponentFactory<Weapon>& classFactory() {
  // Each weapon class gets its own static object. postInitialise and shutdown therefore reach the
  // same address, which is what lets the unregister call find what was registered.
  static WeaponComponentFactory<Weapon> factory;
  return factory;
}

// Index 0 is the homing bubble, any other index the ricochet one. Every call also overwrites the
// factory's system and world, so shutdown's call with nulls clears the pointers in the same step
// that fetches the factory to unregister.
KtGameComponentFactory* bubbleFactory(uint32_t i, RaceSystemWeapons* weapons, KtPhysicsWorld* world) {
  if (i == 0) {
    auto& f = BubbleFactory<HomingProjectilePowerupComponent>::get();
    return f.weapons = weapons, f.world = world, &f;
  }
  auto& f = BubbleFactory<RicochetProjectilePowerupComponent>::get();
  return f.weapons = weapons, f.world = world, &f;
}
} // namespace

// Starts the lifetime of a weapon. A null weapon, a type out of range, a weapon already recorded
// or a full type adds nothing; a weapon turned away for lack of room has no record, so no lifetime
// ends it.
void WeaponCleanupRegistry::add(WeaponPowerupComponent* weapon) {
  const int32_t type = weapon != nullptr ? weapon->weaponType : -1;
  if (type < 0 || type >= static_cast<int32_t>(kTypes) || findRecord(weapon) != nullptr) return;
  if (m_counts[type] == kMaxRecords) {
    KtLog::warning("GAME", "Weapons: no clean-up record left for %s\n", RaceSystemWeapons::typeName(type));
    return;
  }
  WeaponCleanupRecord& record = m_records[type][m_counts[type]++];
  record.weapon = weapon;
  // Phase 0 is active and 1 is passive, the same order as the first index of lifetimes and
  // importances and the key names in loadValues.
  record.phase = weapon->isEffective() ? 0 : 1;
  record.timeLeft = lifetimes[record.phase][type];
  record.score = importances[record.phase][type];
}

// Searches only the list of the weapon's current type, so weaponType must not change while a
// record exists. The returned pointer is good only until a removal in that type, which may move
// another record into its slot.
WeaponCleanupRecord* WeaponCleanupRegistry::findRecord(const WeaponPowerupComponent* weapon) {
  const int32_t type = weapon != nullptr ? weapon->weaponType : -1;
  if (type < 0 || type >= static_cast<int32_t>(kTypes)) return nullptr;
  for (uint32_t i = 0; i < m_counts[type]; ++i)
    if (m_records[type][i].weapon == weapon) return &m_records[type][i];
  return nullptr;
}

const WeaponCleanupRecord* WeaponCleanupRegistry::find(const WeaponPowerupComponent* weapon) const {
  // The const_cast only shares the search with the non-const version; findRecord itself changes
  // nothing.
  return const_cast<WeaponCleanupRegistry*>(this)->findRecord(weapon);
}

// Fills the gap with the type's last record, so the cost beyond the search is constant. A caller
// walking the list must look at the same index again after a removal.
void WeaponCleanupRegistry::remove(const WeaponPowerupComponent* weapon) {
  WeaponCleanupRecord* record = findRecord(weapon);
  if (record == nullptr) return;
  const int32_t type = weapon->weaponType;
  *record = m_records[type][--m_counts[type]];  // order does not matter: one type is walked at a time
}

// Changes the time of the current phase only and leaves phase and score alone. Zero or less stops
// the countdown, because expire skips such records, and an active weapon then stays active as far
// as the clean-up goes.
void WeaponCleanupRegistry::setLifetime(const WeaponPowerupComponent* weapon, float seconds) {
  if (WeaponCleanupRecord* record = findRecord(weapon)) record->timeLeft = seconds;
}

// Starts the record over from the loaded values and asks isEffective again, so a weapon whose
// state has changed since add gets the phase that fits it now.
void WeaponCleanupRegistry::resetLifetime(const WeaponPowerupComponent* weapon) {
  WeaponCleanupRecord* record = findRecord(weapon);
  if (record == nullptr) return;
  const int32_t type = weapon->weaponType;
  record->phase = weapon->isEffective() ? 0 : 1;
  record->timeLeft = lifetimes[record->phase][type];
  record->score = importances[record->phase][type];
}

// Forces the passive phase whatever isEffective says. Zero seconds has to mean "end soon" here,
// while a stored 0 would mean "no limit" to expire, hence the tiny positive time.
void WeaponCleanupRegistry::setPassiveLifetime(const WeaponPowerupComponent* weapon, float seconds) {
  WeaponCleanupRecord* record = findRecord(weapon);
  if (record == nullptr) return;
  record->phase = 1;
  record->score = importances[1][weapon->weaponType];
  // the smallest lifetime still counts down: the next pass's time takes it below zero
  record->timeLeft = seconds > 0.0f ? seconds : 1e-30f;
}

// Walks one type's records and takes dt off each running lifetime. An active record that runs out
// turns passive, and a passive one ends the weapon. The index moves on only when the record stays,
// since a removal puts another record in the same slot.
void WeaponCleanupRegistry::expire(uint32_t type, float dt) {
  for (uint32_t i = 0; i < m_counts[type];) {
    WeaponCleanupRecord& record = m_records[type][i];
    // a lifetime of 0 or less is none: that phase lasts until something else ends the weapon
    if (record.timeLeft > 0.0f) {
      record.timeLeft -= dt;
      // The passive phase starts with its full lifetime; the overshoot is not carried over. With
      // an active lifetime of 5 s and a passive one of 3 s, a record at 0.1 that loses 0.15 goes
      // to -0.05, turns passive and restarts at 3.
      if (record.timeLeft <= 0.0f && record.phase == 0) {
        record.phase = 1;
        // A passive lifetime of 0 or less means different things by route: a weapon that gets here
        // from the active phase ends in this pass, while one that add recorded as passive from the
        // start has no limit.
        record.timeLeft = lifetimes[1][type] > 0.0f ? lifetimes[1][type] : 0.0f;
        record.score = importances[1][type];
        if (record.timeLeft > 0.0f) {
          ++i;
          continue;
        }
        record.timeLeft = -1.0f;  // a passive phase without a lifetime ends the weapon now
      }
      if (record.timeLeft <= 0.0f) {
        // Copied out of the record first, because despawning or removing may overwrite the slot
        // that record refers to.
        WeaponPowerupComponent* weapon = record.weapon;
        const uint32_t before = m_counts[type];
        if (debugTextOn) KtLog::outputArgs("GAME", "Weapons: clean-up ends a %s\n", RaceSystemWeapons::typeName(static_cast<int32_t>(type)));
        // only the device that simulates a weapon ends it; the peers learn it from the pool
        if (weapon->isOwnerLocal()) weapon->despawn();
        // despawn may already have taken the record out through forget. An unchanged count means
        // it did not, and without this removal the loop would meet the same expired record again
        // and not end.
        if (m_counts[type] == before) remove(weapon);
        continue;
      }
    }
    ++i;
  }
}

// Spreads the work by walking one type per update while every type keeps collecting time. With
// nine types at 60 updates a second, a type's turn comes every 9 updates and takes 0.15 s off its
// records, so lifetimes are only as exact as one round.
void WeaponCleanupRegistry::update(float dt) {
  for (float& e : elapsed) e += dt;
  expire(typeIndex, elapsed[typeIndex]);
  elapsed[typeIndex] = 0.0f;
  typeIndex = (typeIndex + 1) % kTypes;
}

// Ends recorded weapons whoever owns them, unlike expire, which despawns only locally owned ones.
// It takes the first record each time, and the count check makes sure that every pass shortens the
// list.
void WeaponCleanupRegistry::despawnAll() {
  for (uint32_t type = 0; type < kTypes; ++type) {
    while (m_counts[type] != 0) {
      WeaponPowerupComponent* weapon = m_records[type][0].weapon;
      const uint32_t before = m_counts[type];
      weapon->despawn();
      if (m_counts[type] == before) remove(weapon);
    }
  }
}

// Drops the records without despawning their weapons. The loaded lifetimes and importances stay,
// so later weapons can be added without loading again.
void WeaponCleanupRegistry::clear() {
  for (uint32_t& c : m_counts) c = 0;
  for (float& e : elapsed) e = 0.0f;
}

// A null heap means the default one. The choice is written out for both members, so balloonState
// does not depend on m_heap having been initialised before it.
RaceSystemWeapons::RaceSystemWeapons(KtIAllocPool* heap)
    : balloonState(heap != nullptr ? heap : &KtMemorySystem::getDefault()), m_heap(heap != nullptr ? heap : &KtMemorySystem::getDefault()) {
  g_weapons = this;
  WeaponSpawnerLauncher::install(&m_spawnerLauncher);
}

RaceSystemWeapons::~RaceSystemWeapons() {
  (void)shutdown();
  // The lists go back to m_heap, the pool initialise took them from, and only after shutdown has
  // cut the system off from messages and factories.
  for (WeaponList*& list : m_lists) {
    if (list != nullptr) ktPoolDelete(m_heap, list);
    list = nullptr;
  }
  // A newer system may have taken the pointer over; clearing it without the test would cut that
  // one off from get() and the console.
  if (g_weapons == this) g_weapons = nullptr;
  WeaponSpawnerLauncher::uninstall(&m_spawnerLauncher);
}

// The unsigned type needs no check here: a value such as 0xFFFFFFFF becomes -1 in the cast, and
// spawnWeapon turns it away.
void RaceSystemWeapons::SpawnerLauncher::launchDetached(uint32_t weaponType, int32_t kind, bool quiet) {
  WeaponLaunchRecord record;  // no owner kart, detached at the identity
  record.kind = kind;
  record.hasSpawnTransform = 1;
  record.quiet = quiet ? 1 : 0;
  (void)m_weapons.spawnWeapon(static_cast<int32_t>(weaponType), record);  // not kept
}

GameSubsystem* RaceSystemWeapons::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemWeapons>(heap, heap); }

RaceSystemWeapons* RaceSystemWeapons::get() { return g_weapons; }

// A missing entry and an entry without a value both read as 0, which as a lifetime means no limit.
// Integer entries are converted, so a value may be written as 5 or 5.0.
float RaceSystemWeapons::gameValue(const char* key) {
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  if (entry == nullptr || entry->value == nullptr) return 0.0f;
  return entry->value->getType() == GameValueType::kInt ? static_cast<float>(GameValueInt::read(entry->value)) : GameValueFloat::read(entry->value);
}

const char* RaceSystemWeapons::typeName(int32_t type) {
  return type >= 0 && type < static_cast<int32_t>(kTypes) ? kTypeNames[type] : "none";
}

const char* RaceSystemWeapons::valueName(int32_t type) {
  return type >= 0 && type < static_cast<int32_t>(kTypes) ? kValueNames[type] : "none";
}

// Can run again without harm to what exists: the lists, the camera slots, the commands and the
// subscription are each set up only if they are not there yet.
KtErrorCode RaceSystemWeapons::initialise() {
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "Weapons: no heap");
  for (WeaponList*& list : m_lists) {
    if (list == nullptr) list = ktPoolNew<WeaponList>(m_heap, m_heap);
    KT_FAIL_IF(list == nullptr, KtErr::kNoMemory, "Weapons: no room for the weapon lists");
  }
  // Without an owner or a debug camera system the slots stay null, and both spawnWeapon and
  // clearDebugCameraSlots then leave the camera alone.
  if (owner != nullptr && m_debugCamera == nullptr)
    if (auto* camera = dynamic_cast<DebugCameraSystem*>(owner->getDebugCameraSystem())) m_debugCamera = camera->tracked;
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!g_commandsRegistered && console.isInitialised()) {
    if (console.registerFunctionCommand("weapons_debug_camera", "Enable/disable tracking of weapons by debug camera",
                                        "%*s<Weapon Type> %s[0|1|enable|disable]<Enable>", &debugCameraCommand) != 0 ||
        console.registerFunctionCommand("wep_clean", "clean up currently active weapons.", "", &cleanCommand) != 0)
      KtLog::warning("GAME", "Weapons: the console commands are not registered\n");
    g_commandsRegistered = true;
  }
  // subscribe returns 0 on success, so the flag records a real subscription and shutdown takes
  // back only what was made.
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && !m_subscribed)
    m_subscribed = bus->subscribe("WORLD_LOAD_BEGIN", &m_loadBegin) == 0;
  return 0;
}

// Builds one key per phase and type: phase 0 and type 3 read
// "weapon_cleanup.Lifetimes.Active.BubbleTrap" into lifetimes[0][3]. The longest key has 53
// characters, so the buffer of 96 does not cut any short.
void RaceSystemWeapons::loadValues() {
  char key[96];
  for (uint32_t t = 0; t < kTypes; ++t) {
    for (uint32_t phase = 0; phase < 2; ++phase) {
      const char* phaseName = phase == 0 ? "Active" : "Passive";
      std::snprintf(key, sizeof(key), "weapon_cleanup.Lifetimes.%s.%s", phaseName, kValueNames[t]);
      cleanup.lifetimes[phase][t] = gameValue(key);
      std::snprintf(key, sizeof(key), "weapon_cleanup.Importances.%s.%s", phaseName, kValueNames[t]);
      cleanup.importances[phase][t] = gameValue(key);
    }
  }
  cleanup.debugTextOn = gameValue("weapon_cleanup.debugTextOn") != 0.0f;
}

// Loads the values of the weapon classes, then the clean-up's own. Records that already exist keep
// the time and score they copied; new values reach them only at a reset or a change of phase.
void RaceSystemWeapons::activate() {
  OilSplatTuning::load();
  EnergyProjectilePowerupComponent::loadGameValues();
  ShockwavePowerupComponent::loadGameValues();
  HomingProjectilePowerupComponent::loadGameValues();
  RicochetProjectilePowerupComponent::loadGameValues();
  BalloonTuning::load();
  BottleRocketTuning::load();
  SmokeScreenPowerupComponent::loadGameValues();
  SafetyCarPowerupComponent::loadGameValues();
  RainCloudTuning::load();
  loadValues();
}

// The clean-up goes first, so weapons whose time is up are ended before the balloon state and the
// base class update. Only the base class can return an error.
KtErrorCode RaceSystemWeapons::update(float dt) {
  cleanup.update(dt);
  balloonState.update(dt);
  return GameSubsystem::update(dt);
}

KtErrorCode RaceSystemWeapons::postInitialise() {
  if (m_definitions == nullptr && owner != nullptr && owner->getKtGameObjectBuilderModule() != nullptr)
    m_definitions = owner->getKtGameObjectBuilderModule()->getDefinitions();
  // The type must match exactly before the static_cast; a class derived from MoverManagerSystem
  // would not be accepted and m_movers would stay null.
  if (owner != nullptr && m_movers == nullptr)
    if (GameSubsystem* movers = owner->getMoverManagerSystem(); movers != nullptr && movers->getType() == &MoverManagerSystem::s_typeInfo)
      m_movers = static_cast<MoverManagerSystem*>(movers);
  if (m_definitions == nullptr) return 0;  // no world: the pools are filled by hand
  KtPhysicsSystemModule* physics = owner->getKtPhysicsSystemModule();
  OilSplatFactory& factory = oilSplatFactory();
  factory.weapons = this;
  // Without a physics module the world is null, and every factory below is registered with that
  // null world.
  factory.world = physics != nullptr ? physics->getWorld() : nullptr;
  (void)m_definitions->unregisterComponentFactory(&factory);  // absent is fine
  // An error here or further down returns at once and leaves the earlier factories registered.
  // m_definitions is already set by then, so shutdown still unregisters them.
  if (KtErrorCode code = m_definitions->registerComponentFactory(&factory, m_heap)) return code;
  if (KtErrorCode code = EnergyProjectilePowerupComponent::registerFactory(*m_definitions, this, factory.world, m_heap)) return code;
  if (KtErrorCode code = ShockwavePowerupComponent::registerFactory(*m_definitions, this, factory.world, m_heap)) return code;
  if (KtErrorCode code = classFactory<BalloonPowerupComponent>().registerWith(*m_definitions, this, factory.world, m_heap)) return code;
  if (KtErrorCode code = classFactory<BottleRocketPowerupComponent>().registerWith(*m_definitions, this, factory.world, m_heap)) return code;
  if (KtErrorCode code = classFactory<CorkPowerupComponent>().registerWith(*m_definitions, this, factory.world, m_heap)) return code;
  if (KtErrorCode code = classFactory<SafetyCarPowerupComponent>().registerWith(*m_definitions, this, factory.world, m_heap)) return code;
  if (KtErrorCode code = classFactory<RainCloudPowerupComponent>().registerWith(*m_definitions, this, factory.world, m_heap)) return code;
  // the weapon models' distance look, which each weapon refreshes in its update
  (void)m_definitions->unregisterComponentFactory(&distanceEffectFactory());
  if (KtErrorCode code = m_definitions->registerComponentFactory(&distanceEffectFactory(), m_heap)) return code;
  // The same two indices are used again in shutdown; a further bubble class needs its index in
  // bubbleFactory and both loops.
  for (uint32_t i = 0; i < 2; ++i) {
    KtGameComponentFactory* bubbles = bubbleFactory(i, this, factory.world);
    (void)m_definitions->unregisterComponentFactory(bubbles);
    if (KtErrorCode code = m_definitions->registerComponentFactory(bubbles, m_heap); code != 0) return code;
  }
  return 0;
}

// Runs both when called directly and from the destructor. The race state goes first, and the
// cleared m_definitions and m_subscribed make a second call skip the factories and the
// subscription.
KtErrorCode RaceSystemWeapons::shutdown() {
  onRaceDeactivate();
  showToDrivers(false);
  if (m_definitions != nullptr) {
    (void)m_definitions->unregisterComponentFactory(&oilSplatFactory());
    EnergyProjectilePowerupComponent::unregisterFactory(*m_definitions);
    ShockwavePowerupComponent::unregisterFactory(*m_definitions);
    (void)m_definitions->unregisterComponentFactory(&classFactory<BalloonPowerupComponent>());
    (void)m_definitions->unregisterComponentFactory(&classFactory<BottleRocketPowerupComponent>());
    (void)m_definitions->unregisterComponentFactory(&classFactory<CorkPowerupComponent>());
    (void)m_definitions->unregisterComponentFactory(&classFactory<SafetyCarPowerupComponent>());
    (void)m_definitions->unregisterComponentFactory(&classFactory<RainCloudPowerupComponent>());
    (void)m_definitions->unregisterComponentFactory(&distanceEffectFactory());
    for (uint32_t i = 0; i < 2; ++i) (void)m_definitions->unregisterComponentFactory(bubbleFactory(i, nullptr, nullptr));
  }
  m_definitions = nullptr;
  if (m_subscribed) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_loadBegin.hash, &m_loadBegin);
    m_subscribed = false;
  }
  return 0;
}

// Adds or removes the weapons as a source of objects in the AI drivers' view. Without a kart
// system it does nothing, and a full view is only logged, so the race goes on with drivers that do
// not get the weapons from it.
void RaceSystemWeapons::showToDrivers(bool on) {
  KartSystem* karts = KartSystem::get();
  if (karts == nullptr) return;
  if (!on) return karts->getAIView().removeObjectSource(&m_aiObjects);
  if (!karts->getAIView().addObjectSource(&m_aiObjects)) KtLog::outputArgs("GAME", "Weapons: the drivers' view has no room for the weapons\n");
}

void RaceSystemWeapons::onRaceActivate() {
  showToDrivers(true);
  bool disableConfetti = false;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  if (application != nullptr && application->getConfigStore() != nullptr)
    (void)application->getConfigStore()->getBool("Demo.DisableBalloonConfetti", disableConfetti, false);  // absent: confetti
  balloonState.onRaceActivate(m_viewportLayout, disableConfetti);
  MessageSystem* bus = MessageSystem::get();
  // The flag keeps a second activation from subscribing the restart and podium handlers twice; the
  // balloon state above is still set up anew each time.
  if (bus == nullptr || m_raceSubscribed) return;
  m_raceSubscribed = bus->subscribe("RACE_FLOW_RESTART", &m_restart) == 0 && bus->subscribe("RACE_FLOW_PODIUM_BEGIN", &m_podium) == 0;
}

// The records and the balloon state are cleared before the subscription test, so shutdown can call
// this even when no race was activated.
void RaceSystemWeapons::onRaceDeactivate() {
  cleanup.clear();
  balloonState.reset();
  if (!m_raceSubscribed) return;
  if (MessageSystem* bus = MessageSystem::get()) {
    bus->unsubscribe(m_restart.hash, &m_restart);
    bus->unsubscribe(m_podium.hash, &m_podium);
  }
  m_raceSubscribed = false;
}

// Requests every weapon type as the world starts to load, without asking which ones the race will
// use. With no spawn system there is nothing to ask, and the message passes without effect.
void RaceSystemWeapons::onWorldLoadBegin(MessageRecord*) {
  if (WorldObjectSpawnSystem* spawns = spawnSystem())
    for (uint32_t type = 0; type < kTypes; ++type) spawns->requestType(spawnTypeOf(static_cast<int32_t>(type)));
}

void RaceSystemWeapons::onRestart(MessageRecord*) {
  balloonState.reset();
  clearAllWeapons();
  // A record kept from before the restart would go on counting and could despawn its weapon in the
  // middle of the new run.
  cleanup.clear();
}

void RaceSystemWeapons::onPodium(MessageRecord*) {
  balloonState.reset();
  clearAllWeapons();
  cleanup.clear();
}

// A spawn system set on this object takes precedence over the process-wide one; the result is null
// when neither exists, and callers test for that.
WorldObjectSpawnSystem* RaceSystemWeapons::spawnSystem() const { return m_spawns != nullptr ? m_spawns : WorldObjectSpawnSystem::get(); }

RaceObjectControl* RaceSystemWeapons::getObjectControl() const {
  if (m_control != nullptr) return m_control;
  WorldObjectSpawnSystem* spawns = spawnSystem();
  return spawns != nullptr ? spawns->getObjectControl() : nullptr;
}

// Launches a weapon from a record and returns null for a bad type, a missing spawn system, a
// failed spawn or an object that is not a weapon. A record with hasSpawnTransform set starts at
// its own transform and vector; any other uses the plain weapon context.
WeaponPowerupComponent* RaceSystemWeapons::spawnWeapon(int32_t type, const WeaponLaunchRecord& record) {
  WorldObjectSpawnSystem* spawns = spawnSystem();
  if (type < 0 || type >= static_cast<int32_t>(kTypes) || spawns == nullptr) return nullptr;
  WOSSSpawnContext context = record.hasSpawnTransform != 0
                                 ? WOSSSpawnContext::weaponDetached(record, record.spawnTransform, record.spawnVector)
                                 : WOSSSpawnContext::weapon(record);
  IManagedObject* spawned = spawns->spawnWithContext(spawnTypeOf(type), context, false, record.quiet != 0);
  auto* weapon = spawned != nullptr && KtObjectTypeInfo::isA(spawned->getType(), &WeaponPowerupComponent::s_typeInfo)
                     ? static_cast<WeaponPowerupComponent*>(spawned)
                     : nullptr;
  if (weapon == nullptr) return nullptr;
  // a local player's weapon of a tracked type is followed by the debug camera
  const Entrant* entrant = record.owner != nullptr ? record.owner->getEntrant() : nullptr;
  // The new weapon takes all the slots at once, so the camera follows the latest launch and drops
  // the weapon it held before.
  if (entrant != nullptr && entrant->player != nullptr && isTracked(type) && m_debugCamera != nullptr)
    for (uint32_t i = 0; i < kDebugCameraSlots; ++i) m_debugCamera[i] = weapon;
  return weapon;
}

// Looks a weapon up by the peer that owns it and that peer's sequence number, within one type. The
// type check guards the cast, since the spawn system hands out plain managed objects.
WeaponPowerupComponent* RaceSystemWeapons::findWeapon(int32_t type, uint32_t ownerPeer, uint32_t ownerSequence) const {
  WorldObjectSpawnSystem* spawns = spawnSystem();
  if (type < 0 || type >= static_cast<int32_t>(kTypes) || spawns == nullptr) return nullptr;
  IManagedObject* found = spawns->findById(spawnTypeOf(type), ownerPeer, ownerSequence);
  return found != nullptr && KtObjectTypeInfo::isA(found->getType(), &WeaponPowerupComponent::s_typeInfo)
             ? static_cast<WeaponPowerupComponent*>(found)
             : nullptr;
}

// Appends without looking for the weapon first, so registering twice lists it twice. A weapon that
// finds no room is logged and simply stays unlisted.
void RaceSystemWeapons::registerWeapon(WeaponPowerupComponent* weapon) {
  const int32_t type = weapon != nullptr ? weapon->weaponType : -1;
  if (type < 0 || type >= static_cast<int32_t>(kTypes) || m_lists[type] == nullptr) return;
  KtVector<WeaponPowerupComponent*>& list = m_lists[type]->registered;
  if (list.maxCapacity() == 0) (void)list.setCapacity(0, 0xFFFFFFFFu);  // no maximum
  if (list.append(weapon) != 0) KtLog::warning("GAME", "Weapons: a %s is not listed (no room)\n", typeName(type));
}

// Takes out one entry per call, looking through registered before inUse, and returns 0 when it
// found one.
KtErrorCode RaceSystemWeapons::unregisterWeapon(WeaponPowerupComponent* weapon) {
  const int32_t type = weapon != nullptr ? weapon->weaponType : -1;
  if (type < 0 || type >= static_cast<int32_t>(kTypes) || m_lists[type] == nullptr) return KtErr::kNotFound;
  for (KtVector<WeaponPowerupComponent*>* list : {&m_lists[type]->registered, &m_lists[type]->inUse}) {
    for (uint32_t i = 0; i < list->count(); ++i) {
      if ((*list)[i] != weapon) continue;
      list->remove(i);
      // An emptied list gives up its capacity but keeps its maximum, so the next registerWeapon
      // does not have to lift the limit again.
      if (list->isEmpty()) (void)list->setCapacity(0, list->maxCapacity());
      return 0;
    }
  }
  return KtError::setLast(KtErr::kNotFound);
}

uint32_t RaceSystemWeapons::countWeapons(int32_t type) const {
  return type >= 0 && type < static_cast<int32_t>(kTypes) && m_lists[type] != nullptr ? m_lists[type]->inUse.count() : 0;
}

// Hands out the live list, not a copy, so registering or unregistering changes it under a caller
// that is walking it. Null means a bad type or lists not yet made by initialise.
const KtVector<WeaponPowerupComponent*>* RaceSystemWeapons::getRegistered(int32_t type) const {
  return type >= 0 && type < static_cast<int32_t>(kTypes) && m_lists[type] != nullptr ? &m_lists[type]->registered : nullptr;
}

void RaceSystemWeapons::clearAllWeapons() {
  // the in-use lists never hold a weapon: nothing to despawn or move back
  for (WeaponList* list : m_lists)
    if (list != nullptr) list->inUse.clear();
}

void RaceSystemWeapons::forget(const WeaponPowerupComponent* weapon) {
  cleanup.remove(weapon);
  // Repeats until no entry is left, because a weapon can be listed more than once and each call
  // removes only one.
  while (unregisterWeapon(const_cast<WeaponPowerupComponent*>(weapon)) == 0) {}
  clearDebugCameraSlots(weapon);
}

void RaceSystemWeapons::clearDebugCameraSlots(const WeaponPowerupComponent* weapon) {
  if (m_debugCamera == nullptr) return;
  for (uint32_t i = 0; i < kDebugCameraSlots; ++i)
    if (m_debugCamera[i] == weapon) m_debugCamera[i] = nullptr;
}

// Expects a type name and a switch word. For the line "shockwave 1" it finds index 6 and turns
// tracking on for that type; a weapon already in flight is not picked up, since only spawnWeapon
// fills the slots.
int RaceSystemWeapons::onDebugCameraCommand(const KtConsoleArgs&, const char* line) {
  char type[40] = {}, enable[16] = {};
  // The widths leave one character of each buffer for the terminating zero: 39 of 40 and 15 of 16.
  // A missing second word makes the count differ from 2 and ends the command.
  if (line == nullptr || std::sscanf(line, "%39s %15s", type, enable) != 2) return 88;
  for (char* c = type; *c != 0; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  // The switch word is compared with strcmp below, so "ENABLE" is accepted only because it is
  // lowered here first.
  for (char* c = enable; *c != 0; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  int32_t found = -1;
  for (uint32_t t = 0; t < kTypes && found < 0; ++t)
    if (strcasecmp(type, kTypeNames[t]) == 0) found = static_cast<int32_t>(t);
  KtDebugConsole& console = KtDebugConsole::instance();
  if (found < 0) {
    console.print("Invalid weapon type \"%s\"", type);
    return 88;
  }
  const bool on = std::strcmp(enable, "enable") == 0 || std::strcmp(enable, "1") == 0;
  const bool off = std::strcmp(enable, "disable") == 0 || std::strcmp(enable, "0") == 0;
  if (!on && !off) return 88;
  debugCameraTracking[found] = on ? 1 : 0;
  console.print(on ? "Enabling tracking of weapon type \"%s\" by debug camera" : "Disabling tracking of weapon type \"%s\" by debug camera",
                kTypeNames[found]);
  return 0;
}

// Acts at once on every weapon that has a clean-up record; one that add turned away is not
// reached.
int RaceSystemWeapons::onCleanCommand(const KtConsoleArgs&, const char*) {
  cleanup.despawnAll();
  return 0;
}
