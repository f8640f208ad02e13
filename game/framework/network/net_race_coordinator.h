// The race coordinator's share that the framework needs: it owns the race-start barrier and the
// message category groups over the process's network messaging, checks the barrier's time-out
// and updates the groups every frame.
#pragma once

#include "framework/game_subsystem.h"

class KtIAllocPool;
class NetMessageCategoryRegistry;
class RaceStartBarrier;

// The karts' share of a race's preparation, which the framework cannot see: the kart area
// installs it on the coordinator.
class NetRaceKartPreparer {
public:
  // Each local player's kart takes that player's input; every kart learns whether this device
  // simulates it (its entrant's local flag).
  virtual void prepareKartsForRace() = 0;

protected:
  ~NetRaceKartPreparer() = default;
};

class NetRaceCoordinator : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  NetRaceCoordinator();
  ~NetRaceCoordinator() override;
  // Makes the category groups and the barrier (their message handlers join the router) on the
  // pool "VYR_NETWORK_GAME" of "APPLICATION"; 14, nothing made, without it.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  // Removes the barrier, the groups and their handlers.
  [[nodiscard]] KtErrorCode shutdown() override;

  // Null before initialise and after shutdown.
  RaceStartBarrier* getBarrier() const { return m_barrier; }
  NetMessageCategoryRegistry* getCategories() const { return m_categories; }
  // "net_per_message_stats": "total_sent" 1, "send_rate" 2, "send_num" 3, "off" 0, printing
  // what it switched; 88 for another word, the mode unchanged.
  [[nodiscard]] KtErrorCode runStatsCommand(const char* word);
  // What per-message statistics a display would show (only kept): 0 none, 1 total sent, 2 send
  // rate, 3 messages sent per frame.
  uint32_t getStatsMode() const { return m_statsMode; }
  // The coordinator that answers the console, null when none is live.
  static NetRaceCoordinator* get();

  // A network object id for a spawned object: 1, 2, ... 65534, then 0, 1, ... again.
  uint32_t nextObjectId() {
    const uint32_t id = m_nextObjectId;
    m_nextObjectId = (m_nextObjectId + 1) % 65535;
    return id;
  }

  // Called while a race is set up (the race flow entering the race): the installed preparer's
  // work; nothing without one.
  void prepareKartsForRace() {
    if (m_kartPreparer != nullptr) m_kartPreparer->prepareKartsForRace();
  }
  void setKartPreparer(NetRaceKartPreparer* preparer) { m_kartPreparer = preparer; }
  NetRaceKartPreparer* getKartPreparer() const { return m_kartPreparer; }

private:
  void freeMembers();

  KtIAllocPool* m_allocator = nullptr;
  NetRaceKartPreparer* m_kartPreparer = nullptr;
  RaceStartBarrier* m_barrier = nullptr;
  NetMessageCategoryRegistry* m_categories = nullptr;
  uint32_t m_nextObjectId = 1;
  uint32_t m_statsMode = 0;
};
