// The network system's own duties over loopback stacks: the game role, a transport that cannot
// open, the reactions to a recorded peer leaving, the console's send rate, debug page
// navigation, the network thread, the broken-pipe signal and the pools it needs.
#include "network_stack_test_kit.h"

#include "base/core/kt_clock.h"
#include "framework/game_services.h"
#include "network/network_stack_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>


namespace {
// Two stacks in one session: the first hosts after the election, the second joins.
struct TwoStacks : network_test::StackNet {
  TwoStacks() : network_test::StackNet(2) {
    EXPECT_TRUE(stacks[0]->startNetworking(network::NetworkStackSystem::kModeLan));
    run(8200);
    EXPECT_TRUE(stacks[1]->startNetworking(network::NetworkStackSystem::kModeLan));
    for (int k = 0; k < 500 && !oneSession(2); ++k) step();
    EXPECT_TRUE(oneSession(2));
  }
  ~TwoStacks() {
    UiFlow::instance().reset();
    MenuPageHistory::instance().reset();
  }
  // The stack leaves: its goodbye drains while its frames still run, then the host hears of it.
  void leave(uint32_t i) {
    stacks[i]->stopNetworking(true);
    for (uint32_t t = 0; t < 1000; t += 16) {
      clock.now += 16;
      (void)stacks[i]->update(0.016f);
      stacks[i]->transport().update();
      step();
    }
    run(2000);
  }
  // Every stack's lobby has completed: each records its session's peers.
  void completeLobby() {
    MessageRecord record;
    bus.post(&record, NetworkLobby::kProgressedEvent, sizeof(record));
    run(2000);
  }
};

struct FakePools {
  const char* missing = "";
  static KtIAllocPool* find(void* self, const char*, const char* pool) {
    static char any;
    return std::strcmp(pool, static_cast<FakePools*>(self)->missing) == 0 ? nullptr : reinterpret_cast<KtIAllocPool*>(&any);
  }
};
} // namespace

TEST(NetworkSystem, TheGameRoleIsHostClientOrNotNetworked) {
  EXPECT_EQ(network::NetworkStackSystem::getGameRole(), 2) << "no network system";
  TwoStacks net;
  EXPECT_EQ(net[0].gameRole(), 0);
  EXPECT_EQ(net[1].gameRole(), 1);
  net[1].stopNetworking(true);
  EXPECT_EQ(net[1].gameRole(), 2);
}

TEST(NetworkSystem, ATransportThatCannotOpenShowsTheIssuesAndLeavesTheSessionClosed) {
  KtCaptureLog log;
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"nosuchif9", 41000, 4});
  EXPECT_FALSE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  EXPECT_FALSE(system.isNetworking());
  EXPECT_TRUE(system.session().isClosed());
  EXPECT_FALSE(system.lobby().isActive());
  EXPECT_TRUE(log.contains("lng_network_connection_issues2")) << log.text();
}

TEST(NetworkSystem, ARecordedPeerLeavingInTheFrontEndReturnsToTheMainMenuAndStops) {
  TwoStacks net;
  net.completeLobby();
  ASSERT_TRUE(net[0].isInMultiplayerGame());
  EXPECT_EQ(net[0].getRecordedPeerCount(), 2u);
  EXPECT_TRUE(net[0].session().isLocked());
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  const int32_t toEventSelect[] = {2, 7, 10};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(toEventSelect, 3), 2);
  MenuPageHistory::instance().update(0.0f);
  net.leave(1);
  EXPECT_FALSE(net[0].isNetworking());
  MenuPageHistory::instance().update(0.0f);  // the event-select page has gone off
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), 7);
  EXPECT_FALSE(net[0].isConnectionLostPending());
}

TEST(NetworkSystem, ARecordedPeerLeavingDuringARaceOnlySetsThePendingFlag) {
  TwoStacks net;
  net.completeLobby();
  UiFlow::instance().phase = UiFlow::kRace;
  net.leave(1);
  EXPECT_TRUE(net[0].isNetworking());
  EXPECT_TRUE(net[0].isConnectionLostPending());
  EXPECT_FALSE(net[0].isInMultiplayerGame());
}

TEST(NetworkSystem, TheLobbyCompletionEntersTheRaceSetUpOnEveryPeer) {
  TwoStacks net;
  net[0].raceSetup().setStageTimes(30000, 10000);
  net.completeLobby();
  EXPECT_GE(net[0].raceSetup().getEntrantCount(), 2u);
  EXPECT_EQ(net[1].raceSetup().getEntrantCount(), net[0].raceSetup().getEntrantCount());
  EXPECT_EQ(net[1].raceSetup().getStage(), kNetworkRaceSetupEventsAndEntrants);
  EXPECT_EQ(net[1].raceSetup().getEvent().getTrack(), net[0].raceSetup().getEvent().getTrack());
}

TEST(NetworkSystem, TheSendRateCommandTakesValuesFromZeroToOne) {
  KtCaptureLog log;
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41100, 4});
  EXPECT_EQ(system.runCommand("net_trans_send_rate", "0"), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("Send rate should be in the range 0 -> 1")) << log.text();
  EXPECT_EQ(system.getFixedSendRate(), 0.0f);
  EXPECT_EQ(system.runCommand("net_trans_send_rate", "0.5"), 0);
  EXPECT_EQ(system.getFixedSendRate(), 0.5f);
  EXPECT_TRUE(log.contains("Network transport sending data at fixed rate: 0.500000")) << log.text();
  EXPECT_EQ(system.runCommand("net_racesetup_debug", "maybe"), KtErr::kInvalid);
  EXPECT_EQ(system.runCommand("net_racesetup_setdifficulty", "impossible"), KtErr::kInvalid);
}

TEST(NetworkSystem, DebugPagesWrapAroundNoPage) {
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41200, 4});
  EXPECT_EQ(system.getDebugPage(), 9);
  system.stepDebugPage(+1);
  EXPECT_EQ(system.getDebugPage(), 0);
  system.stepDebugPage(-1);
  EXPECT_EQ(system.getDebugPage(), 9) << "back from 0";
  system.stepDebugPage(-1);
  EXPECT_EQ(system.getDebugPage(), 8);
}

TEST(NetworkSystem, TheNetworkThreadCyclesEvery16MsAndStopsInBoundedTime) {
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41300, 4});
  ASSERT_EQ(system.startThread(), 0);
  ASSERT_EQ(system.threadCycleSignal().wait(2000), 0);
  const uint32_t first = system.threadCycles();
  const uint32_t start = KtClock::milliseconds();
  while (system.threadCycles() < first + 4) ASSERT_EQ(system.threadCycleSignal().wait(2000), 0);
  EXPECT_GE(KtClock::milliseconds() - start, 3u * network::NetworkStackSystem::kThreadCycleMs);
  const uint32_t stopAsked = KtClock::milliseconds();
  EXPECT_EQ(system.stopThread(1000), 0);
  EXPECT_LT(KtClock::milliseconds() - stopAsked, 1000u);
  EXPECT_FALSE(system.isThreadRunning());
}

TEST(NetworkSystem, InitialiseIgnoresTheBrokenPipeSignal) {
  std::signal(SIGPIPE, SIG_DFL);
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41400, 4});
  ASSERT_EQ(system.initialise(), 0);
  EXPECT_EQ(network::NetworkStackSystem::get(), &system);
  EXPECT_TRUE(system.isThreadRunning());
  struct sigaction action = {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_FALSE(system.isThreadRunning());
  EXPECT_EQ(network::NetworkStackSystem::get(), nullptr);
}

TEST(NetworkSystem, AMissingNetworkPoolFailsInitialisation) {
  struct Case {
    const char* missing;
    KtErrorCode code;
  };
  const Case cases[] = {{"", 0}, {"NETWORK_MISC", KtErr::kMissingObject}, {"NETWORK_TRANSPORT_DEBUG", KtErr::kMissingObject},
                        {"VYR_NETWORK", KtErr::kFailed}, {"VYR_NETWORK_GAME", KtErr::kFailed}};
  for (const Case& c : cases) {
    KtCaptureLog log;
    FakePools pools{c.missing};
    EXPECT_EQ(network::NetworkStackSystem::checkPools(&FakePools::find, &pools), c.code) << c.missing;
    if (c.code != 0) {
      EXPECT_TRUE(log.contains(c.missing)) << log.text();
    }
  }
}
