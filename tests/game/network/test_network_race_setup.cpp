// The race set-up over in-process devices on a loopback hub: the records' "none" values, the
// field the host forms, the votes and vetoes, the event draws, the stage progress on the
// synchronised clock, the wire's "none" values and the messages a host or client refuses.
#include "network/network_race_setup.h"

#include "framework/network/network_messaging.h"
#include "framework/network_race_field.h"
#include "network/net_field_schema.h"
#include "network/network_race_setup_catalogue.h"
#include "network/network_race_setup_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace rs = network_race_setup;

// Ten drivers on five karts (driver d drives kart d % 5), kart 4 kept from AI drivers; perk 7
// moves an entrant to the front rows, perk 5 behind it; two cups of three events.
class TestCatalogue : public NetworkRaceSetupCatalogue {
public:
  uint32_t driverCount() const override { return 10; }
  // Drivers d and d + 5 share a kart, so drivers 4 and 9 are the two on kart 4, which AI entrants
  // may not take.
  int32_t driverKart(uint32_t driver) const override { return static_cast<int32_t>(driver % 5); }
  uint32_t kartCount() const override { return 5; }
  bool isKartExcludedFromAI(uint32_t kart) const override { return kart == 4; }
  uint32_t perkGridPriority(uint32_t perk) const override { return perk == 7 ? 2 : perk == 5 ? 1 : 0; }
  uint32_t cupCount(bool fantasy) const override { return fantasy ? 0 : 2; }
  uint32_t cupEventCount(bool, uint32_t) const override { return 3; }
  void cupEvent(bool, uint32_t cup, uint32_t event, int32_t& track, int32_t& raceMode) const override {
    // Tracks are numbered across the cups: cup 1, event 1 gives 1 * 3 + 1 = track 4 with race mode
    // 1. The third event of either cup yields mode 9.
    track = static_cast<int32_t>(cup * 3 + event);
    raceMode = static_cast<int32_t>(event == 2 ? 9 : event);  // 0 "Race", 1, and 9 (no wire form)
  }
  int32_t raceModeIndex(const char* name) const override {
    // The answer comes from a field rather than a constant, so that a test can make "Race" as
    // unknown as the names that give 13.
    if (std::strcmp(name, "Race") == 0) return raceIndex;
    return std::strcmp(name, "Boss") == 0 ? 8 : 13;
  }
  int32_t raceIndex = 0;
};

// The session as every device sees it: the same peers, each device its own local one; peer 0
// is the game host.
class TestPeers : public NetworkRaceSetupPeers {
public:
  uint32_t getPeerCount() const override { return static_cast<uint32_t>(peers.size()); }
  // There is no bounds check, and the reference points into the vector: i must be below
  // getPeerCount(), and the reference ends with an erase or clear of peers.
  const NetworkSessionPeer& getPeer(uint32_t i) const override { return peers[i]; }
  const NetworkSessionPeer* findPeerById(uint32_t networkId) const override {
    // The search goes by id, not by index, because the two part once a test erases a peer: without
    // peer 1, id 2 sits at index 1.
    for (const NetworkSessionPeer& peer : peers)
      if (peer.networkId == networkId) return &peer;
    return nullptr;
  }
  // The first entry counts as host whatever its flags say, so tests that remove a peer keep entry
  // 0 in place. An emptied list has no host, and then isLocalPeerGameHost() is false too.
  const NetworkSessionPeer* findSessionHostPeer() const override { return peers.empty() ? nullptr : &peers[0]; }
  bool isLocalPeerGameHost() const override { return !peers.empty() && peers[0].isLocal; }
  std::vector<NetworkSessionPeer> peers;
};

// The context is the address of SetupNet::now. All devices read the same variable, so moving it by
// hand moves their clocks together.
uint32_t readClock(void* context) { return *static_cast<uint32_t*>(context); }

// count peers with their entrant counts; the first devices exist, the other peers are only
// listed (their requests are handed to the host by the test).
struct SetupNet {
  // Builds the messaging and peer tables first, then the setups that point to them. Hub and
  // messaging ids are one above the network ids: the host is network id 0 but sender 1, the second
  // peer is network id 1 but sender 2. devices must not exceed the number of entrant counts, or a
  // device would find no local peer in its table.
  SetupNet(const std::vector<uint32_t>& entrantCounts, uint32_t devices) : hub(1) {
    for (uint32_t d = 0; d < devices; ++d) {
      auto peers = std::make_unique<TestPeers>();
      for (uint32_t p = 0; p < entrantCounts.size(); ++p) {
        NetworkSessionPeer peer;
        peer.address = NetworkPeerAddress::fromIpv4(127, 0, 0, 1, static_cast<uint16_t>(5000 + p));
        peer.networkId = p, peer.sessionHost = peer.gameHost = p == 0, peer.isLocal = p == d;
        peer.info.entrantCount = entrantCounts[p];
        // This is the progress the event lists are formed from: cup 1, event 1 means that tracks 0
        // to 4 have been reached. Tests that need another reach change it before enter().
        peer.info.cup = 1, peer.info.event = 1, peer.info.gatesActive = 1;
        peers->peers.push_back(peer);
      }
      messaging.push_back(std::make_unique<NetworkMessaging>(&hub, d + 1));
      hub.attach(messaging.back().get(), d + 1);
      table.push_back(std::move(peers));
    }
    for (uint32_t p = devices; p < entrantCounts.size(); ++p) hub.addPeer(p + 1);
    for (uint32_t d = 0; d < devices; ++d) {
      setups.push_back(std::make_unique<NetworkRaceSetup>(table[d].get(), messaging[d].get(), &catalogue));
      // The setups keep the address of now, and also get those of the catalogue, the tables and
      // the messaging, so a SetupNet has to stay where it was built.
      setups.back()->setClock(readClock, &now);
      // The seeds are fixed and differ by device, which makes the draws repeat from run to run.
      setups.back()->seed(11 + d, 23 + d);
      // Stage 0 lasts 30 s and stage 1 lasts 10 s; the deadlines expected below are worked out
      // from these two numbers.
      setups.back()->setStageTimes(30000, 10000);
    }
  }
  NetworkRaceSetup& host() { return *setups[0]; }
  NetworkRaceSetup& operator[](uint32_t d) { return *setups[d]; }
  // A request of the entrant of slot as its peer would send it to the host.
  template <class Message>
  void request(uint32_t id, const Message& message, uint32_t sender = 2) {
    // The request skips the hub on its way in and goes straight to the host's receive(); the pump
    // then delivers what the host sent in answer. The sender stays 2 by default whatever slot the
    // message names, so these tests rely on the host going by the slot.
    NetworkMessage routed;
    // The schema is picked by id and applied to the raw address of message, so id must be one
    // whose schema describes Message.
    routed.id = id, routed.sender = sender, routed.payload = NetFieldSchema::toBytes(&message, rs::schemaOf(id));
    host().receive(routed);
    hub.pump();
  }
  void slotRequest(uint32_t id, uint32_t slot, uint32_t stage = 0) {
    rs::SlotStage message;
    // One record serves several ids, among them kReady and kVeto, hence the id is filled in from
    // the argument.
    message.id = id, message.slot = slot, message.stage = stage;
    request(id, message);
  }
  void vote(uint32_t slot, uint32_t vote) {
    rs::Vote message;
    message.slot = slot, message.vote = vote;
    request(NetworkRaceSetup::kVote, message);
  }
  void step(uint32_t ms) {
    now += ms;
    // All devices update at the same clock value before anything is delivered. What the host sends
    // in its update therefore reaches the clients within the same step, but after their own
    // update.
    for (auto& setup : setups) setup->update();
    hub.pump();
  }

  // Members are destroyed in reverse order, so the setups go before the messaging, tables, clock,
  // hub and catalogue they point to. Keep the setups last.
  TestCatalogue catalogue;
  LoopbackNetworkHub hub;
  uint32_t now = 1000;
  std::vector<std::unique_ptr<TestPeers>> table;
  std::vector<std::unique_ptr<NetworkMessaging>> messaging;
  std::vector<std::unique_ptr<NetworkRaceSetup>> setups;
};

// A client's 133 with the given wire records.
std::vector<uint8_t> entrantsPayload(const std::vector<rs::WireEntrant>& records) {
  rs::Entrants message;
  // The copy below stops at kMaxEntrants while the count is taken from the list itself, so pass no
  // more than that many records; the callers here pass one or two.
  message.list.count = static_cast<uint16_t>(records.size());
  for (size_t i = 0; i < records.size() && i < NetworkRaceSetup::kMaxEntrants; ++i) message.storage[i] = records[i];
  return NetFieldSchema::toBytes(&message, rs::schemaOf(NetworkRaceSetup::kEntrants));
}
} // namespace

TEST(NetworkRaceSetupData, FreshRecordsReadTheirNoneValues) {
  const NetworkRaceSetupEvent fresh;
  EXPECT_EQ(fresh.getTrack(), 256);
  EXPECT_EQ(fresh.getRaceMode(), 13);
  EXPECT_EQ(fresh.getDifficulty(), 0);
  EXPECT_EQ(fresh.getValue(), 4294967295ull);
  const NetworkRaceSetupEntrant entrant;
  EXPECT_EQ(entrant.getSlot(), 12u);
  EXPECT_EQ(entrant.getDifficultyVote(), 3u);

  // A setup that has not been entered differs from a bare record: track and mode read -1 instead
  // of 256 and 13, and the difficulty is already 1.
  SetupNet net({0}, 1);
  const NetworkRaceSetupEvent& own = net.host().getEvent();
  EXPECT_EQ(own.getTrack(), -1);
  EXPECT_EQ(own.getRaceMode(), -1);
  EXPECT_EQ(own.getDifficulty(), 1);
  EXPECT_EQ(own.getValue(), 4294967295ull);
  EXPECT_EQ(net.host().getStage(), kNetworkRaceSetupNone);
  // Slot 12 is what an unused entrant reads, so looking it up must find nobody rather than an
  // empty record.
  EXPECT_EQ(net.host().findEntrantBySlot(12), nullptr);
  EXPECT_EQ(NetworkRaceSetup::get(), &net.host());
}

TEST(NetworkRaceSetupData, AClientMirrorsTheFieldAndFindsTheFirstOfASlot) {
  SetupNet net({0, 0}, 2);
  rs::WireEntrant a, b;
  // Both records claim slot 3, so the lookup has to settle for the first in list order, the one
  // with driver 4. Both are also ready for stage 0, which must not count while the device is in no
  // stage.
  a.networkId = 0, a.slot = 3, a.driver = 4, a.ready[0] = 1;
  b.networkId = 1, b.slot = 3, b.driver = 5, b.ready[0] = 1;
  NetworkMessage message;
  message.id = NetworkRaceSetup::kEntrants, message.sender = 1, message.payload = entrantsPayload({a, b});
  net[1].receive(message);
  ASSERT_EQ(net[1].getEntrantCount(), 2u);
  ASSERT_NE(net[1].findEntrantBySlot(3), nullptr);
  EXPECT_EQ(net[1].findEntrantBySlot(3)->getDriver(), 4u);
  EXPECT_EQ(net[1].countReady(), 0u) << "stage 2 counts nobody ready";
  EXPECT_EQ(net[1].countHumans(), 2u);
  // The launch reads the same field, under the messaging's peer ids.
  ASSERT_EQ(NetworkRaceField::get().entrants.size(), 2u);
  // Network id 1 becomes peer 2 here, because the messaging's ids start at 1.
  EXPECT_EQ(NetworkRaceField::get().entrants[1].peer, 2u);
  EXPECT_EQ(NetworkRaceField::get().entrants[1].driverIndex, 5);
  // The race field is shared by the whole process; left filled, it would carry these two entrants
  // into later tests.
  NetworkRaceField::get().reset();
}

TEST(NetworkRaceSetupData, SecondsAndFractionRemainingFollowTheDeadline) {
  SetupNet net({6}, 1);
  net.host().enter();
  ASSERT_EQ(net.host().getStage(), kNetworkRaceSetupEventsAndEntrants);
  EXPECT_EQ(net.host().getSecondsRemaining(), 30);
  // enter() ran at 1000, so the deadline is 31000. At 28500 there are 2500 ms left, which show as
  // 2 whole seconds and as a fraction of about 0.083.
  net.now += 27500;
  net.host().update();
  EXPECT_EQ(net.host().getSecondsRemaining(), 2) << "2500 ms of a 30 s stage";
  EXPECT_NEAR(net.host().getTimeRemainingFraction(), 2500.0f / 30000.0f, 1e-6f);
  net.host().stop();
  EXPECT_EQ(net.host().getSecondsRemaining(), 0);
  EXPECT_EQ(net.host().getTimeRemainingFraction(), 0.0f);
}

TEST(NetworkRaceSetupProtocol, TheFieldTakesTheSmallestNonZeroEntrantCount) {
  // With {8, 6} the smaller count wins and gives 6. With {0, 0} nobody sets a count, and the field
  // is just the two humans.
  struct Case {
    std::vector<uint32_t> counts;
    uint32_t entrants;
  };
  // A peer that leaves the count open (0) decides nothing, whatever its place.
  const Case cases[] = {{{8, 6}, 6}, {{8, 0}, 8}, {{0, 8}, 8}, {{0, 0}, 2}, {{3, 4, 5}, 3}};
  for (const Case& c : cases) {
    SetupNet net(c.counts, 1);
    net.host().enter();
    EXPECT_EQ(net.host().getEntrantCount(), c.entrants) << c.counts[0] << ", " << c.counts[1];
  }
}

TEST(NetworkRaceSetupProtocol, AIEntrantsGoToTheLeastLoadedPeerWithFreeDriversAndAFullGrid) {
  SetupNet net({8, 6}, 1);
  NetworkRaceSetup& host = net.host();
  host.enter();
  ASSERT_EQ(host.getEntrantCount(), 6u);
  EXPECT_EQ(host.countHumans(), 2u);
  // The humans take slots 0 and 1 on their own peers. Each AI entrant then goes to the peer
  // running fewest, the earlier one on a tie: loads 1-1 pick peer 0, 2-1 pick peer 1, and so on
  // until both run three.
  const uint32_t runners[] = {0, 1, 0, 1, 0, 1};
  // Six grid slots, all below 6 and none taken twice, make a full grid. The range is asserted
  // first because the slot indexes this array.
  bool gridTaken[6] = {};
  for (uint32_t i = 0; i < 6; ++i) {
    const NetworkRaceSetupEntrant& e = host.getEntrant(i);
    EXPECT_EQ(e.getSlot(), i);
    EXPECT_EQ(e.isAI(), i >= 2);
    EXPECT_EQ(e.peer.networkId, runners[i]) << "entrant " << i;
    ASSERT_LT(e.getGridSlot(), 6u);
    EXPECT_FALSE(gridTaken[e.getGridSlot()]);
    gridTaken[e.getGridSlot()] = true;
    ASSERT_LT(e.getDriver(), 10u);
    for (uint32_t k = 0; k < i; ++k) EXPECT_NE(host.getEntrant(k).getDriver(), e.getDriver()) << "drivers stay distinct";
    // Five free karts minus the excluded one: every AI driver's kart differs from those before.
    if (e.isAI()) {
      EXPECT_NE(net.catalogue.driverKart(e.getDriver()), 4);
    }
  }
  EXPECT_EQ(host.getEvent().getDifficulty(), 1);
  // Forming the field counts as one change, not one for each of the six entrants.
  EXPECT_EQ(host.entrantsChanges(), 1u);
  EXPECT_EQ(host.eventChanges(), 1u);
}

TEST(NetworkRaceSetupProtocol, GridPerksPutTheirEntrantsInFront) {
  SetupNet net({4, 0, 0}, 1);
  net.host().enter();
  rs::Perks front, second;
  // The two perks sit at different positions, so the grid order must not depend on where an
  // entrant carries its perk. Priority 2 beats 1: slot 2 stays in front although the request of
  // slot 1 arrives later.
  front.slot = 2, front.perks[1] = 7;
  second.slot = 1, second.perks[0] = 5;
  net.request(NetworkRaceSetup::kPerks, front);
  net.request(NetworkRaceSetup::kPerks, second);
  EXPECT_EQ(net.host().findEntrantBySlot(2)->getGridSlot(), 0u);
  EXPECT_EQ(net.host().findEntrantBySlot(1)->getGridSlot(), 1u);
  EXPECT_EQ(net.host().findEntrantBySlot(2)->getPerk(1), 7u);
}

TEST(NetworkRaceSetupProtocol, TheMostVotedDifficultyWinsTheLowerOnTies) {
  struct Case {
    std::vector<uint32_t> votes;
    int32_t difficulty;
  };
  // {2, 1} and {2, 2, 1, 1} are ties, so the lower difficulty 1 wins. {3} is the "none" vote and
  // leaves the default 1, whereas {0} is a real vote for 0.
  const Case cases[] = {{{2, 1}, 1}, {{2, 2, 1, 1}, 1}, {{1, 1, 2, 2, 2}, 2}, {{0}, 0}, {{3}, 1}};
  for (const Case& c : cases) {
    SetupNet net({6}, 1);
    net.host().enter();
    // There is a single human, so the votes from slot 1 on belong to AI entrants; the count goes
    // by slot and takes them as well.
    for (uint32_t i = 0; i < c.votes.size(); ++i) net.vote(i, c.votes[i]);
    EXPECT_EQ(net.host().getEvent().getDifficulty(), c.difficulty) << c.votes.size() << " votes";
  }
}

TEST(NetworkRaceSetupProtocol, EveryHumanVetoingDrawsANewTrackAndModeAndKeepsDifficultyAndValue) {
  SetupNet net({0, 0, 0}, 1);
  NetworkRaceSetup& host = net.host();
  host.enter();
  // A vote for 2 moves the difficulty off its default 1. Otherwise the check after the redraw
  // could not tell a kept difficulty from a reset one.
  net.vote(1, 2);
  for (uint32_t slot = 0; slot < 3; ++slot) net.slotRequest(NetworkRaceSetup::kReady, slot, 0);
  ASSERT_EQ(host.countReady(), 3u);
  // Taken as a copy, so that the redraw cannot alter the values it is compared with.
  const NetworkRaceSetupEvent before = host.getEvent();
  const uint32_t eventsBefore = host.eventChanges();
  net.slotRequest(NetworkRaceSetup::kVeto, 0);
  net.slotRequest(NetworkRaceSetup::kVeto, 1);
  EXPECT_EQ(host.countVetoes(), 2u);
  EXPECT_EQ(host.eventChanges(), eventsBefore) << "two of three vetoes change nothing";
  net.slotRequest(NetworkRaceSetup::kVeto, 2);
  // The third veto completes the set: vetoes and ready marks are cleared with the redraw, since
  // they were given for the old event, while the difficulty vote goes on counting.
  EXPECT_EQ(host.countVetoes(), 0u);
  EXPECT_EQ(host.countReady(), 0u);
  EXPECT_EQ(host.eventChanges(), eventsBefore + 1);
  EXPECT_NE(host.getEvent().getTrack(), before.getTrack()) << "the drawn track was recent";
  EXPECT_EQ(host.getEvent().getDifficulty(), 2);
  EXPECT_EQ(host.getEvent().getValue(), before.getValue());
}

TEST(NetworkRaceSetupProtocol, TheEventListsTakeTheReachedEventsAndModesWithAWireForm) {
  SetupNet net({0, 0}, 1);
  // This has to happen before enter(), which forms the lists. The host's peer is still in cup 1,
  // and the lists follow the player who got furthest.
  net.table[0]->peers[1].info.cup = 0;  // the second player is in its first cup
  net.host().enter();
  // Cup 0 entirely, cup 1 up to its event 1: tracks 0-4; modes: 1 only ("Race" and 9 left out).
  EXPECT_EQ(net.host().trackListCount(), 5u);
  // The reached events have modes 0, 1, 9, 0 and 1. Mode 1 occurs twice but is listed once.
  EXPECT_EQ(net.host().raceModeListCount(), 1u);
  EXPECT_LE(net.host().getEvent().getTrack(), 4);
  // Mode 0 may still be drawn although it is not in the list: "Race" is a choice beside the listed
  // modes.
  EXPECT_TRUE(net.host().getEvent().getRaceMode() == 0 || net.host().getEvent().getRaceMode() == 1);
}

TEST(NetworkRaceSetupProtocol, DrawingFromShortListsRepeatsTheRecentTrackOrGivesRowZero) {
  SetupNet net({0}, 1);
  const int32_t one[] = {5};
  // The lists are passed as tracks, modes and recent tracks. The only track is also the recent
  // one, and a draw has to repeat it rather than find nothing.
  net.host().setEventLists(one, 1, nullptr, 0, one, 1);
  EXPECT_EQ(net.host().drawEvent().getTrack(), 5);
  EXPECT_EQ(net.host().drawEvent().getRaceMode(), 0) << "no modes listed: \"Race\"";
  net.host().setEventLists(nullptr, 0, nullptr, 0, nullptr, 0);
  EXPECT_EQ(net.host().drawEvent().getTrack(), 0);
  // Four recent tracks of five: the fifth is drawn.
  const int32_t five[] = {1, 2, 3, 4, 5}, recent[] = {1, 2, 3, 4};
  net.host().setEventLists(five, 5, nullptr, 0, recent, 4);
  EXPECT_EQ(net.host().drawEvent().getTrack(), 5);
}

TEST(NetworkRaceSetupProtocol, StagesAdvanceWhenReadyOrPastTheDeadline) {
  SetupNet net({0, 0}, 2);
  NetworkRaceSetup& host = net.host();
  host.enter();
  net.hub.pump();
  ASSERT_EQ(net[1].getStage(), kNetworkRaceSetupEventsAndEntrants);
  EXPECT_EQ(net[1].getEntrantCount(), 2u);
  // One of two humans is ready, so the stage must hold until the deadline passes.
  net[0].setReady(0);
  net.step(16);
  EXPECT_EQ(host.getStage(), kNetworkRaceSetupEventsAndEntrants) << "the client is not ready";
  const uint32_t deadline = host.getDeadline();
  // The signed difference keeps the comparison right when the 32-bit clock wraps. Steps of 16 ms
  // from 1000 land exactly on the deadline 31000, where the stage still holds; the step to 31016
  // ends it.
  while (static_cast<int32_t>(deadline - net.now) >= 0) {
    ASSERT_EQ(host.getStage(), kNetworkRaceSetupEventsAndEntrants);
    net.step(16);
  }
  EXPECT_EQ(host.getStage(), kNetworkRaceSetupAssists);
  // The new deadline is 31016 + 10000 = 41016, counted from the update that noticed the end and
  // not from the old deadline.
  EXPECT_EQ(host.getDeadline(), net.now + 10000) << "that update's clock plus the assists time";
  EXPECT_EQ(net[1].getStage(), kNetworkRaceSetupAssists);
  EXPECT_EQ(net[1].getDeadline(), host.getDeadline());
  EXPECT_EQ(net[1].lastProgressedStage(), 0);
  // Both ready: stage 1 ends at once and keeps its deadline.
  const uint32_t assistsDeadline = host.getDeadline();
  net[0].setReady(1);
  net[1].setReady(1);
  // The client's ready mark has to reach the host before the next update, or that update would see
  // one of two ready and stay in the stage.
  net.hub.pump();
  net.step(16);
  EXPECT_EQ(host.getStage(), kNetworkRaceSetupNone);
  EXPECT_EQ(host.getDeadline(), assistsDeadline);
  EXPECT_EQ(host.lastProgressedStage(), 1);
  EXPECT_EQ(net[1].lastProgressedStage(), 1);
  EXPECT_EQ(net[1].getStage(), kNetworkRaceSetupNone);
}

TEST(NetworkRaceSetupProtocol, ClientRequestsReachTheHostOnlyWhenTheyChangeSomething) {
  SetupNet net({0, 0}, 2);
  net.host().enter();
  net.hub.pump();
  // Driver 9 is on kart 4: the exclusion binds AI entrants, and a human may still choose it.
  net[1].selectDriver(9);
  // One pump carries the request to the host and the changed field back, so both devices can be
  // checked right after it.
  net.hub.pump();
  EXPECT_EQ(net.host().findEntrantBySlot(1)->getDriver(), 9u);
  EXPECT_EQ(net[1].findEntrantBySlot(1)->getDriver(), 9u);
  const uint8_t flags[] = {1, 0, 1};
  net[1].setTrackFlags(flags, 3);
  net.hub.pump();
  EXPECT_EQ(net.host().findEntrantBySlot(1)->getTrackFlagCount(), 3u);
  EXPECT_TRUE(net.host().findEntrantBySlot(1)->getTrackFlag(2));
  const uint32_t changes = net.host().entrantsChanges();
  // The same flags and driver again must leave the host's change counter where it was.
  net[1].setTrackFlags(flags, 3);
  net[1].selectDriver(9);
  net.hub.pump();
  EXPECT_EQ(net.host().entrantsChanges(), changes);
  net[1].veto();
  net.hub.pump();
  EXPECT_TRUE(net.host().findEntrantBySlot(1)->isVetoed());
  net[1].unveto();
  net.hub.pump();
  EXPECT_FALSE(net.host().findEntrantBySlot(1)->isVetoed());
}

TEST(NetworkRaceSetupProtocol, NoneTravelsAs256And8AndComesBackAsMinusOne) {
  SetupNet net({0, 0}, 2);
  // Set before enter(), which draws the event the client then reads.
  net.catalogue.raceIndex = 13;  // "Race" unknown: the drawn mode has no wire form
  net.host().enter();
  net.hub.pump();
  EXPECT_EQ(net[1].getEvent().getRaceMode(), -1);
  // "None" has several forms: the wire carries track 256 and mode 8, and the client's event must
  // read -1 for both. Difficulty and value pass through unchanged.
  rs::Event none;
  none.track = 256, none.raceMode = 8, none.difficulty = 2, none.value = 77;
  NetworkMessage message;
  message.id = NetworkRaceSetup::kEvent, message.sender = 1;
  message.payload = NetFieldSchema::toBytes(&none, rs::schemaOf(NetworkRaceSetup::kEvent));
  net[1].receive(message);
  EXPECT_EQ(net[1].getEvent().getTrack(), -1);
  EXPECT_EQ(net[1].getEvent().getRaceMode(), -1);
  EXPECT_EQ(net[1].getEvent().getDifficulty(), 2);
  EXPECT_EQ(net[1].getEvent().getValue(), 77u);
}

TEST(NetworkRaceSetupProtocol, BadRequestsAndBroadcastsChangeNothing) {
  SetupNet net({0, 0}, 2);
  net.host().enter();
  net.hub.pump();
  const uint32_t changes = net.host().entrantsChanges();
  rs::Driver outside;
  // The catalogue has ten drivers, 0 to 9, so 10 is the first one outside.
  outside.slot = 1, outside.driver = 10;
  net.request(NetworkRaceSetup::kDriver, outside);
  net.slotRequest(NetworkRaceSetup::kReady, 7, 0);      // no entrant of that slot
  net.slotRequest(NetworkRaceSetup::kReady, 1, 1);      // not the current stage
  // The vote itself is valid; slot 12, which stands for no entrant, is what must stop it.
  net.request(NetworkRaceSetup::kVote, rs::Vote{NetworkRaceSetup::kVote, 12, 1});
  NetworkMessage garbage;
  garbage.id = NetworkRaceSetup::kPerks, garbage.payload = {0xff};
  net.host().receive(garbage);
  // One comparison covers all five requests above: any of them taken would have moved the counter.
  EXPECT_EQ(net.host().entrantsChanges(), changes);
  EXPECT_NE(net.host().findEntrantBySlot(1)->getDriver(), 10u);

  // A client refuses a field longer than 12 entrants, keeps its own, and ignores stage 3.
  const uint32_t held = net[1].getEntrantCount();
  NetworkMessage routed;
  routed.id = NetworkRaceSetup::kEntrants, routed.sender = 1;
  {
    // A list object with room for 13 writes what a faulty host would send.
    struct Longer {
      // The schema of kEntrants reads this object by address, so its id and list must lie as they
      // do in rs::Entrants; only the storage is longer.
      uint32_t id = NetworkRaceSetup::kEntrants;
      NetFieldList list{13, 13, nullptr};
      rs::WireEntrant storage[13];
    } message;
    // Set after construction, when the storage has its final address.
    message.list.entries = message.storage;
    routed.payload = NetFieldSchema::toBytes(&message, rs::schemaOf(NetworkRaceSetup::kEntrants));
    // An empty payload would be refused for another reason, and the check of the 13 entrants would
    // prove nothing.
    ASSERT_FALSE(routed.payload.empty());
  }
  net[1].receive(routed);
  EXPECT_EQ(net[1].getEntrantCount(), held);
  rs::WireEntrant badDriver;
  badDriver.networkId = 0, badDriver.slot = 0, badDriver.driver = 40;
  routed.payload = entrantsPayload({badDriver});
  net[1].receive(routed);
  // An overlong list is refused whole and the old field stays, but a list of fitting length is
  // taken and loses just its bad records. Here the single record goes, which leaves 0.
  EXPECT_EQ(net[1].getEntrantCount(), 0u) << "the driver outside the table is left out";
  rs::Stage stage3;
  // Stages 0 and 1 are real and 2 means none, so 3 is the first value without a meaning.
  stage3.stage = 3, stage3.deadline = 5;
  routed.id = NetworkRaceSetup::kStage;
  routed.payload = NetFieldSchema::toBytes(&stage3, rs::schemaOf(NetworkRaceSetup::kStage));
  net[1].receive(routed);
  EXPECT_EQ(net[1].getStage(), kNetworkRaceSetupEventsAndEntrants);
  NetworkRaceField::get().reset();
}

TEST(NetworkRaceSetupProtocol, APlayerWhoLeavesIsDrivenByARemainingPeer) {
  SetupNet net({0, 0, 0}, 1);
  net.host().enter();
  net.table[0]->peers.erase(net.table[0]->peers.begin() + 1);
  // Changing the table tells nobody, so the test reports the change itself.
  net.host().onSessionChanged();
  const NetworkRaceSetupEntrant* left = net.host().findEntrantBySlot(1);
  ASSERT_NE(left, nullptr);
  // The entrant keeps its slot and stays in the field; it turns into an AI entrant run by one of
  // the remaining peers, 0 or 2.
  EXPECT_TRUE(left->isAI());
  EXPECT_NE(left->peer.networkId, 1u);
  // With no peers left there is no host either, so the setup has to empty its field and leave the
  // stage.
  net.table[0]->peers.clear();
  net.host().onSessionChanged();
  EXPECT_EQ(net.host().getEntrantCount(), 0u);
  EXPECT_EQ(net.host().getStage(), kNetworkRaceSetupNone);
  NetworkRaceField::get().reset();
}

TEST(NetworkRaceSetupData, TheDebugPageListsTheField) {
  SetupNet net({2}, 1);
  net.host().enter();
  std::vector<std::string> lines;
  // The lambda captures nothing, so it can serve as a plain function pointer; the vector travels
  // as the context argument.
  net.host().setDebugPrinter([](void* out, const char* line) { static_cast<std::vector<std::string>*>(out)->push_back(line); }, &lines);
  net.host().setDebugPageVisible(true);
  net.host().update();
  ASSERT_EQ(lines.size(), 3u + 2u * 2u + 6u);
  EXPECT_EQ(lines[0], "Network Race Setup");
  // The total is 1 although the field has 2 entrants, because AI entrants are not waited for. The
  // clock has not moved since enter(), so the full 30 s remain.
  EXPECT_EQ(lines[1], "Ready:  0/ 1            Time Remaining: 30 sec");
  EXPECT_NE(lines[3].find(" 0 (127.0.0.1:5000):    Player    Not ready"), std::string::npos) << lines[3];
  EXPECT_NE(lines[5].find("AI    "), std::string::npos) << lines[5];
  EXPECT_EQ(lines[10], "Veto:  0/ 1");
  EXPECT_EQ(lines[11], "Setup stage: Events + Entrants");
  EXPECT_EQ(lines[12], "Last Progress: 0 sec");
  NetworkRaceField::get().reset();
}
