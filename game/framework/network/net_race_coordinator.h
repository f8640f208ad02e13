// The race coordinator's share that the framework needs: it owns the race-start barrier and the
// message category groups over the process's network messaging, checks the barrier's time-out
// and updates the groups every frame.
#pragma once

#include "framework/game_subsystem.h"

class NetMessageCategoryRegistry;
class RaceStartBarrier;

class NetRaceCoordinator : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  NetRaceCoordinator();
  ~NetRaceCoordinator() override;
  // Makes the category groups and the barrier (their message handlers join the router).
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Removes the barrier, the groups and their handlers.
  [[nodiscard]] KtErrorCode shutdown() override;

  // Null before initialise and after shutdown.
  RaceStartBarrier* getBarrier() const { return m_barrier; }
  NetMessageCategoryRegistry* getCategories() const { return m_categories; }
  // A network object id for a spawned object: 1, 2, ... 65534, then 0, 1, ... again.
  uint32_t nextObjectId() {
    const uint32_t id = m_nextObjectId;
    m_nextObjectId = (m_nextObjectId + 1) % 65535;
    return id;
  }

private:
  RaceStartBarrier* m_barrier = nullptr;
  NetMessageCategoryRegistry* m_categories = nullptr;
  uint32_t m_nextObjectId = 1;
};
