// The synchronised clock: running time that stands still while the game is paused, the request
// schedule, the correction from the hosts' answers, and a client that converges on its host over
// loopback stacks.
#include "network_stack_test_kit.h"

#include "base/app/kt_time_manager.h"
#include "framework/game_clock.h"
#include "network/network_message_wire.h"
#include "network/network_session_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace network_test;

namespace {
// Records the requests it would send; follows a host by hand.
struct RecordingClock : NetworkSynchronizedClock {
  void follow(bool keepTime = false) { beginFollowing(keepTime); }
  void sendRequest(uint32_t sendTime) override { requests.push_back(sendTime); }
  std::vector<uint32_t> requests;
};

// Hands every message the wire writes to the test; the local address is fixed.
struct ClockCapturingTransport : NetworkTransport {
  struct Sent {
    std::vector<uint8_t> bytes;
    NetworkPeerAddress to;
    uint32_t channel;
  };
  explicit ClockCapturingTransport(const NetworkPeerAddress& local) : NetworkTransport(nullptr, nullptr), local(local) {}
  void send(const void* data, uint32_t length, const NetworkPeerAddress& to, uint32_t channel, uint32_t) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    sent.push_back({std::vector<uint8_t>(bytes, bytes + length), to, channel});
  }
  void getLocalAddress(NetworkPeerAddress& out) override { out = local; }
  NetworkPeerAddress local;
  std::vector<Sent> sent;
};

// One device's clock over a capturing wire.
struct ClockDevice {
  explicit ClockDevice(const NetworkPeerAddress& address)
      : transport(address), wire(&transport, &router), clock(&wire, &router) {}
  // Delivers everything the other device sent here.
  void takeFrom(ClockDevice& other) {
    for (const auto& message : other.transport.sent)
      if (NetworkPeerAddress::equals(message.to, transport.local))
        wire.receivePayload(message.bytes.data(), static_cast<uint32_t>(message.bytes.size()), other.transport.local,
                            message.channel);
    other.transport.sent.clear();
  }
  ClockCapturingTransport transport;
  NetworkMessageRouter router;
  NetworkMessageWire wire;
  NetworkSessionClock clock;
};

const NetworkPeerAddress kHost = NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000);
const NetworkPeerAddress kClient = NetworkPeerAddress::fromIpv4(10, 0, 0, 2, 5000);
} // namespace

TEST(NetworkClock, PausedTimeIsNeverCountedAlsoNotLater) {
  GameClock game;
  RecordingClock clock;
  clock.update(0.5);
  game.paused = 1;
  clock.update(2.0);
  clock.update(2.0);
  EXPECT_EQ(clock.getTime(), 500u);
  game.paused = 0;
  clock.update(0.25);
  EXPECT_EQ(clock.getTime(), 750u);
  EXPECT_DOUBLE_EQ(clock.getSynchronizedSeconds(), 0.75);
}

// Frames slow from 1/30 s to 0.5 s: the smoothed frame step trails the wall clock by seconds, by
// as much as the load grows, so two peers under different loads would disagree on the race time.
// Given the wall clock's seconds the clock reads the wall clock's time; paused frames still never
// count, and without the wall clock's seconds it counts the steps again.
TEST(NetworkClock, GivenTheWallClockItKeepsItsTimeWhenFramesSlowDown) {
  GameClock game;
  KtTimeManager frames(KtTimeManager::kRealtimeSmoothed);
  frames.setSmoothing(0.05);
  RecordingClock onWall, onSteps;
  double wall = 1000.0;  // the monotonic counter does not start at zero
  const auto frame = [&](double elapsed) {
    wall += elapsed;
    frames.advance(elapsed);
    onWall.update(frames.getDelta(), wall);
    onSteps.update(frames.getDelta());
  };
  for (int i = 0; i < 60; ++i) frame(1.0 / 30.0);
  for (int i = 0; i < 20; ++i) frame(0.5);
  const double elapsed = 12.0;  // the first update counts its step: the wall clock starts there
  EXPECT_NEAR(onWall.getSynchronizedSeconds(), elapsed, 0.002);
  EXPECT_GT(elapsed - onSteps.getSynchronizedSeconds(), 5.0);  // the fault it mends
  game.paused = 1;
  frame(3.0);
  game.paused = 0;
  frame(0.5);
  EXPECT_NEAR(onWall.getSynchronizedSeconds(), elapsed + 0.5, 0.002);
  onWall.update(0.25);
  onWall.update(0.25, wall + 7.0);  // back on the wall clock: it starts again from this reading
  EXPECT_NEAR(onWall.getSynchronizedSeconds(), elapsed + 1.0, 0.002);
}

TEST(NetworkClock, FollowingStartsFromZeroAndAsksAfterASecondOfRunningTime) {
  RecordingClock clock;
  clock.update(3.0);
  EXPECT_TRUE(clock.requests.empty());  // independent: no host to ask
  clock.follow();
  EXPECT_EQ(clock.getTime(), 0u);
  EXPECT_EQ(clock.getError(), NetworkSynchronizedClock::kUnknownError);
  for (int i = 0; i < 3; ++i) clock.update(0.25);
  EXPECT_TRUE(clock.requests.empty());
  clock.update(0.25);
  EXPECT_EQ(clock.requests, std::vector<uint32_t>{1000});
  clock.update(0.5);
  clock.update(0.5);
  EXPECT_EQ(clock.requests, (std::vector<uint32_t>{1000, 2000}));  // every 1000 ms while unsettled
  clock.runIndependently();
  EXPECT_TRUE(clock.isIndependent());
  EXPECT_EQ(clock.getTime(), 0u);
}

// A host that leaves a game in progress: the device that hosts next carries on the time it read,
// and the devices that follow it carry on theirs and ask the new host at once, so the race's
// states and finish times stay on one clock.
TEST(NetworkClock, ANewHostDuringAGameCarriesOnTheTime) {
  RecordingClock next, other;
  for (RecordingClock* clock : {&next, &other}) {
    clock->follow();
    clock->setSeconds(40.0);
    ASSERT_TRUE(clock->addReply(40000, 52000));  // both read 52 s of the old host's time
  }
  next.runIndependently(true);
  EXPECT_TRUE(next.isIndependent());
  EXPECT_DOUBLE_EQ(next.getSynchronizedSeconds(), 52.0);
  other.follow(true);
  EXPECT_DOUBLE_EQ(other.getSynchronizedSeconds(), 52.0);
  EXPECT_EQ(other.getError(), NetworkSynchronizedClock::kUnknownError);
  other.update(0.016);
  EXPECT_EQ(other.requests, std::vector<uint32_t>{52016}) << "the new host is asked at once";
  next.update(0.5);
  EXPECT_DOUBLE_EQ(next.getSynchronizedSeconds(), 52.5);
}

TEST(NetworkClock, ARoundTripOf40MsGivesHalfOfItPlusTheHostsTimeLessTheLocalTime) {
  RecordingClock clock;
  clock.follow();
  clock.setSeconds(1.04);
  ASSERT_TRUE(clock.addReply(1000, 5000));
  EXPECT_EQ(clock.getSample(0), 3980);
  EXPECT_EQ(clock.getOffset(), 3980);
  EXPECT_EQ(clock.getError(), 0u);
  EXPECT_EQ(clock.getTime(), 5020u);
  EXPECT_DOUBLE_EQ(clock.getSynchronizedSeconds(), 5.02);
}

TEST(NetworkClock, TheThirtyThirdSampleOverwritesTheFirst) {
  RecordingClock clock;
  clock.follow();
  clock.setSeconds(100.0);
  for (uint32_t k = 0; k < NetworkSynchronizedClock::kSampleCount; ++k) ASSERT_TRUE(clock.addReply(100000, 100000 + k));
  EXPECT_EQ(clock.getSample(0), 0);
  EXPECT_EQ(clock.getOffset(), 15);  // 0..31: 496 / 32
  ASSERT_TRUE(clock.addReply(100000, 101000));
  EXPECT_EQ(clock.getSample(0), 1000);
  EXPECT_EQ(clock.getSample(1), 1);
  EXPECT_EQ(clock.getOffset(), (496 + 1000) / 32);
}

TEST(NetworkClock, ACloseAverageSlowsTheRequestsAndABadSampleSpeedsThemUpAgain) {
  RecordingClock clock;
  clock.follow();
  EXPECT_EQ(clock.getRequestInterval(), NetworkSynchronizedClock::kFastIntervalMs);
  clock.setSeconds(10.0);
  ASSERT_TRUE(clock.addReply(10000, 10100));
  ASSERT_TRUE(clock.addReply(10000, 10104));
  EXPECT_EQ(clock.getOffset(), 102);
  EXPECT_EQ(clock.getError(), 2u);
  EXPECT_EQ(clock.getRequestInterval(), NetworkSynchronizedClock::kSlowIntervalMs);
  ASSERT_TRUE(clock.addReply(10000, 10400));
  EXPECT_GE(clock.getError(), NetworkSynchronizedClock::kSettledErrorMs);
  EXPECT_EQ(clock.getRequestInterval(), NetworkSynchronizedClock::kFastIntervalMs);
}

TEST(NetworkClock, RepliesOfAnIndependentClockOrFromTheLocalFutureAreDropped) {
  RecordingClock clock;
  clock.setSeconds(2.0);
  EXPECT_FALSE(clock.addReply(1000, 9000));
  clock.follow();
  clock.setSeconds(2.0);
  EXPECT_FALSE(clock.addReply(2001, 9000));
  EXPECT_EQ(clock.getError(), NetworkSynchronizedClock::kUnknownError);
  EXPECT_TRUE(clock.addReply(2000, 9000));
}

TEST(NetworkClock, AnIndependentClockAnswersWithItsRunningTimeAndOnlyTheHostsRepliesCount) {
  ClockDevice host(kHost), client(kClient), stranger(NetworkPeerAddress::fromIpv4(10, 0, 0, 3, 5000));
  host.clock.setSeconds(50.0);
  client.clock.followHost(kHost);
  client.clock.update(1.0);
  ASSERT_EQ(client.transport.sent.size(), 1u);
  EXPECT_TRUE(NetworkPeerAddress::equals(client.transport.sent[0].to, kHost));
  EXPECT_EQ(client.transport.sent[0].channel, 0u);
  host.takeFrom(client);
  ASSERT_EQ(host.transport.sent.size(), 1u);
  EXPECT_TRUE(NetworkPeerAddress::equals(host.transport.sent[0].to, kClient));
  EXPECT_TRUE(host.clock.isIndependent());
  client.takeFrom(host);
  // No round trip here: the sample is the host's running time less the client's.
  EXPECT_EQ(client.clock.getOffset(), 50000 - 1000);
  EXPECT_EQ(client.clock.getTime(), 50000u);

  // The same reply from anyone else is dropped.
  stranger.clock.setSeconds(90.0);
  NetworkSessionClock::TimeMessage request;
  request.sendTime = 1000;
  stranger.clock.receive(NetworkSessionClock::kTimeRequest, NetworkSessionClock::toBytes(request), kClient);
  client.takeFrom(stranger);
  EXPECT_EQ(client.clock.getOffset(), 50000 - 1000);
  // Following the same host again changes nothing; another one starts over.
  client.clock.followHost(kHost);
  EXPECT_EQ(client.clock.getOffset(), 49000);
  client.clock.followHost(stranger.transport.local);
  EXPECT_EQ(client.clock.getTime(), 0u);
}

TEST(NetworkClock, TheDebugPageShowsTheTimeAndWhileFollowingTheErrorAndTheCorrection) {
  RecordingClock clock;
  std::vector<std::string> lines;
  clock.setDebugPrinter([](void* out, const char* line) { static_cast<std::vector<std::string>*>(out)->push_back(line); }, &lines);
  clock.update(1.0);
  EXPECT_TRUE(lines.empty());
  clock.setDebugPageVisible(true);
  clock.update(0.5);
  clock.follow();
  clock.update(0.5);
  clock.setSeconds(1.04);
  ASSERT_TRUE(clock.addReply(1000, 5000));
  clock.update(0.0);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Network Synchronized Clock", "Independent:     Time:      1500ms",
                       "Network Synchronized Clock", "Synchronized:    Time:       500ms +- 2147483647     Correction: 0ms",
                       "Network Synchronized Clock", "Synchronized:    Time:      5020ms +-    0     Correction: 3980ms"}));
}

// Two stacks whose clocks start 100 s apart: once the second joins the first's session, its
// time reads the host's to within three frames (the two ways of a round trip here need not take
// equally long, which no average can see).
TEST(NetworkClock, AClientOverLoopbackConvergesOnItsHostsTime) {
  StackNet net(2);
  net[0].clock().setSeconds(100.0);
  net[1].clock().setSeconds(3.0);
  ASSERT_TRUE(net[0].startNetworking(network::NetworkStackSystem::kModeLan));
  net.run(8200);
  ASSERT_EQ(net[0].session().role(), kNetworkSessionHost);
  ASSERT_TRUE(net[1].startNetworking(network::NetworkStackSystem::kModeLan));
  net.run(4000);
  ASSERT_EQ(net[1].session().role(), kNetworkSessionClient);
  EXPECT_TRUE(net[0].clock().isIndependent());
  EXPECT_FALSE(net[1].clock().isIndependent());
  net.run(12000);
  const int64_t difference = static_cast<int64_t>(net[1].clock().getTime()) - net[0].clock().getTime();
  EXPECT_LE(std::llabs(difference), 48) << difference;
  EXPECT_LT(net[1].clock().getError(), 50u);
  EXPECT_GT(net[1].clock().getTime(), 100000u);
}
