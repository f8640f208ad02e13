// Before a race each kart learns whether this device simulates it: where its entrant is
// simulated, and never a remote player's. A replica sends no states and gives up its place in
// the send-rate limiter; a kart without an entrant keeps what it had. Each local player's input
// is bound to its kart first.
#include "kart_test_world.h"

#include "framework/network/net_race_coordinator.h"
#include "framework/network/net_rate_limit_manager.h"
#include "logic/input/input_module_fixture.h"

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

// The race set-up binds each local player's input to its kart: the player's context keeps only
// the pad the input module gave that player, and the kart's input component reads that player.
// A computer driver's, a remote player's and an unknown local player's karts are left alone.
TEST_F(KartNetworkRoles, EachLocalPlayersKartReadsThePadGivenToThatPlayer) {
  NetRateLimitManager limiter;
  ASSERT_EQ(limiter.initialise(), 0);
  InputModuleRig input;
  input.start();
  KtInputSystem& devices = *input.module.getInputSystem();
  input.pad->connect(0);  // the default assignment gives it to input player 0
  KtInputPlayer* first = input.module.getInputAssignment(0);
  ASSERT_TRUE(first->hasControlSet());
  input.pad->connect(1);
  ASSERT_EQ(devices.refreshPlayer(first->getInputId()), 0);  // now it reads both pads
  const auto setsOf = [&](const KtInputPlayer* player) {
    KtVector<KtInputControlId> sets(&KtMemorySystem::getDefault());
    (void)sets.setCapacity(0, KtVector<KtInputControlId>::kUnbounded);
    sets.clear();
    EXPECT_EQ(devices.getContext(player->getInputId())->collectControlSets(sets), 0);
    std::vector<int32_t> indices;
    for (const KtInputControlId& set : sets) indices.push_back(set.index);
    return indices;
  };
  ASSERT_EQ(setsOf(first), (std::vector<int32_t>{0, 1}));

  spawnGrid();
  system->inputModule = &input.module;
  Player here, remote, unknown;
  here.localIndex = 0;
  remote.remote = 1;
  remote.localIndex = 0;
  unknown.localIndex = 7;
  KtInputComponent components[4];
  Player* const players[4] = {nullptr, &here, &remote, &unknown};
  for (uint32_t i = 0; i < 4; ++i) {
    entrants[i].player = players[i];
    karts[i]->getInput().actionMap = &components[i];
  }
  KtCaptureLog log;
  system->prepareKartsForRace();
  EXPECT_EQ(setsOf(first), (std::vector<int32_t>{0})) << "only the player's own pad";
  const struct {
    const char* what;
    const KtInputPlayer* reads;
  } cases[] = {{"a computer driver", nullptr}, {"this device's player", first}, {"a remote player", nullptr},
               {"a local player the input module does not know", nullptr}};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(components[i].getPlayer(), cases[i].reads) << cases[i].what;
  EXPECT_TRUE(log.contains("Kart 1: local player 0 drives with pad_ios #0")) << log.text();
  EXPECT_TRUE(log.contains("Kart 3: local player 7 has no input of its own")) << log.text();

  input.pad->values = {{"x_a", 1.0f}};
  input.frame();
  EXPECT_EQ(karts[1]->getInput().getActionValue(KartInput::kAccelerate), 1.0f) << "the kart reads its player's pad";
  EXPECT_EQ(karts[0]->getInput().getActionValue(KartInput::kAccelerate), 0.0f);
  for (uint32_t i = 0; i < 4; ++i) {
    karts[i]->getInput().actionMap = nullptr;
    entrants[i].player = nullptr;
  }
  system->inputModule = nullptr;
  EXPECT_EQ(input.module.shutdown(), 0);
  EXPECT_EQ(limiter.shutdown(), 0);
}

} // namespace
