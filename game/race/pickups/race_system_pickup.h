// The race system behind the track's pick-ups: it makes their components, drives them every frame,
// animates one colour scheme per pick-up kind (the glowing button, cylinder and body read their
// colours from it), keeps the track's one finish line, and plays the short pick-up effect from
// eight reused instances. It also hears the pick-ups' network messages.
#pragma once

#include "base/containers/kt_vector.h"
#include "framework/game_stand_in_systems.h"
#include "progression/unlocks/unlock_pickup_queries.h"

#include <cstdint>

class FinishLineComponent;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtRnCommandChannel;
class NetworkMessaging;
class ParticleEffectList;
class ParticleEffectRecord;
class PickupComponentBase;
struct GameValueEntry;
struct NetworkMessage;

// A kind's colour values: handles into the game values, in their field order.
struct PickupColourScheme {
  static constexpr uint32_t kColours = 10;
  const GameValueEntry* colours[kColours] = {};
  const GameValueEntry* changeTime = nullptr;
  const GameValueEntry* steadyTime = nullptr;
  const GameValueEntry* count = nullptr;
  const GameValueEntry* enableButton = nullptr;
  const GameValueEntry* enableCylinder = nullptr;
  const GameValueEntry* enableObject = nullptr;
  const GameValueEntry* buttonColour = nullptr;
  const GameValueEntry* cylinderColour = nullptr;
  const GameValueEntry* objectColour = nullptr;
};

// Where a scheme's cycle stands, and the three colours the models read.
struct PickupColourState {
  float from[4] = {};
  float to[4] = {};
  uint32_t target = 0;
  float current[4] = {};
  float button[4] = {};
  float cylinder[4] = {};
  float object[4] = {};
  float timer = 0.0f;
  uint8_t changing = 0;
  uint8_t broken = 0;  // the cycle met a colour the data lacks: fixed colours only
};

class RaceSystemPickup : public RaceGameSubsystem, public UnlockPickupQueries {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kSchemes = 9;
  static constexpr uint32_t kEffectSlots = 8;
  // The collection instances of the schemes, by index.
  static const char* schemeName(uint32_t index);

  explicit RaceSystemPickup(KtIAllocPool* heap = nullptr);
  ~RaceSystemPickup() override;
  // The maker the program installs for GameModule's "RaceSystemPickup"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's pick-up race system, null when none exists.
  static RaceSystemPickup* get();

  // The effect list, "WORLD_LOAD_END" (first of its subscribers) and messages 65-67.
  [[nodiscard]] KtErrorCode initialise() override;
  // The component factories of the pick-up kinds and the finish line.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // The nine schemes and the pick-ups' game values.
  void activate() override;
  // Colours, then the finish line, then every pick-up in registration order.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // The race events; the colour states and effect start times from the beginning.
  void onRaceActivate() override;
  // The effect instances go; the race events are no longer heard.
  void onRaceDeactivate() override;

  // Fills scheme index from the "PickupColours" collection instance (nothing for an invalid one).
  void loadColourSchemes();
  // The process's system's scheme (an empty one without a system); its handles live as long as
  // the game values they were taken from.
  static const PickupColourScheme& getColourScheme(uint32_t index);
  const PickupColourState& getColourState(uint32_t index) const { return colourStates[index < kSchemes ? index : 0]; }
  void resetColourStates();
  void updateColours(float dt);

  // 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode registerPickup(PickupComponentBase* pickup);
  // 2 when absent (nothing changes).
  [[nodiscard]] KtErrorCode unregisterPickup(PickupComponentBase* pickup);
  uint32_t getPickupCount() const { return m_pickups.count(); }
  PickupComponentBase* getPickup(uint32_t i) const { return i < m_pickups.count() ? m_pickups[i] : nullptr; }
  // What the unlock monitors read of the pick-ups.
  uint32_t pickupCount() const override { return getPickupCount(); }
  const KtVector4* pickupPosition(uint32_t i) const override;
  // The registered pick-up of that placement id, null when none.
  PickupComponentBase* findPickup(int32_t placementId) const;
  void setFinishLine(FinishLineComponent* line) { m_finishLine = line; }
  // Only when it holds that component.
  void clearFinishLine(FinishLineComponent* line) {
    if (m_finishLine == line) m_finishLine = nullptr;
  }
  FinishLineComponent* getFinishLine() const { return m_finishLine; }
  // Every pick-up available again at once, then the finish line's reset.
  void resetAll();

  // The slot whose start is oldest (lowest on ties) takes the effect; its instance, when it has
  // one, moves there and starts. The slot used.
  uint32_t playPickupEffect(const KtMatrix4& transform);
  // The eight instances of the effect named by the game values (none without a render channel).
  void createEffects();
  void destroyEffects();
  uint32_t getEffectStart(uint32_t slot) const { return slot < kEffectSlots ? m_effectStarts[slot] : 0; }

  // Tests and the program: the definitions, render channel, messaging and millisecond clock used.
  void setDefinitions(KtGameObjectDefinitions* defs) { m_defs = defs; }
  void setEffectChannel(KtRnCommandChannel* channel) { m_channel = channel; }
  // Handlers already registered move to the new device's router.
  void setNetwork(NetworkMessaging* network);
  void setClock(uint32_t (*clockMs)()) { m_clockMs = clockMs; }

  // The receivers, as the router calls them.
  void onCollectMessage(const NetworkMessage& message);
  void onReleaseMessage(const NetworkMessage& message);
  void onPitRepairMessage(const NetworkMessage& message);

private:
  void onLoadEnd(MessageRecord*);
  void onRaceRestart(MessageRecord*) { resetAll(); }
  void onRaceOther(MessageRecord*) {}
  void subscribeRace(bool on);
  void registerMessages(bool on);
  void nextTarget(uint32_t scheme);

  KtIAllocPool* m_heap;
  KtGameObjectDefinitions* m_defs = nullptr;
  KtRnCommandChannel* m_channel = nullptr;
  NetworkMessaging* m_network = nullptr;
  bool m_handlersRegistered = false;
  bool m_factoriesRegistered = false;
  uint32_t (*m_clockMs)() = nullptr;
  const GameValueEntry* m_effectName = nullptr;
  ParticleEffectList* m_effects = nullptr;
  ParticleEffectRecord* effectSlots[kEffectSlots] = {};
  uint32_t m_effectStarts[kEffectSlots] = {};
  PickupColourScheme m_schemes[kSchemes];
  PickupColourState colourStates[kSchemes];
  FinishLineComponent* m_finishLine = nullptr;
  KtVector<PickupComponentBase*> m_pickups;
  MessageDelegate m_loadEnd{MessageDelegate::Callback::fromMember(this, &RaceSystemPickup::onLoadEnd), 0};
  MessageDelegate m_raceEvents[6];
};
