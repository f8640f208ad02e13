// The perks' game system: a stand-in with its name and type record that does nothing yet.
#pragma once

#include "framework/game_subsystem.h"

class KtIAllocPool;

class PerksSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The maker the program installs for GameModule's "PerksSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
};
