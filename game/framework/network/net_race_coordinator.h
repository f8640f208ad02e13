// The race coordinator's share that the framework needs: it owns the race-start barrier over
// the process's network messaging and checks its time-out every frame.
#pragma once

#include "framework/game_subsystem.h"

class RaceStartBarrier;

class NetRaceCoordinator : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  NetRaceCoordinator();
  ~NetRaceCoordinator() override;
  // Makes the barrier (its message handlers join the router).
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Removes the barrier and its handlers.
  [[nodiscard]] KtErrorCode shutdown() override;

  // Null before initialise and after shutdown.
  RaceStartBarrier* getBarrier() const { return m_barrier; }

private:
  RaceStartBarrier* m_barrier = nullptr;
};
