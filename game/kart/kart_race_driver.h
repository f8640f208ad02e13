// The program's own race as the kart system runs it after the karts' step: the race area makes
// it (see KartSampleGrid::installRace), so the karts run it without knowing the race.
#pragma once

class GameModule;
class KartSystem;

class KartRaceDriver {
public:
  virtual ~KartRaceDriver() = default;
  // After the karts' step.
  virtual void update(KartSystem& system, GameModule* game, float dt) = 0;
  // Before it goes: the karts are let go of.
  virtual void shutdown(KartSystem& system) = 0;
};
