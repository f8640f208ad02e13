// Before a race each kart learns whether this device simulates it: where its entrant is
// simulated, and never a remote player's. A replica sends no states and gives up its place in
// the send-rate limiter; a kart without an entrant keeps what it had.
#include "kart_test_world.h"

#include "framework/network/net_race_coordinator.h"
#include "framework/network/net_rate_limit_manager.h"

#include <gtest/gtest.h>

namespace {

class KartNetworkRoles : public KartTestWorld {};

TEST_F(KartNetworkRoles, EachKartIsSimulatedWhereItsEntrantIs) {
  NetRateLimitManager limiter;
  ASSERT_EQ(limiter.initialise(), 0);
  spawnGrid();
  Player here, elsewhere;
  elsewhere.remote = 1;
  NetRaceCoordinator coordinator;  // only its hook: no messaging is needed
  coordinator.setKartPreparer(system.get());
  const struct {
    const char* what;
    bool entrantLocal;
    Player* player;
    bool wasLocal;
    bool local;
  } cases[] = {
      {"a computer driver simulated here", true, nullptr, false, true},
      {"this device's player", true, &here, false, true},
      {"a computer driver of another peer", false, nullptr, true, false},
      {"another peer's player", false, &elsewhere, true, false},
      {"a remote player whatever its flag says", true, &elsewhere, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Kart* kart = karts[1];
    Entrant& entrant = entrants[1];
    entrant.setLocallyControlled(c.entrantLocal);
    entrant.player = c.player;
    kart->setLocal(c.wasLocal);
    ASSERT_EQ(kart->getNetSendTicket().registerTicket(), 1);
    coordinator.prepareKartsForRace();
    EXPECT_EQ(kart->isLocal(), c.local);
    EXPECT_EQ(kart->getNetSendTicket().registered != 0, c.local || !c.wasLocal) << "a replica leaves the limiter";
    EXPECT_EQ(karts[0]->isLocal(), true) << "its neighbour is untouched";
    (void)kart->getNetSendTicket().unregister();
  }
  entrants[1].player = nullptr;
  entrants[1].setLocallyControlled(true);

  // a kart with no entrant keeps its flag; with no preparer installed nothing changes
  Kart* bare = spawn(4, nullptr);
  ASSERT_NE(bare, nullptr);
  bare->setLocal(false);
  coordinator.prepareKartsForRace();
  EXPECT_FALSE(bare->isLocal());
  entrants[2].setLocallyControlled(false);
  coordinator.setKartPreparer(nullptr);
  coordinator.prepareKartsForRace();
  EXPECT_TRUE(karts[2]->isLocal());
  entrants[2].setLocallyControlled(true);
  EXPECT_EQ(limiter.shutdown(), 0);
}

} // namespace
