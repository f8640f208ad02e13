// The karts' fixture with the race's objects on the track: the pick-ups', points gates' and
// spawn points' factories registered, so their templates are read with the track's.
#pragma once

#include "kart_test_world.h"

class RaceKartTestWorld : public KartTestWorld {
public:
  // Without a system of their own (a test's race system takes its factories over).
  bool registerRaceObjects() override;
  void unregisterRaceObjects() override;
};
