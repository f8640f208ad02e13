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
  // The next spawn's sequence number: 1, 2, ... 65534, then 0 again.
  uint32_t nextSpawnSequence() { return m_spawnSequence = (m_spawnSequence + 1) % 65535; }

private:
  RaceStartBarrier* m_barrier = nullptr;
  uint32_t m_spawnSequence = 0;
};
