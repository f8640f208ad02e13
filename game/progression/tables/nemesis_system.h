// A race system type the data may name; the game makes no system of it.
#pragma once

#include "framework/game_stand_in_systems.h"

class NemesisSystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()
};
