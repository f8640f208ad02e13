// The play modifiers' race system: it owns one instance of each of the 26 modifiers, loads
// their properties and values from the game values, applies every entrant's set when the race
// is set up, updates the sets and modifiers every frame, and marks the winner's set at the stop.
#pragma once

#include "base/time/kt_random.h"
#include "framework/game_stand_in_systems.h"
#include "progression/modifiers/play_modifiers.h"

class KtIAllocPool;

class PlayModifierSystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kModifiers = PlayModifiers::kCount;
  PlayModifierSystem();
  ~PlayModifierSystem() override;
  // The maker the program installs for GameModule's "PlayModifierSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The modifiers made from "PLAY_MODIFIER_SYSTEM" of "UPDATE" (the system's heap without one).
  [[nodiscard]] KtErrorCode initialise() override;
  // The same from the given pool (tests).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool);
  // Each modifier's properties ("ModifierProperties" instance of its name) and values.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Every entrant's set applied to its data (the race's set-up, before its systems start).
  void applyToAllEntrants();
  // The race systems stop: the system stays enabled, every set loses its mark, the first result
  // with a player and a set is marked (not in a cup before its last event), key-0 entries go.
  void onRaceDeactivate() override;
  // The modifier of that name; null for none.
  PlayModifier* find(const char* name) const;

  PlayModifier* modifiers[kModifiers] = {};
  KtRandom random{KtRandom::kDefaultSeed};

private:
  KtIAllocPool* m_heap = nullptr;
  KtIAllocPool* m_pool = nullptr;
};
