// Peers that leave a networked race: a client's players' karts leave at once; without its host
// the session re-forms, the host's player's kart leaves and its computer drivers wait for the new
// host; a kart that finished keeps its result; each departure is logged once. Peers are told by
// their devices, whatever numbers a re-formed session gives them.
#include "race/flow/race_departures.h"

#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/network_race_field.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_results_table.h"
#include "support/kt_capture_log.h"

#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
// The hub as a link that keeps what the race tells its session.
class TellingHub : public LoopbackNetworkHub {
public:
  using LoopbackNetworkHub::LoopbackNetworkHub;
  void setRaceRunning(bool running) override { told.push_back(running); }
  std::vector<bool> told;
};

// Peer 1 hosts peers 1, 2 and 3; slots 0-2 are their players' karts, slot 3 the host's computer driver.
class Departures : public ::testing::Test {
protected:
  void SetUp() override {
    hub.addPeer(3);  // peers 1 and 2 joined with their devices
    NetworkRaceField& field = NetworkRaceField::get();
    for (int32_t slot = 0; slot < 4; ++slot) {
      NetworkRaceField::Entrant entry;
      entry.slot = slot;
      entry.ai = slot == 3;
      entry.peer = slot == 3 ? 1u : static_cast<uint32_t>(slot + 1);
      entry.device = entry.peer;  // the hub names a device by the id it joined with
      field.entrants.push_back(entry);
      entrants[slot].slotIndex = slot;
      entrants[slot].id = static_cast<uint32_t>(slot);
      EntrantIterator::add(&entrants[slot]);
    }
  }
  void TearDown() override {
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
    NetworkRaceField::get().reset();
  }
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (size_t at = log.text().find(line); at != std::string::npos; at = log.text().find(line, at + 1)) ++n;
    return n;
  }
  void step(NetworkMessaging& device) { departures.update(device, results, nullptr); }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  TellingHub hub{1};
  NetworkMessaging host{&hub, 1}, client{&hub, 2};
  Entrant entrants[4];
  RaceResultsTable results;
  RaceDepartures departures;
  KtCaptureLog log;
};
} // namespace

TEST_F(Departures, AClientThatLeavesLeavesItsKartOnce) {
  step(host);
  EXPECT_EQ(departures.racePeers(), (std::vector<uint64_t>{1, 2, 3}));
  hub.dropPeer(3);
  step(host);
  step(host);
  EXPECT_EQ(entrants[2].score.left, 1);
  EXPECT_EQ(entrants[1].score.left, 0);
  ASSERT_EQ(results.count(), 1u);
  EXPECT_EQ(results.finalAt(0)->entrant, &entrants[2]);
  EXPECT_EQ(results.finalAt(0)->left, 1);
  EXPECT_EQ(count("kart 2 left the race (its peer left the session)"), 1u) << log.text();
  EXPECT_FALSE(departures.hostLeft());
}

TEST_F(Departures, WithoutItsHostTheHostsPlayerLeavesAndItsComputerDriverWaits) {
  step(client);
  hub.dropPeer(1);
  hub.dropPeer(3);
  hub.setHost(0);  // the session elects: nobody is known to have gone yet
  step(client);
  EXPECT_FALSE(departures.hostLeft());
  EXPECT_EQ(entrants[0].score.left, 0);
  hub.setHost(2);  // the client hosts, before peer 3 joins it
  step(client);
  EXPECT_TRUE(departures.hostLeft());
  EXPECT_EQ(entrants[0].score.left, 1);
  EXPECT_EQ(entrants[3].score.left, 0) << "a computer driver races on";
  EXPECT_EQ(count("kart 3's peer left; its computer driver waits for the game host"), 1u) << log.text();
  // the re-formed session may still be joined: nobody else is taken for gone
  step(client);
  EXPECT_EQ(entrants[2].score.left, 0);
  // once it has joined, it is followed again
  hub.addPeer(3);
  step(client);
  EXPECT_EQ(entrants[2].score.left, 0);
  hub.dropPeer(3);
  step(client);
  step(client);
  EXPECT_EQ(entrants[2].score.left, 1);
  EXPECT_EQ(count("left the race"), 2u) << log.text();
}

// The session hears that a race runs from the race's first settled frame until the race is
// reset, once each: from then on a host that leaves is succeeded at once.
TEST_F(Departures, TheSessionIsToldTheRaceRunsFromItsFirstSettledFrameUntilReset) {
  hub.setHost(0);  // still electing: no race recorded yet
  step(client);
  EXPECT_TRUE(hub.told.empty());
  hub.setHost(1);
  step(client);
  step(client);
  EXPECT_EQ(hub.told, (std::vector<bool>{true}));
  departures.reset();
  departures.reset();
  EXPECT_EQ(hub.told, (std::vector<bool>{true, false}));
}

TEST_F(Departures, AKartThatFinishedKeepsItsResultAndOfflineNothingLeaves) {
  RaceResultRecord finished;
  finished.finishTime = 50.0f;
  entrants[2].score.finished = 1;
  ASSERT_NE(results.addResult(&entrants[2], finished), nullptr);
  step(host);
  hub.dropPeer(3);
  step(host);
  EXPECT_EQ(entrants[2].score.left, 0);
  EXPECT_EQ(results.count(), 1u);
  EXPECT_EQ(results.finalAt(0)->left, 0);
  RaceDepartures offline;
  NetworkMessaging none;
  offline.update(none, results, nullptr);
  EXPECT_TRUE(offline.racePeers().empty());
}

namespace {
// What the session does to the client (device 2) before the race's first frame and then frame by
// frame, and which karts leave: the old host numbered anew, the client joining again, a field
// formed under older numbers.
struct SessionStory {
  const char* name;
  std::function<void(LoopbackNetworkHub&)> before;
  std::vector<std::function<void(LoopbackNetworkHub&)>> frames;
  std::vector<int32_t> left;  // slots
  size_t waits;               // computer drivers waiting for a host
};

void PrintTo(const SessionStory& story, std::ostream* out) { *out << story.name; }

class DepartureStories : public Departures, public ::testing::WithParamInterface<SessionStory> {};

const SessionStory kStories[] = {
    {"TheNewHostTakesTheOldHostsNumber", nullptr,
     {[](LoopbackNetworkHub& hub) { hub.dropPeer(1), hub.renumber(2, 1), hub.renumber(3, 2), hub.setHost(1); }},
     {0}, 1},
    {"ElectingThenAnotherHosts", nullptr,
     {[](LoopbackNetworkHub& hub) { hub.dropPeer(1), hub.setHost(0); }, [](LoopbackNetworkHub& hub) { hub.setHost(2); }},
     {0}, 1},
    {"TheClientJoinsTheSameHostAgain", nullptr,
     {[](LoopbackNetworkHub& hub) { hub.setHost(0); }, [](LoopbackNetworkHub& hub) { hub.renumber(2, 5), hub.setHost(1); }},
     {}, 0},
    {"TheFieldIsOlderThanTheNumbersAndTheHostLeaves",
     [](LoopbackNetworkHub& hub) { hub.renumber(1, 7), hub.renumber(2, 8), hub.renumber(3, 9), hub.setHost(7); },
     {[](LoopbackNetworkHub& hub) { hub.dropPeer(7), hub.setHost(8); }}, {0}, 1},
    {"TheFieldIsOlderThanTheNumbersAndAClientLeaves", [](LoopbackNetworkHub& hub) { hub.renumber(3, 9); },
     {[](LoopbackNetworkHub& hub) { hub.dropPeer(9); }}, {2}, 0},
    // lost under loss during the countdown, the client hosts itself alone when the race starts,
    // joins the host again, and then another client leaves
    {"TheClientStartsAloneJoinsAgainAndAnotherClientLeaves",
     [](LoopbackNetworkHub& hub) { hub.dropPeer(1), hub.dropPeer(3), hub.setHost(2); },
     {[](LoopbackNetworkHub& hub) { hub.addPeer(1), hub.addPeer(3), hub.setHost(1); },
      [](LoopbackNetworkHub& hub) { hub.dropPeer(3); }},
     {2}, 0},
};
} // namespace

TEST_P(DepartureStories, EachKartOfADepartedDeviceLeavesOnce) {
  const SessionStory& story = GetParam();
  if (story.before) story.before(hub);
  step(client);
  for (const auto& frame : story.frames) {
    frame(hub);
    step(client);
    step(client);
  }
  std::vector<int32_t> left;
  for (const Entrant& e : entrants)
    if (e.score.left != 0) left.push_back(e.slotIndex);
  EXPECT_EQ(left, story.left) << log.text();
  EXPECT_EQ(results.count(), story.left.size());
  for (int32_t slot : story.left)
    EXPECT_EQ(count("kart " + std::to_string(slot) + " left the race"), 1u) << log.text();
  EXPECT_EQ(count("computer driver waits for the game host"), story.waits) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Sessions, DepartureStories, ::testing::ValuesIn(kStories),
                         [](const ::testing::TestParamInfo<SessionStory>& info) { return std::string(info.param.name); });
