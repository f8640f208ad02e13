// The damage race system: makes kart damage count in the races whose mode runs it; the karts read
// its active flag through the process's instance. It keeps the pit lanes and the pit-warning
// triggers and points of the track, drives them every frame and pools the repair objects.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "framework/game_stand_in_systems.h"
#include "kart/race_damage_state.h"

#include <cstdint>

struct DamageFactories;
class DamagePitWarningPoint;
class DamagePitWarningTrigger;
class KtGameObjectDefinitions;
class KtIAllocPool;
class PitLaneComponent;

class RaceSystemDamage : public RaceGameSubsystem, public RaceDamageState {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxWarningPoints = 4;
  static constexpr uint32_t kPitGateEffect = 7;  // the effect spawner's "PitGateEnter"

  explicit RaceSystemDamage(KtIAllocPool* heap = nullptr);
  ~RaceSystemDamage() override;
  // The maker the program installs for GameModule's "RaceSystemDamage"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's damage race system, null when none exists.
  static RaceSystemDamage* get();
  // Every value 1e38: what a warning id without a point finds.
  static const KtMatrix4& noPointTransform();

  // The heaps (14 when the memory maps lack one), the registries and "WORLD_LOAD_BEGIN".
  [[nodiscard]] KtErrorCode initialise() override;
  // The factories of the warning trigger and point, the repair object and the pit lane; the last
  // failure's code, else the base's.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // The repair object's game values.
  void activate() override;
  // The warning triggers, then the pit lanes, in registration order.
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Every kart's damage counts from now on; restarts are heard; the pit lanes are switched on.
  void onRaceActivate() override;
  // The restart repair, then the pit lanes and every kart's damage off.
  void onRaceDeactivate() override;
  // A race still on when the game stops ends here, while the karts are there; the registries go.
  [[nodiscard]] KtErrorCode shutdown() override;

  // 12 when the list cannot grow (the object is then not driven); removing one never added is 2.
  [[nodiscard]] KtErrorCode addWarningTrigger(DamagePitWarningTrigger* trigger);
  [[nodiscard]] KtErrorCode removeWarningTrigger(DamagePitWarningTrigger* trigger);
  [[nodiscard]] KtErrorCode addPitLane(PitLaneComponent* lane);
  [[nodiscard]] KtErrorCode removePitLane(PitLaneComponent* lane);
  // 12 once four points are held (the point is never found).
  [[nodiscard]] KtErrorCode addWarningPoint(DamagePitWarningPoint* point);
  [[nodiscard]] KtErrorCode removeWarningPoint(DamagePitWarningPoint* point);
  // The world transform of the first registered point with that id, else noPointTransform().
  const KtMatrix4& findWarningPointPosition(uint32_t id) const;

  uint32_t getWarningTriggerCount() const { return warningTriggers != nullptr ? warningTriggers->count() : 0; }
  uint32_t getPitLaneCount() const { return pitLanes != nullptr ? pitLanes->count() : 0; }
  uint32_t getWarningPointCount() const { return m_pointCount; }
  PitLaneComponent* getPitLane(uint32_t i) const { return i < getPitLaneCount() ? (*pitLanes)[i] : nullptr; }
  // Tests and the program: the definitions the factories go to.
  void setDefinitions(KtGameObjectDefinitions* defs) { m_defs = defs; }

  // What the karts read: the active flag.
  bool damageActive() const override { return active != 0; }

  uint8_t active = 0;

private:
  // "RACE_FLOW_RESTART": damage counts again, and every kart without a damaged start is repaired.
  void onRaceRestart(MessageRecord* record);
  // "WORLD_LOAD_BEGIN": the coming world pools repair objects.
  void onLoadBegin(MessageRecord* record);
  void repairAllKarts();
  void enableAllKarts(bool on);
  void enablePitLanes(bool on);
  void unregisterFactories();

  KtIAllocPool* m_heap;
  KtIAllocPool* m_damageHeap = nullptr;
  KtGameObjectDefinitions* m_defs = nullptr;
  KtVector<DamagePitWarningTrigger*>* warningTriggers = nullptr;
  KtVector<PitLaneComponent*>* pitLanes = nullptr;
  DamagePitWarningPoint* warningPoints[kMaxWarningPoints] = {};
  uint32_t m_pointCount = 0;
  DamageFactories* m_factories = nullptr;
  bool m_factoriesRegistered = false;
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemDamage::onRaceRestart)};
  MessageDelegate m_loadBegin{MessageDelegate::Callback::fromMember(this, &RaceSystemDamage::onLoadBegin)};
};
