// The network system's own duties over loopback stacks: the game role, a transport that cannot
// open, the reactions to a recorded peer leaving, the console's send rate, debug page
// navigation, the network thread, the broken-pipe signal and the pools it needs.
#include "network_stack_test_kit.h"

#include "base/core/kt_clock.h"
#include "framework/game_services.h"
#include "network/network_ios_gk_session.h"
#include "network/network_stack_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/race_start_barrier.h"
#include "framework/players_system.h"
#include "framework/profile/profile_unlocks.h"
#include "support/kt_capture_log.h"
#include "ui/framework/ui_race_scores.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>


namespace {
// Two stacks in one session: the first hosts after the election, the second joins.
struct TwoStacks : network_test::StackNet {
  // The stacks start one after the other so that the roles are fixed: index 0 has time to finish
  // its election and host before index 1 looks for a session. Tests rely on this order when they
  // treat net[0] as the host and net[1] as the client.
  TwoStacks() : network_test::StackNet(2) {
    EXPECT_TRUE(stacks[0]->startNetworking(network::NetworkStackSystem::kModeLan));
    run(8200);
    EXPECT_TRUE(stacks[1]->startNetworking(network::NetworkStackSystem::kModeLan));
    // Joining takes a varying number of steps, so the loop ends as soon as both share a session
    // and gives up after 500.
    for (int k = 0; k < 500 && !oneSession(2); ++k) step();
    EXPECT_TRUE(oneSession(2));
  }
  // The UI flow and the page history are process-wide instances, so a phase or page stack set by
  // one test would otherwise carry over into the next.
  ~TwoStacks() {
    UiFlow::instance().reset();
    MenuPageHistory::instance().reset();
  }
  // The stack leaves: its goodbye drains while its frames still run, then the host hears of it.
  void leave(uint32_t i) {
    stacks[i]->stopNetworking(true);
    // The leaving stack is driven by hand for 63 turns of 16 ms, the first count that covers 1000
    // ms, while step() keeps the rest of the net running to receive what it sends.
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

// A pool lookup that fails for one chosen name. The lookup is a plain function with a context
// pointer, so the object itself is passed as self.
struct FakePools {
  const char* missing = "";
  static KtIAllocPool* find(void* self, const char*, const char* pool) {
    // Its address only serves as a non-null answer. There is no pool behind it, so the code under
    // test may compare the pointer but must not use it.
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
  // The interface name must not exist on the machine running the test, since that is what makes
  // opening the transport fail.
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"nosuchif9", 41000, 4});
  EXPECT_FALSE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  EXPECT_FALSE(system.isNetworking());
  EXPECT_TRUE(system.session().isClosed());
  EXPECT_FALSE(system.lobby().isActive());
  EXPECT_TRUE(log.contains("lng_network_connection_issues2")) << log.text();
}

TEST(NetworkSystem, ARecordedPeerLeavingInTheFrontEndReturnsToTheMainMenuAndStops) {
  TwoStacks net;
  // Must come before the peer leaves: the lobby's completion records the peers, and the reaction
  // tested here is for a recorded one.
  net.completeLobby();
  ASSERT_TRUE(net[0].isInMultiplayerGame());
  EXPECT_EQ(net[0].getRecordedPeerCount(), 2u);
  EXPECT_TRUE(net[0].session().isLocked());
  // The phase selects the reaction. In the front end the stack stops and goes back through the
  // menus; in a race it only notes the loss.
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  // Bottom to top: page 10 is showing, and going back must uncover page 7, not fall through to
  // page 2.
  const int32_t toEventSelect[] = {2, 7, 10};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(toEventSelect, 3), 2);
  MenuPageHistory::instance().update(0.0f);
  net.leave(1);
  EXPECT_FALSE(net[0].isNetworking());
  MenuPageHistory::instance().update(0.0f);  // the event-select page has gone off
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), 7);
  // The loss was dealt with at once, so nothing is left pending for later.
  EXPECT_FALSE(net[0].isConnectionLostPending());
}

TEST(NetworkSystem, ARecordedPeerLeavingDuringARaceOnlySetsThePendingFlag) {
  TwoStacks net;
  net.completeLobby();
  UiFlow::instance().phase = UiFlow::kRace;
  net.leave(1);
  // Networking stays up during the race although the other peer has gone, and the pending flag
  // carries the loss instead.
  EXPECT_TRUE(net[0].isNetworking());
  EXPECT_TRUE(net[0].isConnectionLostPending());
  EXPECT_FALSE(net[0].isInMultiplayerGame());
}

TEST(NetworkSystem, TheLobbyCompletionEntersTheRaceSetUpOnEveryPeer) {
  TwoStacks net;
  net[0].raceSetup().setStageTimes(30000, 10000);
  net.completeLobby();
  // A lower bound, because the entrant list can hold AI drivers besides the two humans.
  EXPECT_GE(net[0].raceSetup().getEntrantCount(), 2u);
  EXPECT_EQ(net[1].raceSetup().getEntrantCount(), net[0].raceSetup().getEntrantCount());
  EXPECT_EQ(net[1].raceSetup().getStage(), kNetworkRaceSetupEventsAndEntrants);
  // The client is compared with the host rather than with a fixed track, so the check holds
  // whichever event the host chose.
  EXPECT_EQ(net[1].raceSetup().getEvent().getTrack(), net[0].raceSetup().getEvent().getTrack());
}

TEST(NetworkSystem, TheSendRateCommandTakesValuesFromZeroToOne) {
  KtCaptureLog log;
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41100, 4});
  // Zero itself is refused, so the lower end of the range is exclusive. The refusal leaves the
  // stored rate at 0.0.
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
  // Value 9 stands for no page and sits in the same ring as pages 0 to 8: forward from 9 gives 0,
  // back from 0 gives 9, and back again gives 8.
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
  // Wait for a first cycle, so that the count and start time below are taken from a thread that is
  // already running.
  ASSERT_EQ(system.threadCycleSignal().wait(2000), 0);
  const uint32_t first = system.threadCycles();
  const uint32_t start = KtClock::milliseconds();
  while (system.threadCycles() < first + 4) ASSERT_EQ(system.threadCycleSignal().wait(2000), 0);
  // The start time can fall anywhere within a cycle, so the first of the four counted cycles may
  // end almost at once. Only the three after it are full length, which gives 3 x 16 = 48 ms as the
  // least time.
  EXPECT_GE(KtClock::milliseconds() - start, 3u * network::NetworkStackSystem::kThreadCycleMs);
  const uint32_t stopAsked = KtClock::milliseconds();
  EXPECT_EQ(system.stopThread(1000), 0);
  EXPECT_LT(KtClock::milliseconds() - stopAsked, 1000u);
  EXPECT_FALSE(system.isThreadRunning());
}

TEST(NetworkSystem, InitialiseIgnoresTheBrokenPipeSignal) {
  // Signal handling belongs to the whole process and an earlier test may have changed it already.
  // Restoring the default proves that this initialise() call sets it.
  std::signal(SIGPIPE, SIG_DFL);
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41400, 4});
  ASSERT_EQ(system.initialise(), 0);
  EXPECT_EQ(network::NetworkStackSystem::get(), &system);
  EXPECT_TRUE(system.isThreadRunning());
  struct sigaction action = {};
  // With a null new action, sigaction only reads the current handler and changes nothing.
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_FALSE(system.isThreadRunning());
  // Shutdown must clear the global pointer, as the system is a local object and the pointer would
  // outlive it.
  EXPECT_EQ(network::NetworkStackSystem::get(), nullptr);
}

TEST(NetworkSystem, AMissingNetworkPoolFailsInitialisation) {
  struct Case {
    const char* missing;
    KtErrorCode code;
  };
  // The code tells the two groups apart: the NETWORK_ pools report a missing object, the VYR_
  // pools a plain failure. Both kinds of failure must name the pool in the log.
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

TEST(NetworkSystem, AStartedNetworkedRaceOffersEveryRaceModeFromTheNextSetUpOn) {
  PlayersSystem players;
  // The networked-race flag is kept in the lead player's profile, so that player has to exist
  // before the race is reported as started.
  Player* lead = players.createLeadPlayer();
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(lead->profile, nullptr);
  TwoStacks net;
  net[0].raceSetup().setStageTimes(30000, 10000);
  net.completeLobby();
  // The host's view of every human's flags: only elimination before any networked race.
  const auto modesOffered = [&] {
    uint32_t offered = 0;
    for (uint32_t i = 0; i < net[0].raceSetup().getEntrantCount(); ++i) {
      const NetworkRaceSetupEntrant& e = net[0].raceSetup().getEntrant(i);
      // AI entrants are left out, so the total depends only on the flags the human players bring.
      if (e.isAI()) continue;
      for (uint32_t m = 0; m < NetworkRaceSetupEntrant::kMaxRaceModeFlags; ++m) offered += e.getRaceModeFlag(m) ? 1 : 0;
    }
    return offered;
  };
  MessageRecord changed;
  // Posted before each count, with a second to run, so that both totals come from a fresh exchange
  // of entrant data and can be compared.
  net.bus.post(&changed, NetworkRaceSetup::kEntrantsChangedEvent, sizeof(changed));
  net.run(1000);
  const uint32_t before = modesOffered();
  EXPECT_FALSE(lead->profile->unlocks.getNetworkRaceFlag());
  NetworkRaceSetup::ProgressedRecord launched;
  launched.stage = 1;
  // The header is passed but the size covers the whole record, so the handler can read the stage
  // behind it. No time is run before the next check: the flag is set within post() itself.
  net.bus.post(&launched.header, NetworkRaceSetup::kProgressedEvent, sizeof(launched));
  EXPECT_TRUE(lead->profile->unlocks.getNetworkRaceFlag());
  EXPECT_NE(lead->profile->unlocks.dirty, 0) << "the flag is saved";
  net.bus.post(&changed, NetworkRaceSetup::kEntrantsChangedEvent, sizeof(changed));
  net.run(1000);
  EXPECT_GT(modesOffered(), before);
  // Both stacks live in this process with one lead player, so the unlocked profile counts for each
  // of the two human entrants.
  EXPECT_EQ(modesOffered(), 2u * static_cast<uint32_t>(RaceModeTable::kMaxModes)) << "every mode for both players";
  players.removeAllPlayers();
}

TEST(NetworkSystem, TheDebugAndMatchmakingCommandsSwitchTheirModules) {
  KtCaptureLog log;
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41500, 4});
  // Count and data are exclusive views: asking for data hides the count page, and off hides the
  // data page as well.
  EXPECT_EQ(system.runCommand("net_message_debug", "count"), 0);
  EXPECT_TRUE(system.wire().isCountPageVisible());
  EXPECT_EQ(system.runCommand("net_message_debug", "data"), 0);
  EXPECT_FALSE(system.wire().isCountPageVisible());
  EXPECT_TRUE(system.wire().isDataPageVisible());
  EXPECT_EQ(system.runCommand("net_message_debug", "off"), 0);
  EXPECT_FALSE(system.wire().isDataPageVisible());
  EXPECT_EQ(system.runCommand("net_message_debug", "some"), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("Invalid argument")) << log.text();
  // These commands share one argument rule: a recognised on or off word is needed, and an empty or
  // unknown one is refused as invalid.
  for (const char* name : {"net_matchmake_debug", "net_lobby_debug", "net_clock_debug", "net_gksession_debug"}) {
    EXPECT_EQ(system.runCommand(name, "enable"), 0) << name;
    EXPECT_EQ(system.runCommand(name, "0"), 0) << name;
    EXPECT_EQ(system.runCommand(name, ""), KtErr::kInvalid) << name << ": one argument";
    EXPECT_EQ(system.runCommand(name, "perhaps"), KtErr::kInvalid) << name;
  }
  EXPECT_EQ(system.runCommand("net_lobby_kartthrottle", ""), KtErr::kInvalid);
  EXPECT_NE(system.runCommand("net_matchmake_host", ""), 0) << "no session to host without networking";
  ASSERT_TRUE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  EXPECT_EQ(system.runCommand("net_matchmake_search", ""), 0);
  EXPECT_TRUE(system.matchmaking().isSearching());
  // Hosting is accepted while the search from the previous command is still active.
  EXPECT_EQ(system.runCommand("net_matchmake_host", ""), 0);
  EXPECT_FALSE(system.session().isClosed());
  system.stopNetworking(true);
  MenuPageHistory::instance().reset();
}

TEST(NetworkSystem, StoppingNetworkingResetsTheRaceScoresAndTheStartBarrier) {
  // Registers itself as the current scores for its lifetime. The destructor must unregister it, or
  // the global pointer would refer to a dead local object.
  struct Scores : UiRaceScores {
    Scores() { setCurrent(this); }
    ~Scores() { setCurrent(nullptr); }
    void resetScores() override { ++resets; }
    int resets = 0;
  } scores;
  NetRaceCoordinator coordinator;
  ASSERT_EQ(coordinator.initialise(), 0);
  ASSERT_NE(coordinator.getBarrier(), nullptr);
  NetworkMessaging messaging;
  network::NetworkStackSystem system(&messaging, NetworkDeviceUDP::Settings{"lo", 41600, 4});
  // Stopping when nothing was started must have no side effects, which the zero resets below
  // confirm.
  system.stopNetworking(true);
  EXPECT_EQ(scores.resets, 0) << "nothing was networking";
  ASSERT_TRUE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  // With a single device one arrival is enough to release the barrier. It is released on purpose
  // here, so that the stop has something to undo.
  coordinator.getBarrier()->arrive();
  ASSERT_TRUE(coordinator.getBarrier()->isReleased());
  system.stopNetworking(true);
  EXPECT_EQ(scores.resets, 1);
  EXPECT_FALSE(coordinator.getBarrier()->isReleased()) << "the next race waits afresh";
  EXPECT_EQ(coordinator.shutdown(), 0);
  MenuPageHistory::instance().reset();
}

TEST(NetworkSystem, ThePagesBelowTheNetworkAreaStartAndStopItThroughTheGameModulesSlot) {
  NetworkMessaging messaging;
  network::NetworkStackSystem stack(&messaging, NetworkDeviceUDP::Settings{"lo", 41620, 4});
  // Calling through the base reference checks that start and stop are dispatched to the full
  // stack, since the base class on its own refuses to start.
  network::NetworkSystem& slot = stack;  // what the game module holds and the pop-ups reach
  ASSERT_TRUE(slot.startNetworking(network::NetworkStackSystem::kModeLan));
  EXPECT_TRUE(stack.isNetworking());
  EXPECT_FALSE(stack.session().isClosed());
  slot.stopNetworking(true);
  EXPECT_FALSE(stack.isNetworking());
  EXPECT_TRUE(stack.session().isClosed());
  network::NetworkSystem standIn;  // without the network area there is nothing to start
  EXPECT_FALSE(standIn.startNetworking(0));
  MenuPageHistory::instance().reset();
}

TEST(NetworkSystem, APeerSessionPeerLostInTheLobbyReturnsToTheMainMenu) {
  TwoStacks net;
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  const int32_t toLobby[] = {2, 7, 13};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(toLobby, 3), 2);
  MenuPageHistory::instance().update(0.0f);
  // The message header has to come first: post() is given its address with the size of the whole
  // struct, so the payload must follow directly behind it.
  struct {
    MessageRecord header;
    uint8_t expected[4] = {};
  } lost;
  net.bus.post(&lost.header, NetworkIOSGKSessionImplementation::kPeerDisconnectEvent, sizeof(lost));
  // Both stacks listen on the shared bus, so one event stops both, and it does so before post()
  // returns.
  EXPECT_FALSE(net[0].isNetworking());
  EXPECT_FALSE(net[1].isNetworking());
  MenuPageHistory::instance().update(0.0f);
  // Although two stacks reacted, the menu ends on page 7 and has not gone back a second time to
  // page 2.
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), 7);
}
