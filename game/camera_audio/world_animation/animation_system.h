// The game system of animated world objects: it takes the pools they are made from and
// registers the generic animation-network component with the karts pool.
#pragma once

#include "game_subsystem.h"
#include "world/kt_game_component.h"

class KtIAllocPool;
class KtGameObjectDefinitions;

class AnimationSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // GameModule's maker for "AnimationSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  AnimationSystem();
  ~AnimationSystem() override;
  // Takes the "SYSTEM_MODULES" and "KARTS" pools of the "UPDATE" map; enabled; 0.
  [[nodiscard]] KtErrorCode initialise() override;
  // "GenericMorpheme" on the game-object builder's definitions.
  [[nodiscard]] KtErrorCode postInitialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // The factory on defs with pool as its owner (tests, and postInitialise).
  [[nodiscard]] KtErrorCode registerFactories(KtGameObjectDefinitions& defs, KtIAllocPool* pool);
  void unregisterFactories(KtGameObjectDefinitions& defs);

  KtIAllocPool* systemModulesPool = nullptr;
  KtIAllocPool* kartsPool = nullptr;

private:
  class GenericMorphemeFactory : public KtGameComponentFactory {
  public:
    GenericMorphemeFactory();
    KtGameComponent* createComponent() override;
  };
  GenericMorphemeFactory m_genericMorpheme;
  KtGameObjectDefinitions* m_registeredOn = nullptr;
};
