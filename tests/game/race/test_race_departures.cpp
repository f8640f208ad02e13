// Peers that leave a networked race: a client's players' karts leave at once; without its host
// the session re-forms, the host's player's kart leaves and its computer drivers wait for the new
// host; a kart that finished keeps its result; each departure is logged once.
#include "race/flow/race_departures.h"

#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/network_race_field.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_results_table.h"
#include "support/kt_capture_log.h"

#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <string>

namespace {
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
  LoopbackNetworkHub hub{1};
  NetworkMessaging host{&hub, 1}, client{&hub, 2};
  Entrant entrants[4];
  RaceResultsTable results;
  RaceDepartures departures;
  KtCaptureLog log;
};
} // namespace

TEST_F(Departures, AClientThatLeavesLeavesItsKartOnce) {
  step(host);
  EXPECT_EQ(departures.racePeers(), (std::vector<uint32_t>{1, 2, 3}));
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
  hub.setHost(0);  // the session elects
  step(client);
  EXPECT_TRUE(departures.hostLeft());
  EXPECT_EQ(entrants[0].score.left, 1);
  EXPECT_EQ(entrants[3].score.left, 0) << "a computer driver races on";
  EXPECT_EQ(count("kart 3's peer left; its computer driver waits for the game host"), 1u) << log.text();
  // the re-formed session numbers its peers anew: nobody else is taken for gone
  hub.setHost(2);
  hub.dropPeer(3);
  step(client);
  EXPECT_EQ(entrants[2].score.left, 0);
  EXPECT_EQ(count("left the race"), 1u) << log.text();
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
  offline.update(NetworkMessaging(), results, nullptr);
  EXPECT_TRUE(offline.racePeers().empty());
}
