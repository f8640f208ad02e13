// The fuel race system: the karts' tanks in a fuel race, the fuel pick-ups and drops.
#pragma once

#include "framework/game_stand_in_systems.h"

#include <cstdint>

class KtIAllocPool;
class Kart;

// Fuel races, until the race modes land: switches on every kart's tank and hands fuel pick-ups
// and drops to the karts.
class RaceSystemFuel : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemFuel();
  ~RaceSystemFuel() override;
  // The process's fuel race system, null when none exists.
  static RaceSystemFuel* get();
  // The maker the program installs for GameModule's "RaceSystemFuel"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // Every kart of the kart system gets its tank, full at the starting fuel; active is set.
  void enableKarts();
  // A fuel pick-up refills the kart; a fuel drop takes from it. Nothing for a null kart.
  static void pickUp(Kart* kart, float amount);
  static void drop(Kart* kart);
  uint8_t active = 0;
};
