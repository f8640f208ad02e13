// The race flow across peers on a loopback session: only the host orders, a stale request is
// dropped, the post-race change is a vote of every peer; and the orders a peer refuses (message
// 105 of a state past the table, a time that is not a number, a sender that is not the host) with
// the requests and orders that do not read.
#include "race_test_world.h"

#include "framework/network/network_messaging.h"
#include "support/kt_capture_log.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

namespace {
// Peers 1 (the host) to n, each with its own messaging and race flow.
class RaceFlowSession : public RaceTestWorld {
protected:
  void join(uint32_t n) {
    for (uint32_t peer = 1; peer <= n; ++peer) {
      devices.push_back(std::make_unique<NetworkMessaging>(&hub, peer));
      hub.attach(devices.back().get(), peer);
    }
    for (uint32_t i = 0; i < n; ++i) {
      flows.push_back(std::make_unique<RaceFlowSystem>());
      flows.back()->network = devices[i].get();
      ASSERT_EQ(flows.back()->initialise(), 0);
    }
  }
  void TearDown() override {
    flows.clear();
    RaceTestWorld::TearDown();
  }
  // Every peer enters state at once (as an earlier order would have made them).
  void allIn(uint32_t state) {
    for (auto& f : flows) f->setState(state, now());
  }
  uint32_t stateOf(uint32_t peer) const { return flows[peer - 1]->getState(); }

  LoopbackNetworkHub hub{1};
  std::vector<std::unique_ptr<NetworkMessaging>> devices;
  std::vector<std::unique_ptr<RaceFlowSystem>> flows;
};

TEST_F(RaceFlowSession, OnlyTheHostOrdersAndEveryPeerEntersAtTheHostsTime) {
  join(3);
  EXPECT_TRUE(flows[0]->isAuthority());
  EXPECT_FALSE(flows[1]->isAuthority());
  allIn(eRaceStarting);
  steps(30);
  flows[2]->requestState(eRaceRunning);  // a client asks
  EXPECT_EQ(stateOf(3), static_cast<uint32_t>(eRaceStarting)) << "not until the host orders";
  hub.pump();
  for (uint32_t peer = 1; peer <= 3; ++peer) {
    EXPECT_EQ(stateOf(peer), static_cast<uint32_t>(eRaceRunning)) << peer;
    EXPECT_FLOAT_EQ(flows[peer - 1]->getEnterTime(eRaceRunning), 0.5f) << peer;
  }
  flows[1]->requestRestartAsHost();  // a client's race application state leaves that to the host
  hub.pump();
  EXPECT_EQ(stateOf(1), static_cast<uint32_t>(eRaceRunning));
}

TEST_F(RaceFlowSession, ARequestFromAStateTheHostHasLeftIsDropped) {
  join(3);
  allIn(eRaceRunning);
  flows[0]->setState(eRaceFinished, now());  // the host is one state further
  flows[1]->requestState(eRaceFinished);     // from 4: stale
  hub.pump();
  EXPECT_EQ(stateOf(1), static_cast<uint32_t>(eRaceFinished));
  EXPECT_EQ(stateOf(2), static_cast<uint32_t>(eRaceRunning)) << "no order was sent";
}

// eRacePostRace is ordered once every peer voted: a repeat counts once.
TEST_F(RaceFlowSession, ThePostRaceChangeWaitsForAVoteOfEveryPeer) {
  join(3);
  allIn(eRaceToNext);
  for (uint32_t voter : {2u, 2u, 3u}) {
    flows[voter - 1]->requestState(eRacePostRace);
    hub.pump();
    EXPECT_EQ(stateOf(1), static_cast<uint32_t>(eRaceToNext)) << "after peer " << voter;
  }
  EXPECT_EQ(flows[0]->getVote(0).peerId, 2u);
  EXPECT_EQ(flows[0]->getVote(1).peerId, 3u);
  EXPECT_EQ(flows[0]->getVote(2).state, kRaceFlowNoState);
  flows[0]->requestState(eRacePostRace);
  hub.pump();
  for (uint32_t peer = 1; peer <= 3; ++peer) EXPECT_EQ(stateOf(peer), static_cast<uint32_t>(eRacePostRace)) << peer;
  EXPECT_EQ(flows[0]->getVote(0).state, kRaceFlowNoState) << "entering a state empties the votes";
}

TEST_F(RaceFlowSession, AFifthVoterIsDropped) {
  join(5);
  allIn(eRaceToNext);
  KtCaptureLog log;
  for (uint32_t voter = 2; voter <= 5; ++voter) flows[voter - 1]->requestState(eRacePostRace);
  hub.pump();
  flows[0]->requestState(eRacePostRace);
  hub.pump();
  EXPECT_EQ(stateOf(1), static_cast<uint32_t>(eRaceToNext)) << "four records hold four votes of five peers";
  EXPECT_TRUE(log.contains("a fifth voter (peer 1) is not counted"));
}

// A peer that missed the host's orders of the race (out of the session while the host entered
// it, or following another host just then) gets them again once the host's session changes, at
// the host's times, so its race time is the host's; a peer that had them enters none twice.
TEST_F(RaceFlowSession, APeerThatMissedTheRacesOrdersGetsThemWhenTheHostsSessionChanges) {
  join(3);
  hub.dropPeer(3);
  for (uint32_t state : {eRaceLoaded, eRaceStarting, eRaceRunning}) {
    steps(30);
    flows[0]->requestState(state);
    hub.pump();
  }
  ASSERT_EQ(stateOf(2), static_cast<uint32_t>(eRaceRunning));
  ASSERT_EQ(stateOf(3), static_cast<uint32_t>(eRaceIdle)) << "peer 3 heard none of it";
  hub.addPeer(3);
  steps(30);
  KtCaptureLog log;
  MessageRecord record;
  MessageSystem::get()->post(&record, "NetworkSessionChanged", sizeof(record));
  for (auto& f : flows) ASSERT_EQ(f->update(0.0f), 0);
  hub.pump();
  for (uint32_t peer : {2u, 3u}) {
    SCOPED_TRACE(peer);
    EXPECT_EQ(stateOf(peer), static_cast<uint32_t>(eRaceRunning));
    for (uint32_t state : {eRaceLoaded, eRaceStarting, eRaceRunning})
      EXPECT_EQ(flows[peer - 1]->getEnterTime(state), flows[0]->getEnterTime(state)) << state;
    EXPECT_EQ(flows[peer - 1]->getTimeSinceEnter(), flows[0]->getTimeSinceEnter());
  }
  size_t entered = 0;
  for (const auto& line : log.lines()) entered += line.text.find("RaceFlowSystem: state") != std::string::npos ? 1 : 0;
  EXPECT_EQ(entered, 3u) << "peer 3's three states, none of peer 2's again:\n" << log.text();
  EXPECT_TRUE(log.contains("state 2 at")) << log.text();
}

// Payloads of the two messages, written through a schema with wider ranges than the receiver's.
struct Wide {
  uint32_t id;
  uint32_t a;
  uint32_t b;
  float time;
};
std::vector<uint8_t> order(uint32_t id, uint32_t state, float time) {
  static const NetField kSchema[] = {netFieldUInt(offsetof(Wide, id), 255), netFieldUInt(offsetof(Wide, a), 15),
                                     netFieldFloat(offsetof(Wide, time)), netFieldEnd()};
  const Wide w{id, state, 0, time};
  std::vector<uint8_t> bytes = NetFieldSchema::toBytes(&w, kSchema);
  return bytes;
}

// What a peer does with each order 105 it receives: applied, or dropped with its line.
TEST_F(RaceFlowSession, OrdersThatDoNotReadOrComeFromElsewhereAreDropped) {
  join(3);
  allIn(eRaceRunning);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    uint32_t sender;
    uint32_t state;       // the client's state after it
    const char* logLine;  // null: applied silently
  } kCases[] = {
      {"a host's order", order(105, eRaceFinished, 1.0f), 1, eRaceFinished, nullptr},
      {"state 8", order(105, 8, 1.0f), 1, eRaceFinished, "order 105 names state 8, dropped"},
      {"state 15 (limited to 8)", order(105, 15, 1.0f), 1, eRaceFinished, "order 105 names state 8, dropped"},
      {"no time", order(105, eRaceToNext, nan), 1, eRaceFinished, "not a number, dropped"},
      {"from a client", order(105, eRaceToNext, 1.0f), 3, eRaceFinished, "order 105 from peer 3, not the host 1, dropped"},
      {"another id", order(104, eRaceToNext, 1.0f), 1, eRaceFinished, "carries id 104"},
      {"empty", {}, 1, eRaceFinished, "of 0 bytes refused"},
      {"short", {0xD2}, 1, eRaceFinished, "does not read"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    NetworkMessage message;
    message.id = RaceFlowStateMessage::kId;
    message.sender = c.sender;
    message.payload = c.payload;
    EXPECT_TRUE(devices[1]->router().dispatch(message));
    EXPECT_EQ(stateOf(2), c.state);
    if (c.logLine != nullptr) EXPECT_TRUE(log.contains(c.logLine)) << log.text();
    else EXPECT_FALSE(log.contains("dropped"));
  }
}

// A request that does not read is dropped on the host; a request's fields round-trip.
TEST_F(RaceFlowSession, RequestsReadBackAndShortOnesAreDropped) {
  join(2);
  allIn(eRaceRunning);
  RaceFlowRequestMessage sent;
  sent.fromState = eRaceRunning;
  sent.requestedState = eRaceFinished;
  sent.peerId = 65535;
  NetworkMessage message;
  message.id = RaceFlowRequestMessage::kId;
  message.sender = 2;
  message.payload = NetFieldSchema::toBytes(&sent, RaceFlowRequestMessage::schema());
  RaceFlowRequestMessage read;
  ASSERT_EQ(RaceFlowMessages::decode(message, read), 0);
  EXPECT_EQ(read.fromState, sent.fromState);
  EXPECT_EQ(read.requestedState, sent.requestedState);
  EXPECT_EQ(read.peerId, 65535u);
  message.payload.resize(1);
  KtCaptureLog log;
  EXPECT_TRUE(devices[0]->router().dispatch(message));
  EXPECT_EQ(stateOf(1), static_cast<uint32_t>(eRaceRunning));
  EXPECT_TRUE(log.contains("race-flow request 104 does not read"));
}
} // namespace
