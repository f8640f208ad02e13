// The game system that owns the list of karts and steps them once a frame, decides which karts
// each camera sees, registers the kart component factory and the surface blocks, and answers
// the race-flow events that concern every kart. KartIterator walks the karts in index order.
#pragma once

#include "base/containers/kt_vector.h"
#include "kart/kart_ai_view.h"
#include "kart/kart_input.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_view_camera.h"
#include "progression/entrants/race_sync_messages.h"
#include "framework/message_system.h"
#include "framework/network/net_race_coordinator.h"
#include "game_subsystem.h"

#include <cstdint>

class AIManagerSystem;
class DeviceGameSystem;
class KtAnimMorphemeModule;
class KtConfigStore;
class GameModule;
class Kart;
class KtGameComponent;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtInputSystemModule;
struct KartFrameTrace;
class KtPhysicsMaterialLibrary;
class KtPhysicsWorld;
class KtViewportManagerModule;
class RaceManagerSystem;
struct KtMatrix4;

class KartRaceDriver;

class KartEffects;

class KartModelObject;
class KtWorldObjectControlModule;
class KartSystem : public GameSubsystem, public NetRaceKartPreparer {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr float kMaxFrameTime = 0.1f;
  static constexpr uint32_t kEventCount = 15;
  // visibilityOverride bits: 0x2 forces the visibility result to bit 0x4, 0x8 the detail to 0x10.
  static constexpr uint32_t kForceVisibility = 0x2, kForcedVisible = 0x4, kForceDetail = 0x8, kForcedLowDetail = 0x10;

  // GameModule's maker for "KartSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's kart system (set by the constructor); null when none.
  static KartSystem* get();
  // The race as the AI drivers read it; the areas above add what they show the drivers to it.
  KartAIView& getAIView() { return m_aiView; }

  KartSystem();
  ~KartSystem() override;

  // Takes UPDATE/SYSTEM_MODULES and UPDATE/KARTS (14 without either), creates the lists and
  // registers the surface blocks with the physics materials.
  [[nodiscard]] KtErrorCode initialise() override;
  // Registers the "Kart" component factory (it stays registered for the world's karts).
  [[nodiscard]] KtErrorCode postInitialise() override;
  void activate() override;
  // dt capped at 0.1 s; visibility, then every kart's step in index order.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The game's collision filter on world (after the physics module cleared group 0 with 0):
  // karts' world boxes (1) meet the track (0), their kart boxes (6) only each other and group 4.
  [[nodiscard]] static KtErrorCode installCollisionTable(KtPhysicsWorld& world);
  // initialise's second half over given pools, for fixtures; 14 when either is null.
  [[nodiscard]] KtErrorCode create(KtIAllocPool* modules, KtIAllocPool* karts, KtPhysicsMaterialLibrary* materials);
  void setViewports(KtViewportManagerModule* viewports) { m_viewports = viewports; }
  void setDefinitions(KtGameObjectDefinitions* definitions) { m_definitions = definitions; }

  // Null when index is not below the list size.
  Kart* getKart(int32_t index) const;
  int32_t getKartCount() const { return m_kartCount; }
  // False where the device discards drawing: presentation nothing reads (a wheel's spin) is left out.
  bool drawsScenes() const { return m_drawsScenes; }
  // The first listed kart of that entrant id; null when none.
  Kart* findKartByEntrantId(uint32_t id) const;
  // Viewport 0's chase camera: on the kart of viewport 0's entrant while a loaded race has karts.
  KartViewCamera& viewCamera() { return m_viewCamera; }
  // The kart the game looks at when no viewport shows one (kept as an index, so a kart that goes
  // leaves no stale pointer); null when none is set or the index is past the list.
  void setFocusKart(int32_t index) { m_focusKart = index; }
  Kart* getFocusKart() const { return m_focusKart >= 0 ? getKart(m_focusKart) : nullptr; }
  // The new count, or 12 when the list cannot grow (the kart is not listed). A listed kart
  // changes nothing. The kart's index becomes the old count.
  [[nodiscard]] KtErrorCode registerKart(Kart* kart);
  // Removes the kart keeping the others' order and renumbers the karts after it; its index
  // becomes 15. 2 when absent.
  [[nodiscard]] KtErrorCode unregisterKart(Kart* kart);
  // The three component lists that step around the animation runtime; 12 when full, 2 absent.
  [[nodiscard]] KtErrorCode addAnimationComponent(KtGameComponent* component);
  [[nodiscard]] KtErrorCode removeAnimationComponent(KtGameComponent* component);
  [[nodiscard]] KtErrorCode addDriverComponent(KtGameComponent* component);
  [[nodiscard]] KtErrorCode removeDriverComponent(KtGameComponent* component);
  [[nodiscard]] KtErrorCode addSplineJumpTrigger(KtGameComponent* component);
  [[nodiscard]] KtErrorCode removeSplineJumpTrigger(KtGameComponent* component);
  // The karts' race messages on the game's router (initialise and shutdown call them): offline
  // too, as lapped, overtake and reset messages are delivered here.
  void bindMessages();
  void unbindMessages();
  // Sends the kart-teleport message for the kart at index.
  void sendKartTransform(int32_t index, const KtMatrix4& transform);
  // Controls off on every kart.
  void disableControls();
  // The coordinator's preparation of a race (installed on it at initialise): each local player's
  // input is bound to its kart first (bindPlayerInputs); then a kart is simulated here when its
  // entrant is (a remote player's never), the others follow their peers' states and send none.
  // A kart without an entrant keeps its flag.
  void prepareKartsForRace() override;
  // In kart order, a kart whose entrant has a player of this device: the player's input context
  // reads the device the input module gave that player and no other, and the kart's input
  // component (where its object has one) reads that player.
  void bindPlayerInputs();
  // The race world came and goes: the event subscriptions live in between.
  [[nodiscard]] KtErrorCode onRaceLoaded();
  void onRaceUnloaded();
  // The loading state's race world: the karts hear the race from its load to its unload.
  void onWorldLoadEnd(MessageRecord*);
  void onWorldUnloadBegin(MessageRecord*);
  void onWorldLoadBegin(MessageRecord*);
  void subscribeWorldEvents();
  // Writes every kart's inViewport and cameraDistance from the viewports' cameras.
  void updateVisibility();
  // One line a kart (index, entrant, class row, blend) on the "GAME" channel.
  void logKarts() const;
  static void logKart(const Kart& kart);

  bool hasLists() const { return m_karts != nullptr; }
  uint32_t getStepSerial() { return ++m_stepSerial; }
  // The world the karts' bodies live in (the physics module's, or a fixture's).
  void setPhysicsWorld(KtPhysicsWorld* world) { m_physicsWorld = world; }
  KtPhysicsWorld* getPhysicsWorld() const { return m_physicsWorld; }
  uint32_t visibilityOverride = 14;
  // The pool the karts' states come from (the kart pool; null before the lists exist).
  KtIAllocPool* getStatePool() const { return m_kartPool; }
  // The systems the karts ask each frame, found once at initialise (fixtures set them).
  AIManagerSystem* aiManager = nullptr;
  // The local players' input (found at initialise; fixtures set it); null: nothing is bound.
  KtInputSystemModule* inputModule = nullptr;
  // Makes ai the karts' AI manager and hands it the AI's view of these karts (null: none).
  void attachAI(AIManagerSystem* ai);
  RaceManagerSystem* raceManager = nullptr;
  // The application's configuration the karts read their switches from (found at initialise;
  // fixtures set it); null keeps every default.
  KtConfigStore* config = nullptr;
  // A fixture's morpheme module, stepped in the presentation step when there is no game module.
  KtAnimMorphemeModule* animationModule = nullptr;
  // A test's record handed to every kart that initialises from now on; null records nothing.
  KartFrameTrace* newKartTrace = nullptr;
  // The device readings a player's kart on this device steers by, latched as the karts' frame
  // ends (each step steers by those of the frame before, as the recorded drives are timed);
  // null without a device system.
  const KartInputGlue* deviceReadings() const { return m_devices != nullptr ? &m_deviceReadings : nullptr; }
  // The device system the readings come from (found at initialise; fixtures set it).
  void setDevices(const DeviceGameSystem* devices) { m_devices = devices; }
  // The karts' effects (null before initialise or without the world-object modules).
  KartEffects* getEffects() const { return m_effects; }
  uint32_t animationComponentCount() const { return m_lists[0] != nullptr ? m_lists[0]->count() : 0; }
  // The world-object control the karts spawn their model objects through (found at initialise;
  // fixtures set it); null spawns nothing.
  KtWorldObjectControlModule* worldObjectControl = nullptr;
  // A "RenderModel" of the slipstream model, hidden; the code of a failed spawn (out stays empty).
  [[nodiscard]] KtErrorCode spawnSlipstreamModel(KartModelObject& out);
  // An "AnimatedRModel" of the model, its clip played once, hidden; the code of a failed spawn.
  [[nodiscard]] KtErrorCode spawnAnimatedModel(KartModelObject& out, const char* modelUri, const char* animUri);

private:
  using ComponentList = KtVector<KtGameComponent*>;
  KartAIView m_aiView{this};
  [[nodiscard]] KtErrorCode addTo(uint32_t list, KtGameComponent* component);
  [[nodiscard]] KtErrorCode removeFrom(uint32_t list, KtGameComponent* component);
  void destroyLists();
  void onRaceFlowRestart(MessageRecord* record);
  void onRaceFlowStart(MessageRecord* record);
  void onPodiumBegin(MessageRecord* record);
  void onPodiumEnd(MessageRecord* record);
  void onNothing(MessageRecord*) {}
  // The animation controllers, the drivers, one step of the networks, then the controllers' root
  // motion and the drivers' places (kart/presentation/kart_presentation_step.cpp).
  void updatePresentation(float dt);
  // A loaded race's viewport-0 camera follows its player's kart; a race gone takes it off.
  void updateViewCamera();
  KartViewCamera m_viewCamera;

  KtIAllocPool* m_modulePool = nullptr;
  KtIAllocPool* m_kartPool = nullptr;
  KtVector<Kart*>* m_karts = nullptr;
  int32_t m_kartCount = 0;
  int32_t m_focusKart = -1;
  ComponentList* m_lists[3] = {};  // animation components, driver components, spline-jump triggers
  MessageDelegate m_delegates[kEventCount];
  // "WORLD_LOAD_END" and "WORLD_UNLOAD_BEGIN": a race world loaded by the loading state.
  MessageDelegate m_worldDelegates[3];
  KtViewportManagerModule* m_viewports = nullptr;
  KtPhysicsMaterialLibrary* m_materials = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  bool m_subscribed = false;
  uint32_t m_stepSerial = 0;
  KtPhysicsWorld* m_physicsWorld = nullptr;
  KartRaceDriver* m_programRace = nullptr;  // the command line's race, when it was asked for
  KartRaceDriver* m_raceLog = nullptr;      // the kart log's watch over the races, when a log was asked for
  KartEffects* m_effects = nullptr;        // the effect pool and the karts' effect controllers
  const DeviceGameSystem* m_devices = nullptr;
  KartInputGlue m_deviceReadings;
  KartNetMessages m_netMessages;           // the karts' race messages, on the game's router
  RaceSyncMessages m_raceSyncMessages;     // the entrants' points and away state, the same way
  bool m_netMessagesBound = false;
  bool m_drawsScenes = true;  // the renderer's answer, taken each presentation step
  friend struct KartTestAccess;
};

// Inline: the computer drivers and the karts ask for karts by index many times a step.
inline Kart* KartSystem::getKart(int32_t index) const {
  return m_karts != nullptr && index >= 0 && static_cast<uint32_t>(index) < m_karts->count() ? (*m_karts)[index] : nullptr;
}

// A walk over the karts in index order, from begin until current is end(nullptr).current (null).
struct KartIterator {
  Kart* current = nullptr;
  int32_t index = 0;
  KartSystem* system = nullptr;

  void begin();
  void next();
  // A walk already begun.
  static KartIterator first() {
    KartIterator it;
    it.begin();
    return it;
  }
  // The end marker of kart: its index (-1 for null) and the kart itself.
  static KartIterator end(Kart* kart);
};
