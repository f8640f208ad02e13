// The game system that owns the computer drivers: one per kart index and the race context that
// coordinates them. It follows the race flow on the message bus, switches on the drivers of the
// karts no player drives, forwards kart events to them and hands their inputs to the karts. A
// test driver (a scripted function per kart index) may stand in for a driver's inputs.
#pragma once

#include "game_subsystem.h"
#include "message_system.h"

#include <cstdint>

class AIDriver;
class AIRaceContext;
class AIRaceView;
class AIWorldSystem;
class KtIAllocPool;
class KtScriptContext;
class Kart;

class AIManagerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kMaxDrivers = 12;
  static constexpr uint32_t kEvents = 18;
  static constexpr const char* kScriptGlobal = "__AI";
  static constexpr const char* kTypeName = "AIManagerSystem";  // also the script metatable's name
  // What a driver asks of its kart this frame.
  struct Outputs {
    float steer = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    bool forwardFire = false;
    bool backwardFire = false;
    bool use = false;
    bool drop = false;
  };
  // A test driver: writes the kart's controls for the frame.
  using Script = void (*)(void* context, const Kart& kart, Outputs& out);

  // GameModule's maker for "AIManagerSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  explicit AIManagerSystem(KtIAllocPool* heap = nullptr);
  ~AIManagerSystem() override;

  // Takes UPDATE/AI_SYSTEM and UPDATE/AI (14 without them), makes the drivers, publishes "__AI"
  // in the game's script state and hears the race flow.
  [[nodiscard]] KtErrorCode initialise() override;
  // initialise's second half over given pools, for fixtures: 12 when a driver cannot be made.
  [[nodiscard]] KtErrorCode create(KtIAllocPool* systemPool, KtIAllocPool* aiPool, AIWorldSystem* world);
  // The race context reads its game values.
  void activate() override;
  // While updating: the race context, then the twelve drivers in index order.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // A userdata holding this system, with the class metatable, as the global "__AI"; made inside a
  // protected call, so a state out of memory answers 12 (logged) instead of ending the process.
  [[nodiscard]] KtErrorCode publishScriptHandle(KtScriptContext& context);
  // What the drivers read of the race (the kart area hands it over; null: none).
  void setRaceView(AIRaceView* view) { m_view = view; }
  AIRaceView* getRaceView() const { return m_view; }

  void prepareDrivers();
  // Each computer entrant's level, pacing, spread place and star start (at the race flow's
  // initialisation, after the drivers are linked); nothing without the view's entrants.
  void allocateLevels();
  // Activates the drivers of the karts the AI drives; missingOnly: only those not yet active.
  void startDrivers(bool missingOnly);
  void setDriverActive(int32_t kartIndex, bool active);
  // A test driver or an active driver drives the kart.
  bool isDriverActive(int32_t kartIndex) const;
  void resetDriverForKart(int32_t kartIndex);
  // The kart's controls: the test driver's when it has one (and kart is given), else its driver's inputs.
  void getDriverInputs(const Kart* kart, int32_t kartIndex, Outputs& out) const;
  // script null takes the test driver away; indices outside 0..11 are ignored.
  void setScriptedDriver(int32_t kartIndex, Script script, void* context);

  void onPowerupCollected(int32_t kartIndex);
  void onPowerupCleared(int32_t kartIndex);
  void onKartHit(int32_t kartIndex, int32_t kind);

  // Null past 0..11 or before the drivers are made.
  AIDriver* getDriver(int32_t index) const;
  AIRaceContext* getRaceContext() const { return m_raceContext; }
  KtIAllocPool* getAiPool() const { return m_aiPool; }
  AIWorldSystem* getWorldSystem() const { return m_world; }
  bool isUpdating() const { return updating != 0; }
  bool hasStarted() const { return started != 0; }
  int32_t getStartMode() const { return startMode; }
  // The event names in subscription order (for the log and the tests).
  static const char* getEventName(uint32_t index);

  uint8_t disableAIOnRaceStart = 0;  // kept; nothing reads it

private:
  void subscribe();
  void unsubscribe();
  void destroyDrivers();
  void prepareKartSlots();
  void deactivateAll(const char* why);
  void onEvent(MessageRecord* record);
  void onFlowEvent(uint32_t event, MessageRecord* record);
  void onKartEvent(uint32_t event, MessageRecord* record);
  int32_t kartIndexOf(uint32_t event, MessageRecord* record) const;
  void restartDistributed();

  KtIAllocPool* m_heap;
  uint8_t updating = 0;
  uint8_t started = 0;
  KtIAllocPool* m_systemPool = nullptr;
  KtIAllocPool* m_aiPool = nullptr;
  AIRaceContext* m_raceContext = nullptr;
  AIDriver* m_drivers[kMaxDrivers] = {};
  MessageDelegate m_subscriptions[kEvents];
  int32_t startMode = 2;
  AIWorldSystem* m_world = nullptr;
  AIRaceView* m_view = nullptr;
  Script m_scripts[kMaxDrivers] = {};
  void* m_contexts[kMaxDrivers] = {};
};
