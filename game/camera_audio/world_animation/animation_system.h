// The game system of animated world objects: it takes the pools they are made from; the
// animation-network component it will register comes with its own part of the game.
#pragma once

#include "game_subsystem.h"

class KtIAllocPool;

class AnimationSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // GameModule's maker for "AnimationSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  // Takes the "SYSTEM_MODULES" and "KARTS" pools of the "UPDATE" map; enabled; 0.
  [[nodiscard]] KtErrorCode initialise() override;

  KtIAllocPool* systemModulesPool = nullptr;
  KtIAllocPool* kartsPool = nullptr;
};
