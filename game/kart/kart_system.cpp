// The kart system: the kart list and its walk, the frame step, the visibility of the karts to
// the cameras, the kart factory and the race-flow events every kart hears.
#include "kart/kart_system.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "framework/input/device_game_system.h"
#include "framework/network/network_messaging.h"
#include "framework/players_system.h"
#include "game_module.h"
#include "ai/ai_manager_system.h"
#include "game_stand_in_systems.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_model_object.h"
#include "kart/kart_race_driver.h"
#include "kart/kart_sample_grid.h"
#include "kart/kart_splinejump_trigger_component.h"
#include "kart/kart_state_view.h"
#include "kart/kart_view_frustum.h"
#include "kart/presentation/kart_presentation_factories.h"
#include "kart/vfx/kart_effects.h"
#include "kart/vfx/kart_vfx_definitions.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/input/kt_input_component.h"
#include "logic/input/kt_input_player.h"
#include "logic/input/kt_input_system.h"
#include "logic/input/kt_input_system_module.h"
#include "physics/components/kt_physics_system_module.h"
#include "physics/kt_physics_world.h"
#include "camera_audio/audio/audio_game_system.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"
#include "world/attachments/kt_attachment_system_module.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cstdio>


KT_DEFINE_TYPE(KartSystem, "KartSystem", &GameSubsystem::s_typeInfo);

namespace {
// Set by the constructor and cleared by the destructor of the same object, so get() returns null
// outside the system's lifetime.
KartSystem* s_instance = nullptr;

// Makes karts from its owner pool, 16-byte aligned, for the game module it was registered with.
class KartComponentFactory : public KtGameComponentFactory {
public:
  KartComponentFactory() : KtGameComponentFactory(Kart::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<Kart>(owner, module); }
  // Handed to every kart made, so postInitialise() sets it before the factory is registered.
  GameModule* module = nullptr;
};
// The factories are static because the definitions keep using them after the system's shutdown,
// when the world's karts are still to be destroyed.
KartComponentFactory s_kartFactory;
KartSplinejumpTriggerFactory s_triggerFactory;
KtGameComponentFactoryOf<SplineAnimationComponent> s_splineFactory;

// The position of a name is the index of its delegate, and the constructor assigns callbacks by
// number: "POWERUPUSED" at 8 goes with m_delegates[8]. Inserting or moving a name means
// renumbering those assignments and kRestartEvent.
constexpr const char* kEvents[KartSystem::kEventCount] = {
    "RACE_FLOW_ENTER",   "RACE_FLOW_BEGIN", "RACE_FLOW_START", "RACE_FLOW_RESTART", "RACE_FLOW_FINISHED",
    "RACE_FLOW_QUIT",    "RACE_FLOW_PODIUM_BEGIN", "RACE_FLOW_PODIUM_END", "POWERUPUSED", "HONKHORN",
    "WEAPONHIT",         "COLLISIONHIT", "OVERTAKEOPPONENT", "WETWEATHEREND", "ONKARTFINISH"};
constexpr uint32_t kRestartEvent = 3;

} // namespace

GameSubsystem* KartSystem::make(KtIAllocPool* heap) { return ktPoolNew<KartSystem>(heap); }
KartSystem* KartSystem::get() { return s_instance; }

// Only the callbacks are set up here. The race delegates are subscribed when a world has loaded
// and the world delegates in initialise(), so no message arrives before then.
KartSystem::KartSystem() {
  s_instance = this;
  KartStateView::install();
  for (uint32_t i = 0; i < kEventCount; ++i) m_delegates[i].priority = i == kRestartEvent ? 2 : MessageDelegate::kLowestPriority;
  // Entering the race flow runs the same handler as a restart, so both put the karts through the
  // same reset and leave the controls off.
  m_delegates[0].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onRaceFlowRestart);
  m_delegates[2].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onRaceFlowStart);
  m_delegates[3].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onRaceFlowRestart);
  m_delegates[6].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onPodiumBegin);
  m_delegates[7].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onPodiumEnd);
  m_delegates[8].callback = MessageDelegate::Callback::fromFunction(&KartHits::onPowerupUsed);
  m_delegates[9].callback = MessageDelegate::Callback::fromFunction(&KartHits::onHonkHorn);
  m_delegates[10].callback = MessageDelegate::Callback::fromFunction(&KartHits::onWeaponHit);
  m_delegates[11].callback = MessageDelegate::Callback::fromFunction(&KartHits::onCollisionHit);
  m_delegates[12].callback = MessageDelegate::Callback::fromFunction(&KartHits::onOvertake);
  m_delegates[13].callback = MessageDelegate::Callback::fromFunction(&KartHits::onWetWeatherEnd);
  m_delegates[14].callback = MessageDelegate::Callback::fromFunction(&KartHits::onKartFinish);
  // Events 1, 4 and 5 have no work here, but onRaceLoaded() subscribes every delegate, so they get
  // a handler that can be called.
  for (MessageDelegate& d : m_delegates)
    if (d.callback.isEmpty()) d.callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onNothing);
  // These three follow the order of kWorldEvents in subscribeWorldEvents().
  m_worldDelegates[0].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onWorldLoadEnd);
  m_worldDelegates[1].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onWorldUnloadBegin);
  m_worldDelegates[2].callback = MessageDelegate::Callback::fromMember(this, &KartSystem::onWorldLoadBegin);
}

// Covers a system destroyed without shutdown(); after one, the effects pointer and the lists are
// already null. The race delegates are members, so they must leave the message bus before their
// memory goes.
KartSystem::~KartSystem() {
  if (m_effects != nullptr) ktPoolDelete(m_modulePool, m_effects);
  onRaceUnloaded();
  destroyLists();
  if (s_instance == this) s_instance = nullptr;
}

// The manager being replaced loses its view first, so it is not left pointing into this system.
// Passing null detaches; passing the current manager just sets the view again.
void KartSystem::attachAI(AIManagerSystem* ai) {
  if (aiManager != nullptr && aiManager != ai) aiManager->setRaceView(nullptr);
  aiManager = ai;
  if (ai != nullptr) ai->setRaceView(&m_aiView);
}

// The modules are gathered first and each may be absent, but create() fails without its two heaps.
// The lists must exist before the effects and the race are made, since those are allocated from
// the pools create() stores. An error return leaves enabled unset.
KtErrorCode KartSystem::initialise() {
  if (KtErrorCode code = GameSubsystem::initialise()) return code;
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* modules = maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr;
  KtIAllocPool* karts = maps != nullptr ? maps->findPool("UPDATE", "KARTS") : nullptr;
  KtPhysicsSystemModule* physics = owner != nullptr ? owner->getKtPhysicsSystemModule() : nullptr;
  if (owner != nullptr) m_viewports = owner->getKtViewportManagerModule();
  if (owner != nullptr) attachAI(dynamic_cast<AIManagerSystem*>(owner->getAIManagerSystem()));
  if (owner != nullptr) raceManager = owner->getRaceManagerSystem();
  if (owner != nullptr) inputModule = owner->getKtInputSystemModule();
  if (application != nullptr) config = application->getConfigStore();
  if (owner != nullptr) m_devices = owner->getDeviceGameSystem();
  if (physics != nullptr) m_physicsWorld = physics->getWorld();
  if (m_physicsWorld != nullptr) {
    if (KtErrorCode code = installCollisionTable(*m_physicsWorld)) return code;
  }
  if (KtErrorCode code = create(modules, karts, physics != nullptr ? physics->getMaterialLibrary() : nullptr)) return code;
  KtWorldObjectControlModule* control = owner != nullptr ? owner->getKtWorldObjectControlModule() : nullptr;
  if (control != nullptr) worldObjectControl = control;
  // The grid's karts past the race's count (and their drivers) are never spawned.
  if (control != nullptr) control->setCreationFilter(&KartSampleGrid::takesGridPlace, nullptr);
  KtAttachmentSystemModule* attach = owner != nullptr ? owner->getKtAttachmentSystemModule() : nullptr;
  // The KartEffects object itself comes from the modules pool, the one shutdown() and the
  // destructor delete it with; the second argument is the heap for its contents. The null test
  // keeps a repeated initialise() from making a second one.
  if (control != nullptr && m_effects == nullptr) {
    // The effects of every kart (slot table, controllers, their effects) live on the karts' heap.
    m_effects = ktPoolNew<KartEffects>(modules, m_kartPool != nullptr ? m_kartPool : modules);
    if (m_effects != nullptr && m_effects->initialise(this, control, attach != nullptr ? attach->getHierarchy() : nullptr) != 0)
      KtLog::warning("GAME", "KartSystem: the kart effect pool has no slots\n");
  }
  bindMessages();
  subscribeWorldEvents();
  if (NetRaceCoordinator* coordinator = NetRaceCoordinator::get()) coordinator->setKartPreparer(this);
  if (KartSampleGrid::isEnabled() && m_programRace == nullptr) {
    // On the karts' heap with the karts it races: at a full grid it outgrows the modules' heap.
    m_programRace = KartSampleGrid::makeRace(m_kartPool != nullptr ? m_kartPool : modules);
    // The race was asked for: without it the run would go on with nothing to race.
    if (m_programRace == nullptr) {
      // The message names the heap that was really used, by the same choice as the allocation
      // above: KARTS when there is a kart pool, SYSTEM_MODULES otherwise.
      char what[160];
      std::snprintf(what, sizeof(what), "the race cannot start: no memory for the program's race (%zu bytes from the heap "
                    "%s of system/memory_map_update.xml)", KartSampleGrid::raceBytes(),
                    m_kartPool != nullptr ? "KARTS" : "SYSTEM_MODULES");
      KtApplication::failRun(KtErr::kNoMemory, what);
    }
  }
  // Unlike the race, the log is optional: running out of memory for it gives a warning and the run
  // goes on.
  if (KartSampleGrid::raceLogAsked() && m_raceLog == nullptr) {
    m_raceLog = KartSampleGrid::makeRaceLog(modules);
    if (m_raceLog == nullptr) KtLog::warning("GAME", "KartSystem: no memory for the kart log's watch; the races go unlogged\n");
  }
  enabled = 1;
  return 0;
}

// The model is requested by the hash of its URI, and the caller's object receives the result. The
// code is that of out.spawn(), so the caller has to check it.
KtErrorCode KartSystem::spawnSlipstreamModel(KartModelObject& out) {
  static constexpr const char* kSlipstreamModel = "vaid://vyr_package/models/vfx/vfx_slipstream.mdl";
  return out.spawn(worldObjectControl, "RenderModel", Utils::md5NameHash(kSlipstreamModel));
}

KtErrorCode KartSystem::spawnAnimatedModel(KartModelObject& out, const char* modelUri, const char* animUri) {
  return out.spawn(worldObjectControl, "AnimatedRModel", Utils::md5NameHash(modelUri), Utils::md5NameHash(animUri));
}

// Builds the table in three stages: clear the listed groups, switch on the pairs in kPairs, then
// set up group 20 by itself. The clearing has to come first, or it would wipe out pairs already
// switched on.
KtErrorCode KartSystem::installCollisionTable(KtPhysicsWorld& world) {
  // The order matters: a row set alone is one-sided, a pair sets both rows.
  KtErrorCode code = world.setGroupRow(0, 0);
  // The first error sticks: later calls are skipped and that code is what the function returns.
  auto collide = [&](uint32_t a, uint32_t b, uint32_t flag) {
    if (code == 0) code = world.setGroupsCollide(a, b, flag);
  };
  collide(0, 0, 0);
  // Clears each of these groups against all 64 in both directions, so no other group's row still
  // names them.
  for (uint32_t g : {1, 6, 19, 3, 8, 9, 4, 5, 11, 20, 21, 10, 12, 13, 14, 15})
    for (uint32_t other = 0; other < 64; ++other) collide(g, other, 0);
  for (uint32_t g : {1, 2, 6, 7, 19, 3, 4, 5, 11, 21, 8, 9, 12, 13, 14, 15, 13})
    if (code == 0) code = world.setGroupRow(g, 0);
  // Each pair is listed once and works both ways. A group that should meet its own kind needs a
  // pair with itself, as {6, 6} and {13, 13} have.
  static constexpr uint8_t kPairs[][2] = {
      {1, 0},   {1, 18},  {1, 4},  {1, 21}, {2, 0},   {2, 18}, {2, 4},  {6, 6},  {7, 0},   {7, 18},  {7, 21},
      {19, 1},  {19, 2},  {19, 7}, {19, 4}, {19, 10}, {3, 0},  {3, 18}, {3, 3},  {4, 4},   {4, 1},   {4, 2},
      {4, 6},   {4, 19},  {12, 1}, {12, 2}, {12, 7},  {5, 0},  {5, 18}, {5, 21}, {5, 14},  {11, 0},  {11, 18},
      {11, 14}, {13, 13}, {15, 0}, {15, 14}, {8, 0},  {8, 18}, {8, 21}, {9, 0},  {9, 18}};
  for (const auto& pair : kPairs) collide(pair[0], pair[1], 1);
  // Group 20 appears in no pair above, so after its row is cleared it collides with nothing but
  // itself.
  if (code == 0) code = world.setGroupRow(20, 0);
  collide(20, 20, 1);
  return code;
}

// All or nothing: if one list cannot be made, those already made are freed and the call fails.
KtErrorCode KartSystem::create(KtIAllocPool* modules, KtIAllocPool* karts, KtPhysicsMaterialLibrary* materials) {
  KT_FAIL_IF(modules == nullptr || karts == nullptr, KtErr::kMissingObject, "KartSystem: no heap %s in UPDATE",
             modules == nullptr ? "SYSTEM_MODULES" : "KARTS");
  // Old lists are freed before the pool members change, because destroyLists() deletes through
  // m_modulePool and m_kartPool. Storing the new pools first would return memory to the wrong
  // heap.
  destroyLists();
  m_modulePool = modules;
  m_kartPool = karts;
  m_karts = ktPoolNew<KtVector<Kart*>>(karts, karts);
  for (ComponentList*& list : m_lists) list = ktPoolNew<ComponentList>(modules, modules);
  bool made = m_karts != nullptr;
  for (ComponentList* list : m_lists) made = made && list != nullptr;
  if (!made) {
    destroyLists();
    return KT_FAIL(KtErr::kNoMemory, "KartSystem: no room for the kart lists");
  }
  (void)m_karts->setCapacity(0, KtVector<Kart*>::kUnbounded);
  for (ComponentList* list : m_lists) (void)list->setCapacity(0, ComponentList::kUnbounded);
  SurfaceMaterialProperties::registerWithPhysics(materials);
  // Remembered so that shutdown() unregisters the surface lookups only while they still use this
  // library.
  m_materials = materials;
  return 0;
}

// Frees the containers, not the karts and components they point to. The count is zeroed with the
// list, because logKarts() and other loops rely on it to stay off a missing list. It also runs
// when nothing has been made yet.
void KartSystem::destroyLists() {
  for (ComponentList*& list : m_lists) {
    ktPoolDelete(m_modulePool, list);
    list = nullptr;
  }
  ktPoolDelete(m_kartPool, m_karts);
  m_karts = nullptr;
  m_kartCount = 0;
}

// Without definitions or a kart pool this succeeds and registers nothing, so karts cannot be
// created through these factories.
KtErrorCode KartSystem::postInitialise() {
  if (KtErrorCode code = GameSubsystem::postInitialise()) return code;
  if (m_definitions == nullptr && owner != nullptr && owner->getKtGameObjectBuilderModule() != nullptr)
    m_definitions = owner->getKtGameObjectBuilderModule()->getDefinitions();
  if (m_definitions == nullptr || m_kartPool == nullptr) return 0;
  s_kartFactory.module = owner;
  // Never listed twice; absent is fine. The track's spline jumps come with the karts.
  (void)m_definitions->unregisterComponentFactory(&s_kartFactory);
  (void)m_definitions->unregisterComponentFactory(&s_triggerFactory);
  (void)m_definitions->unregisterComponentFactory(&s_splineFactory);
  // A failure returns at once and leaves the earlier factories registered; calling again is
  // possible because each is unregistered first.
  if (KtErrorCode code = m_definitions->registerComponentFactory(&s_triggerFactory, m_kartPool)) return code;
  if (KtErrorCode code = m_definitions->registerComponentFactory(&s_splineFactory, m_kartPool)) return code;
  if (KtErrorCode code = m_definitions->registerComponentFactory(&s_kartFactory, m_kartPool)) return code;
  return KartPresentationFactories::registerAll(*m_definitions, m_kartPool, this);
}

void KartSystem::activate() {
  GameSubsystem::activate();
  KartVFXDefinitions::load();
}

// One frame in a fixed order: visibility, the shared physics frame, jump triggers, karts,
// standings, then everything that reads the karts' new state. A step that needs this frame's
// positions belongs after the kart loop.
KtErrorCode KartSystem::update(float dt) {
  // A long stall is cut to kMaxFrameTime, so after one the karts advance by less than the real
  // time that passed.
  if (dt > kMaxFrameTime) dt = kMaxFrameTime;
  if (KtErrorCode code = GameSubsystem::update(dt)) return code;
  // Runs before the karts move, so distance and detail are judged from where they stood at the
  // start of this step.
  updateVisibility();
  if (m_effects != nullptr) m_effects->bindControllers();
  // Called once a frame for all karts, before the first of them updates.
  KartPhysics::advanceFrame();
  // The cast relies on list 2 being filled through addSplineJumpTrigger() alone; another component
  // type in it would be misread.
  if (m_lists[2] != nullptr)
    for (uint32_t i = 0; i < m_lists[2]->count(); ++i) static_cast<KartSplinejumpTriggerComponent*>((*m_lists[2])[i])->update(dt);
  if (m_karts != nullptr)
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->update(dt);
  // Standings once every kart has moved: the ranking, then who passed whom.
  if (m_karts != nullptr) {
    // Two walks rather than one: in a single loop kart 0 would check its overtakes before kart 1
    // had an updated ranking. Karts marked as network clients are ranked but do not check.
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->getRacePosition().updateRanking();
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
      if (!it.current->getRacePosition().networkClient) it.current->getRacePosition().checkOvertakes();
    m_netMessages.update();
  }
  if (m_programRace != nullptr) m_programRace->update(*this, owner, dt);
  updateViewCamera();
  if (m_raceLog != nullptr) m_raceLog->update(*this, owner, dt);
  if (m_devices != nullptr) KartInput::readDevices(*m_devices, m_deviceReadings);
  if (m_effects != nullptr) {
    m_effects->registerConsoleCommands();
    m_effects->update();
  }
  // the animation networks run after the karts that drive them
  updatePresentation(dt);
  return 0;
}

// The race subscription serves as the sign that a race is loaded. Without it, or without a kart
// for the viewport, the camera is taken off the list; otherwise it is listed once and only
// retargeted on later frames.
void KartSystem::updateViewCamera() {
  Kart* kart = m_subscribed ? KartViewCamera::viewportKart(*this) : nullptr;
  if (kart == nullptr) {
    m_viewCamera.list(owner, nullptr, false);
    return;
  }
  setFocusKart(kart->getIndex());
  if (m_viewCamera.listed())
    m_viewCamera.retarget(kart);
  else
    m_viewCamera.list(owner, kart, true);
  m_viewCamera.logFollow(kart);
}

// Users of the karts go first: camera, race, log, effects, messages and AI. The lists are
// destroyed after them, since the race and the log still receive this system in their own
// shutdown.
KtErrorCode KartSystem::shutdown() {
  m_viewCamera.list(owner, nullptr, false);
  if (m_programRace != nullptr) {
    m_programRace->shutdown(*this);
    // Must repeat the pool choice made in initialise(), as the race has to go back to the heap it
    // came from.
    ktPoolDelete(m_kartPool != nullptr ? m_kartPool : m_modulePool, m_programRace);
    m_programRace = nullptr;
  }
  if (m_raceLog != nullptr) {
    m_raceLog->shutdown(*this);
    ktPoolDelete(m_modulePool, m_raceLog);
    m_raceLog = nullptr;
  }
  if (m_effects != nullptr) ktPoolDelete(m_modulePool, m_effects);
  m_effects = nullptr;
  unbindMessages();
  // Withdraws only its own registration; if another preparer has taken the place, that one stays.
  if (NetRaceCoordinator* coordinator = NetRaceCoordinator::get(); coordinator != nullptr && coordinator->getKartPreparer() == this)
    coordinator->setKartPreparer(nullptr);
  if (worldObjectControl != nullptr) worldObjectControl->setCreationFilter(nullptr, nullptr);
  attachAI(nullptr);  // the drivers read no karts from here on
  onRaceUnloaded();
  // A hash of 0 marks a delegate as not subscribed. Resetting it lets subscribeWorldEvents()
  // subscribe again after a new initialise().
  for (MessageDelegate& d : m_worldDelegates) {
    if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && d.hash != 0) bus->unsubscribe(d.hash, &d);
    d.hash = 0;
  }
  // The factory stays registered: the world's karts are destroyed after the game systems, through it.
  destroyLists();
  // The blocks stay on the materials; lookups stop before the library can go.
  if (m_materials != nullptr && SurfaceMaterialProperties::getLibrary() == m_materials)
    SurfaceMaterialProperties::registerWithPhysics(nullptr);
  m_materials = nullptr;
  return GameSubsystem::shutdown();
}

// A linear search that returns the first match, or null when no kart has the id or there is no
// list.
Kart* KartSystem::findKartByEntrantId(uint32_t id) const {
  for (int32_t i = 0; m_karts != nullptr && i < m_kartCount; ++i)
    if ((*m_karts)[i]->getEntrantId() == id) return (*m_karts)[i];
  return nullptr;
}

// Success returns the number of karts, not 0: the first kart gets index 0 and the call returns 1.
// A kart already listed keeps its index and the current count is returned, so registering twice
// adds nothing. Callers must not read a nonzero result as a failure, as they would elsewhere in
// this class.
KtErrorCode KartSystem::registerKart(Kart* kart) {
  KT_FAIL_IF(m_karts == nullptr || kart == nullptr, KtErr::kNoMemory, "KartSystem: no kart list to register in");
  for (Kart* listed : *m_karts)
    if (listed == kart) return m_kartCount;
  if (KtErrorCode code = m_karts->append(kart)) return KT_FAIL(code, "KartSystem: the kart list cannot grow past %d", m_kartCount);
  // The index is taken before the count goes up and equals the kart's place in the list, which
  // unregisterKart() maintains.
  kart->setIndex(m_kartCount++);
  return m_kartCount;
}

// Removing B from A, B, C leaves C with index 1 instead of 2, so an index kept across this call
// may name another kart. A kart that is not listed gives kNotFound and changes nothing.
KtErrorCode KartSystem::unregisterKart(Kart* kart) {
  for (uint32_t i = 0; m_karts != nullptr && i < m_karts->count(); ++i) {
    if ((*m_karts)[i] != kart) continue;
    m_karts->remove(i);
    kart->setIndex(Kart::kRemovedIndex);
    --m_kartCount;
    // The later karts move down one place: their indices follow, so getKart(kartIndex) holds.
    for (uint32_t j = i; j < m_karts->count(); ++j) (*m_karts)[j]->setIndex(static_cast<int32_t>(j));
    // An emptied list gets the same capacity settings that create() gave it.
    if (m_karts->isEmpty()) (void)m_karts->setCapacity(0, KtVector<Kart*>::kUnbounded);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// There is no check for duplicates, unlike registerKart(): a component added twice is listed twice
// and has to be removed twice.
KtErrorCode KartSystem::addTo(uint32_t list, KtGameComponent* component) {
  KT_FAIL_IF(m_lists[list] == nullptr, KtErr::kNoMemory, "KartSystem: no component list");
  return m_lists[list]->append(component);
}

// Takes out the first occurrence and reports kNotFound if there is none or the list is gone, so
// removing after shutdown() does no harm to the lists.
KtErrorCode KartSystem::removeFrom(uint32_t list, KtGameComponent* component) {
  ComponentList* l = m_lists[list];
  for (uint32_t i = 0; l != nullptr && i < l->count(); ++i) {
    if ((*l)[i] != component) continue;
    l->remove(i);
    if (l->isEmpty()) (void)l->setCapacity(0, ComponentList::kUnbounded);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// The numbers fix what each list holds: 0 animation components, 1 driver components, 2 spline jump
// triggers. update() relies on the last.
KtErrorCode KartSystem::addAnimationComponent(KtGameComponent* c) { return addTo(0, c); }
KtErrorCode KartSystem::removeAnimationComponent(KtGameComponent* c) { return removeFrom(0, c); }
KtErrorCode KartSystem::addDriverComponent(KtGameComponent* c) { return addTo(1, c); }
KtErrorCode KartSystem::removeDriverComponent(KtGameComponent* c) { return removeFrom(1, c); }
KtErrorCode KartSystem::addSplineJumpTrigger(KtGameComponent* c) { return addTo(2, c); }
KtErrorCode KartSystem::removeSplineJumpTrigger(KtGameComponent* c) { return removeFrom(2, c); }

void KartSystem::bindMessages() {
  if (m_netMessagesBound) return;
  NetworkMessageRouter& router = NetworkMessaging::get().router();
  // The second set is tried only if the first registered, and the flag is set only when both did.
  // On failure the first set is withdrawn below, so the karts' messages are not half handled.
  m_netMessagesBound = m_netMessages.registerHandlers(router) == 0 && m_raceSyncMessages.registerHandlers(router) == 0;
  if (m_netMessagesBound) return;
  m_netMessages.unregisterHandlers(router);
  KtLog::warning("GAME", "KartSystem: the karts' messages have other handlers; they are not handled here\n");
}

void KartSystem::unbindMessages() {
  if (m_netMessagesBound) {
    m_netMessages.unregisterHandlers(NetworkMessaging::get().router());
    m_raceSyncMessages.unregisterHandlers(NetworkMessaging::get().router());
  }
  m_netMessagesBound = false;
}

// An index without a kart is ignored and nothing is sent.
void KartSystem::sendKartTransform(int32_t index, const KtMatrix4& transform) {
  if (const Kart* kart = getKart(index)) KartNetMessages::sendKartTeleport(kart, transform);
}

void KartSystem::disableControls() {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->setControlsEnabled(0);
}

// Does nothing when already subscribed, so a second world load does not put the delegates on the
// bus twice. With no bus it also returns 0, but m_subscribed stays false.
KtErrorCode KartSystem::onRaceLoaded() {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr || m_subscribed) return 0;
  for (uint32_t i = 0; i < kEventCount; ++i)
    if (KtErrorCode code = bus->subscribe(kEvents[i], &m_delegates[i])) {
      // Undoes the ones that succeeded: if event 3 fails, 0, 1 and 2 are unsubscribed.
      // m_subscribed is still false then, so onRaceUnloaded() would not do it.
      for (uint32_t j = 0; j < i; ++j) bus->unsubscribe(m_delegates[j].hash, &m_delegates[j]);
      return KT_FAIL(code, "KartSystem: cannot subscribe to %s", kEvents[i]);
    }
  m_subscribed = true;
  return 0;
}

// Reached from world unload, shutdown() and the destructor; after the first call the flag makes
// the others return at once.
void KartSystem::onRaceUnloaded() {
  MessageSystem* bus = MessageSystem::get();
  if (!m_subscribed) return;
  for (MessageDelegate& d : m_delegates)
    if (bus != nullptr) bus->unsubscribe(d.hash, &d);
  m_subscribed = false;
}

void KartSystem::subscribeWorldEvents() {
  static constexpr const char* kWorldEvents[3] = {"WORLD_LOAD_END", "WORLD_UNLOAD_BEGIN", "WORLD_LOAD_BEGIN"};
  MessageSystem* bus = MessageSystem::get();
  // Delegates that already have a hash are skipped, so calling this again retries just those that
  // failed.
  for (uint32_t i = 0; i < 3 && bus != nullptr; ++i)
    if (m_worldDelegates[i].hash == 0 && bus->subscribe(kWorldEvents[i], &m_worldDelegates[i]) != 0)
      KtLog::warning("GAME", "KartSystem: \"%s\" will not be heard; a loaded race's karts stay deaf to it\n", kWorldEvents[i]);
}

void KartSystem::onWorldLoadEnd(MessageRecord*) {
  // One body a step in turn would be re-orthonormalised, at a place in the turn that depends on
  // how many steps loading took and on the world's other bodies: every body each step instead,
  // so a race is the same whatever its load and its workers.
  if (m_physicsWorld != nullptr) m_physicsWorld->setOrthonormaliseEveryStep(true);
  // Before the race initialises and spawns its karts: their progress is sized by the route. The
  // menus' tracks all race on the test track's circuit.
  // Without them the route runs along the centre line, from the grid's first kart when there is one.
  const Kart* first = getKart(0);
  // The matrix is copied so that its address can be passed on; without a first kart a null pointer
  // goes instead and the default value is not used.
  const KtMatrix4 grid = first != nullptr ? first->getPhysics().getTransform() : KtMatrix4();
  // The centre line is a fallback, built only when loading the track spaces fails. A race left
  // without either route still goes on to subscribe to its messages.
  if (!KartSampleGrid::loadTrackSpaces() && !KartSampleGrid::buildCentreLineRoute(first != nullptr ? &grid : nullptr))
    KtLog::warning("GAME", "KartSystem: the race has no route; laps will not count\n");
  if (onRaceLoaded() != 0) KtLog::warning("GAME", "KartSystem: the race's karts hear no race messages\n");
}

void KartSystem::onWorldUnloadBegin(MessageRecord*) { onRaceUnloaded(); }

void KartSystem::onWorldLoadBegin(MessageRecord*) {
  // The race's sound scene before its banks load: the test track's, whose circuit every race
  // runs on; no race mode's, so the music plays the track's own.
  if (AudioGameSystem* audio = AudioGameSystem::get()) audio->setRaceScene("kart_test", "");
}

// Serves both RACE_FLOW_ENTER and RACE_FLOW_RESTART. Controls are switched off last, after every
// kart's restart, and stay off until onRaceFlowStart() gives them back.
void KartSystem::onRaceFlowRestart(MessageRecord*) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->restartForRace();
    it.current->setWetTyres(false);
  }
  // The hints start over once every kart is back.
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->getTutorialModule().reset();
  disableControls();
}

// Every kart has its controls before the first one starts its race, so startRace() finds the whole
// field enabled.
void KartSystem::onRaceFlowStart(MessageRecord*) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->setControlsEnabled(1);
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->startRace();
    // The green light: automatic throttle from now on, and the idle time starts over.
    it.current->getInput().autoAccelerate = true;
    it.current->getInput().reset();
  }
}

// Undone in part by onPodiumEnd(), which clears the finished flag but does not return the
// controls; the next race start does that.
void KartSystem::onPodiumBegin(MessageRecord*) {
  disableControls();
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->setFinished(true);
    it.current->getTailwindEffect().stop();
  }
}

void KartSystem::onPodiumEnd(MessageRecord*) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) it.current->setFinished(false);
}

// Gathers the cameras' frusta, then gives each kart its nearest distance, whether it is seen,
// whether to animate, and two low-detail flags. At most eight views count; further viewports are
// ignored.
void KartSystem::updateVisibility() {
  constexpr uint32_t kMaxViews = 8;
  KartViewFrustum frusta[kMaxViews];
  uint32_t views = 0;
  const uint32_t count = m_viewports != nullptr ? m_viewports->getViewportCount() : 0;
  // The index moves on only when a frustum was set, so a rejected viewport's slot is reused by the
  // next one.
  for (uint32_t i = 0; i < count && views < kMaxViews; ++i)
    if (frusta[views].set(*m_viewports->getViewport(i))) ++views;  // a lens without projection sees nothing
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    // A kart is tested as a single point, its world position, so it can count as unseen while part
    // of its model is still in view.
    const KtVector4& p = kart.getWorldTransform()->col[3];
    bool seen = false;
    // With no views the distance stays at this value, so both detail flags come out low unless
    // detail is forced.
    float nearest = 1e38f;
    for (uint32_t i = 0; i < views; ++i) {
      seen = seen || frusta[i].contains(p);
      // Distance is measured for every view, including those that do not contain the kart, so a
      // close kart behind a camera still counts as near.
      const float d = frusta[i].distanceTo(p);
      if (d < nearest) nearest = d;
    }
    // The override changes whether the kart animates, while seen keeps the measured result.
    const bool animate = (visibilityOverride & kForceVisibility) != 0 ? (visibilityOverride & kForcedVisible) != 0 : seen;
    const bool forced = (visibilityOverride & kForceDetail) != 0;
    const bool forcedLow = (visibilityOverride & kForcedLowDetail) != 0;
    // At a distance of 50 the first flag is false and the second true; beyond 60 both are true. A
    // forced detail level sets both alike and ignores distance.
    kart.setViewState(nearest, seen, animate, forced ? forcedLow : nearest > 60.0f, forced ? forcedLow : nearest > 40.0f);
  }
}

void KartSystem::logKarts() const {
  KtLog::outputArgs("GAME", "KartSystem: %d karts\n", m_kartCount);
  for (int32_t i = 0; i < m_kartCount; ++i) logKart(*(*m_karts)[i]);
}

void KartSystem::logKart(const Kart& kart) {
  const Entrant* entrant = kart.getEntrant();
  // The id, slot and name all come from the entrant, so a kart without one gets a shorter line.
  if (entrant == nullptr) {
    KtLog::outputArgs("GAME", "Kart %d: no entrant, class row %d, blend %.3f, damage %.2f, drift %d, assist %.3f, effects %llx\n",
                      kart.getIndex(), kart.getClassIndex(), kart.getParameters().classBlend, kart.getDamage().getDamageRatio(),
                      kart.getHandling().drift.state, kart.getHandling().steeringAssist.m_steeringCorrection,
                      static_cast<unsigned long long>(kart.getVfx().active));
    return;
  }
  KtLog::outputArgs("GAME",
                    "Kart %d: entrant %u (slot %d, %s), class row %d, blend %.3f, damage %.2f, drift %d, assist %.3f, "
                    "effects %llx\n",
                    kart.getIndex(), entrant->id, entrant->slotIndex, entrant->kartName, kart.getClassIndex(),
                    kart.getParameters().classBlend, kart.getDamage().getDamageRatio(), kart.getHandling().drift.state,
                    kart.getHandling().steeringAssist.m_steeringCorrection, static_cast<unsigned long long>(kart.getVfx().active));
}

// Without a system, current is null and a loop over the karts ends before its first step.
void KartIterator::begin() {
  index = 0;
  system = KartSystem::get();
  current = system != nullptr ? system->getKart(0) : nullptr;
}

// The walk goes by index, not by pointer. If the kart at index 1 is unregistered during its turn,
// the next one moves down to 1 and is skipped when the walk goes on to 2.
void KartIterator::next() {
  ++index;
  current = system != nullptr ? system->getKart(index) : nullptr;
}

// Makes an iterator standing on the given kart. A null kart gets index -1 and a null current,
// which is what a finished walk's current also holds.
KartIterator KartIterator::end(Kart* kart) {
  KartIterator it;
  it.current = kart;
  it.index = kart != nullptr ? kart->getIndex() : -1;
  it.system = KartSystem::get();
  return it;
}

// Matches each kart's local player with the input assignment of the same player index. Karts with
// no player, or whose player is not local, are passed over.
void KartSystem::bindPlayerInputs() {
  if (inputModule == nullptr || inputModule->getInputSystem() == nullptr) return;
  for (int32_t i = 0; i < m_kartCount; ++i) {
    Kart* kart = getKart(i);
    const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
    const Player* player = entrant != nullptr ? entrant->player : nullptr;
    if (player == nullptr || !player->isLocal()) continue;
    KtInputPlayer* input = nullptr;
    // The search stops at the first match through the test of input in the loop condition.
    for (uint32_t n = 0; n < inputModule->getInputAssignmentCount() && input == nullptr; ++n)
      if (KtInputPlayer* candidate = inputModule->getInputAssignment(n);
          candidate != nullptr && candidate->getPlayerIndex() == static_cast<int32_t>(player->localIndex))
        input = candidate;
    // A missing assignment is logged and affects this kart alone; its action map keeps the player
    // it had.
    if (input == nullptr) {
      KtLog::outputArgs("GAME", "Kart %d: local player %u has no input of its own\n", i, player->localIndex);
      continue;
    }
    // A player given no device yet keeps what its context holds; a refusal is logged there.
    const KtInputControlId& device = input->getControlSet();
    // The line is logged only when a device was set and binding it succeeded. The action map below
    // gets its player in either case.
    if (input->hasControlSet() && inputModule->getInputSystem()->bindPlayerDevice(input->getInputId(), device) == 0)
      KtLog::outputArgs("GAME", "Kart %d: local player %u drives with %s #%d\n", i, player->localIndex, device.device.c_str(),
                        device.index);
    if (KtInputComponent* component = kart->getInput().actionMap) component->setPlayer(input);
  }
}

// Inputs are bound first for all karts; each kart is then made local or a replica according to its
// entrant, and last the players' devices are refreshed. Karts without an entrant keep their state.
void KartSystem::prepareKartsForRace() {
  bindPlayerInputs();
  for (int32_t i = 0; i < m_kartCount; ++i) {
    Kart* kart = getKart(i);
    const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
    if (entrant == nullptr) continue;
    // Both conditions are needed: an entrant marked as locally controlled but remote is still
    // treated as a replica.
    const bool local = entrant->locallyControlled && !entrant->isRemote();
    // Karts already in the right state are skipped, so the send ticket is given up only on the
    // change from local to replica and repeated calls log nothing new.
    if (local == kart->isLocal()) continue;
    kart->setLocal(local);
    // a replica sends nothing; its ticket would hold a place in the limiter's queues
    if (!local) (void)kart->getNetSendTicket().unregister();
    KtLog::outputArgs("GAME", "Kart %d: %s\n", i, local ? "simulated here" : "follows its peer's states");
  }
  // the karts have their players: every local player reads this device's input again
  DeviceGameSystem* devices = owner != nullptr ? owner->getDeviceGameSystem() : nullptr;
  if (const PlayersSystem* players = PlayersSystem::get(); devices != nullptr && players != nullptr)
    devices->refreshPlayerDevices(*players);
}
