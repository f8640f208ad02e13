// The damage race system: kart damage counts while a race of a mode that runs it goes on; the
// pit lanes and pit-warning objects register here and are driven from here.
#include "race/race_system_damage.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/damage/damage_pit_warning.h"
#include "race/damage/pit_lane_component.h"
#include "race/objects/gameplay_component_factory.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "weapons/powerups/repair_powerup_component.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

// Switches kart damage, pit lanes and pit warnings on and off with the race, and updates the
// registered triggers and lanes each frame. initialise picks the heaps and makes the lists, and
// postInitialise registers the factories whose components are given this system as their manager.
// onRaceActivate and onRaceDeactivate then flip the shared active flag, which the repair and
// restart paths test before doing anything. shutdown undoes all of it in turn: race state,
// subscriptions, factories, lists.
KT_DEFINE_TYPE(RaceSystemDamage, "DamageSystem", &RaceGameSubsystem::s_typeInfo);

// The four component factories, each making its component with the system as owner.
struct DamageFactories {
  GameplayComponentFactory<DamagePitWarningTrigger, RaceSystemDamage> trigger;
  GameplayComponentFactory<DamagePitWarningPoint, RaceSystemDamage> point;
  GameplayComponentFactory<RepairPowerupComponent, RaceSystemDamage> repair;
  GameplayComponentFactory<PitLaneComponent, RaceSystemDamage> lane;
  // Lets registration and removal loop over the four. The pointers lead into this same object, so
  // it must stay where it was made and not be copied.
  KtGameComponentFactory* all[4] = {&trigger, &point, &repair, &lane};
};

namespace {
// The latest system made; the destructor clears it only if it still points to the one being
// destroyed.
RaceSystemDamage* g_damageRace = nullptr;

template <class T>
KtErrorCode addTo(KtVector<T*>* list, T* item, const char* what) {
  // A missing list, as before initialise or after shutdown, is reported like a full one.
  KT_FAIL_IF(list == nullptr || list->append(item) != 0, KtErr::kNoMemory, "DamageSystem: no room to register a %s", what);
  return 0;
}

// The first equal entry goes, the rest keep their order; an emptied list frees its storage.
template <class T>
KtErrorCode removeFrom(KtVector<T*>* list, T* item) {
  // Without a list the loop does not run and the result is kNotFound, so a component that
  // unregisters after shutdown gets an error code and nothing worse.
  for (uint32_t i = 0; list != nullptr && i < list->count(); ++i) {
    if ((*list)[i] != item) continue;
    list->remove(i);
    if (list->isEmpty()) (void)list->setCapacity(0, KtVector<T*>::kUnbounded);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

template <class T>
KtVector<T*>* makeList(KtIAllocPool* heap) {
  auto* list = ktPoolNew<KtVector<T*>>(heap, heap);
  // The vector is made in the given heap and also allocates its entries from it.
  if (list != nullptr) (void)list->setCapacity(0, KtVector<T*>::kUnbounded);  // no upper bound: the track decides
  return list;
}

template <class T>
void freeList(KtIAllocPool* heap, KtVector<T*>*& list) {
  // The heap has to be the one makeList used. The pointer is taken by reference and nulled, so the
  // destructor can repeat what shutdown has already done.
  if (list != nullptr) ktPoolDelete(heap, list);
  list = nullptr;
}
} // namespace

RaceSystemDamage::RaceSystemDamage(KtIAllocPool* heap) : m_heap(heap != nullptr ? heap : &KtMemorySystem::getDefault()) {
  g_damageRace = this;
}

// The delegates unsubscribe themselves.
RaceSystemDamage::~RaceSystemDamage() {
  // The factories point back to this system through manager, so they are withdrawn before anything
  // else goes.
  unregisterFactories();
  freeList(m_damageHeap, warningTriggers);
  freeList(m_damageHeap, pitLanes);
  if (g_damageRace == this) g_damageRace = nullptr;
}

GameSubsystem* RaceSystemDamage::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemDamage>(heap, heap); }

RaceSystemDamage* RaceSystemDamage::get() { return g_damageRace; }

const KtMatrix4& RaceSystemDamage::noPointTransform() {
  // Built once and shared, so the returned reference stays valid. Every element is 1e38, within a
  // float's range but far outside any track, which lets a caller tell "no such point" from a real
  // transform.
  static const KtMatrix4 s_none = [] {
    KtMatrix4 m;
    for (KtVector4& c : m.col) c = {1e38f, 1e38f, 1e38f, 1e38f};
    return m;
  }();
  return s_none;
}

KtErrorCode RaceSystemDamage::initialise() {
  KtIAllocPool* modules = m_heap;
  KtIAllocPool* damage = m_heap;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  // Without an owner, application or map manager both heaps stay the one given at construction.
  // With a map manager both named pools must exist, and the check below fails before any member
  // has changed.
  if (KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr) {
    modules = maps->findPool("UPDATE", "SYSTEM_MODULES");
    damage = maps->findPool("UPDATE", "DAMAGE");
  }
  KT_FAIL_IF(modules == nullptr || damage == nullptr, KtErr::kMissingObject, "DamageSystem: no heap %s in UPDATE",
             modules == nullptr ? "SYSTEM_MODULES" : "DAMAGE");
  // The factories are later allocated from m_heap and deleted to it, so the switch has to come
  // before postInitialise makes them.
  m_heap = modules;
  // m_damageHeap changes only together with new lists, so it remains the heap the existing ones
  // are freed to. A second initialise keeps the lists and what is registered in them.
  if (warningTriggers == nullptr && pitLanes == nullptr) {
    m_damageHeap = damage;
    warningTriggers = makeList<DamagePitWarningTrigger>(damage);
    pitLanes = makeList<PitLaneComponent>(damage);
  }
  MessageSystem* bus = MessageSystem::get();
  if (bus != nullptr && m_loadBegin.hash == 0 && bus->subscribe("WORLD_LOAD_BEGIN", &m_loadBegin) != 0)
    KtLog::warning("GAME", "DamageSystem: WORLD_LOAD_BEGIN will not be heard; no repair objects are pooled\n");
  return 0;
}

KtErrorCode RaceSystemDamage::postInitialise() {
  KtErrorCode code = RaceGameSubsystem::postInitialise();
  if (m_defs == nullptr && owner != nullptr && owner->getKtGameObjectBuilderModule() != nullptr)
    m_defs = owner->getKtGameObjectBuilderModule()->getDefinitions();
  // Without definitions there is nowhere to register, and the base class's result is returned. The
  // flag keeps a second call from registering the factories twice.
  if (m_defs == nullptr || m_factoriesRegistered) return code;
  if (m_factories == nullptr) m_factories = ktPoolNew<DamageFactories>(m_heap);
  KT_FAIL_IF(m_factories == nullptr, KtErr::kNoMemory, "DamageSystem: no room for the component factories");
  // Set before registration, so that no component can be made without its owner.
  m_factories->trigger.manager = m_factories->point.manager = m_factories->repair.manager = m_factories->lane.manager = this;
  KtErrorCode failed = 0;
  // One refusal does not stop the others; the last error is returned. The flag goes up even then,
  // so that unregisterFactories goes through all four.
  for (KtGameComponentFactory* factory : m_factories->all)
    if (KtErrorCode r = m_defs->registerComponentFactory(factory, m_damageHeap != nullptr ? m_damageHeap : m_heap)) failed = r;
  m_factoriesRegistered = true;
  return failed != 0 ? failed : code;
}

// The definitions have to drop their pointers before the factories are deleted. Called from both
// shutdown and the destructor; the second call finds no factories and returns.
void RaceSystemDamage::unregisterFactories() {
  if (m_factories == nullptr) return;
  if (m_defs != nullptr && m_factoriesRegistered)
    for (KtGameComponentFactory* f : m_factories->all) (void)m_defs->unregisterComponentFactory(f);  // never registered is fine
  ktPoolDelete(m_heap, m_factories);
  m_factories = nullptr;
  m_factoriesRegistered = false;
}

void RaceSystemDamage::activate() { RepairPowerupComponent::loadValues(); }

KtErrorCode RaceSystemDamage::update(float dt) {
  // an update may not add or remove objects; the count is read each turn all the same
  for (uint32_t i = 0; i < getWarningTriggerCount(); ++i) (*warningTriggers)[i]->update(dt);
  for (uint32_t i = 0; i < getPitLaneCount(); ++i) (*pitLanes)[i]->update(dt);
  return 0;
}

KtErrorCode RaceSystemDamage::addWarningTrigger(DamagePitWarningTrigger* trigger) { return addTo(warningTriggers, trigger, "pit-warning trigger"); }
KtErrorCode RaceSystemDamage::removeWarningTrigger(DamagePitWarningTrigger* trigger) { return removeFrom(warningTriggers, trigger); }
KtErrorCode RaceSystemDamage::addPitLane(PitLaneComponent* lane) {
  if (KtErrorCode code = addTo(pitLanes, lane, "pit lane")) return code;
  // Copies the current race state, since enablePitLanes reaches only the lanes registered at the
  // time it runs.
  lane->enabled = active;  // a lane that comes mid-race repairs at once
  return 0;
}
KtErrorCode RaceSystemDamage::removePitLane(PitLaneComponent* lane) { return removeFrom(pitLanes, lane); }

// Points live in a fixed array, unlike the triggers and lanes, so registering one needs no heap. A
// null point is stored as well, which is why the search by id skips nulls.
KtErrorCode RaceSystemDamage::addWarningPoint(DamagePitWarningPoint* point) {
  KT_FAIL_IF(m_pointCount == kMaxWarningPoints, KtErr::kNoMemory, "DamageSystem: a fifth pit-warning point (id %u) is ignored",
             point != nullptr ? point->warningId : 0u);
  warningPoints[m_pointCount++] = point;
  return 0;
}

KtErrorCode RaceSystemDamage::removeWarningPoint(DamagePitWarningPoint* point) {
  for (uint32_t i = 0; i < m_pointCount; ++i) {
    if (warningPoints[i] != point) continue;
    // Closes the gap and keeps the order. Removing B from A, B, C moves C to slot 1, drops the
    // count to 2 and nulls slot 2.
    for (uint32_t j = i + 1; j < m_pointCount; ++j) warningPoints[j - 1] = warningPoints[j];
    warningPoints[--m_pointCount] = nullptr;
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// If several points share an id, the one registered first decides. When that one has no transform
// the search ends with noPointTransform and later points are not tried.
const KtMatrix4& RaceSystemDamage::findWarningPointPosition(uint32_t id) const {
  for (uint32_t i = 0; i < m_pointCount; ++i) {
    if (warningPoints[i] == nullptr || warningPoints[i]->warningId != id) continue;
    const KtMatrix4* transform = warningPoints[i]->getTransform();
    return transform != nullptr ? *transform : noPointTransform();
  }
  return noPointTransform();
}

void RaceSystemDamage::enableAllKarts(bool on) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->getDamage().setEnabled(on);
}

void RaceSystemDamage::enablePitLanes(bool on) {
  for (uint32_t i = 0; i < getPitLaneCount(); ++i) (*pitLanes)[i]->enabled = on ? 1 : 0;
}

void RaceSystemDamage::onRaceActivate() {
  MessageSystem* bus = MessageSystem::get();
  // The hash test keeps a second activation from subscribing twice. Without the subscription the
  // race still runs, only restarts go unheard.
  if (bus != nullptr && m_restart.hash == 0 && bus->subscribe("RACE_FLOW_RESTART", &m_restart) != 0)
    KtLog::warning("GAME", "RaceSystemDamage: restarts will not repair the karts\n");
  // The karts' switch reads the flag: it is up before they are told.
  active = 1;
  enableAllKarts(true);
  enablePitLanes(true);
  if (RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get()) vfx->enableKind(kPitGateEffect);
  KtLog::outputArgs("GAME", "DamageSystem: %u pit lanes, %u warning triggers, %u warning points\n", getPitLaneCount(),
                    getWarningTriggerCount(), m_pointCount);
}

void RaceSystemDamage::onRaceDeactivate() {
  if (RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get()) vfx->kindEnabled[kPitGateEffect] = 0;
  // Has to come before active is cleared, because repairAllKarts does nothing once the flag is 0.
  repairAllKarts();
  enablePitLanes(false);
  if (m_restart.hash != 0) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_restart.hash, &m_restart);
    m_restart.hash = 0;
  }
  // Still active, so the switch takes.
  enableAllKarts(false);
  active = 0;
}

KtErrorCode RaceSystemDamage::shutdown() {
  // A race still running is ended first, while the pit lanes are still listed and can be switched
  // off.
  if (active != 0) onRaceDeactivate();
  if (m_loadBegin.hash != 0) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_loadBegin.hash, &m_loadBegin);
    m_loadBegin.hash = 0;
  }
  unregisterFactories();
  freeList(m_damageHeap, warningTriggers);
  freeList(m_damageHeap, pitLanes);
  // Entries past the count are not read, so this alone forgets the points; a later removal returns
  // kNotFound.
  m_pointCount = 0;
  return 0;
}

void RaceSystemDamage::onLoadBegin(MessageRecord*) {
  // Asked for as the world starts loading, so the request for repair objects is in before the race
  // begins.
  if (WorldObjectSpawnSystem* spawns = WorldObjectSpawnSystem::get()) spawns->requestType(kWOSSRepairPowerup);
}

void RaceSystemDamage::onRaceRestart(MessageRecord*) {
  if (active == 0) return;
  // Damage is switched on again before the repair, while active is already known to be set.
  enableAllKarts(true);
  repairAllKarts();
}

void RaceSystemDamage::repairAllKarts() {
  if (active == 0) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Entrant* entrant = it.current->getEntrant();
    // An entrant with this flag keeps its damage, on a restart as well as at the end of the race.
    // A kart without an entrant is repaired like the rest.
    if (entrant != nullptr && entrant->playModifierData.getFlag(PlayModifierData::kStartDamaged)) continue;
    it.current->getDamage().finishRepair(true);
  }
}
