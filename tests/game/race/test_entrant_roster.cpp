// The roster's records are the race's entrants: made by the entrants system with their score,
// linked to players and karts both ways and let go when removed; their rows, their network set-up
// entry and the race's end for their perk machines.
#include "base/core/memory/kt_memory_system.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/entrants_system.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/players_system.h"
#include "framework/race_settings.h"
#include "kart/kart.h"
#include "network/network_device.h"
#include "network/network_message_wire.h"
#include "network/network_session.h"
#include "network/network_session_messages.h"
#include "network/network_transport.h"
#include "player.h"
#include "progression/entrants/entrant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
class EntrantRosterTest : public ::testing::Test {
protected:
  void SetUp() override {
    RaceEntrants::get().reset();
    EntrantsSystem::installRecordMaker(&Entrant::makeRosterRecord);
    ASSERT_EQ(players.initialise(), 0);
    ASSERT_EQ(entrants.initialise(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(entrants.shutdown(), 0);
    EXPECT_EQ(players.shutdown(), 0);
    EntrantsSystem::installRecordMaker(nullptr);
    CurrentRaceSettings::getCurrent().entrantCount = 12;
    RaceEntrants::get().reset();
  }
  Entrant* entrant(uint32_t slot) {
    RaceEntrantSlot* record = entrants.getEntrant(slot);
    return record != nullptr ? record->asEntrant() : nullptr;
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  PlayersSystem players;
  EntrantsSystem entrants;
};
} // namespace

TEST_F(EntrantRosterTest, TheRosterIsMadeOfEntrantsThatKeepTheirScoreAndLinkBothWays) {
  Player* lead = players.createLeadPlayer();
  Player* second = players.createPlayer(Player::kLocal, Player::kNoNetworkId);
  ASSERT_NE(second, nullptr);
  CurrentRaceSettings::getCurrent().entrantCount = 6;
  entrants.requestedCount = 8;
  entrants.createEntrants();
  ASSERT_EQ(RaceEntrants::get().entrants.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    Entrant* e = entrant(i);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->slotIndex, static_cast<int32_t>(i));
    ASSERT_NE(e->raceScore, nullptr) << "every entrant keeps a race-mode score";
    EXPECT_EQ(e->raceScore->entrant, e);
  }
  EXPECT_EQ(lead->entrant, entrant(0));
  EXPECT_EQ(second->entrant, entrant(1));
  EXPECT_EQ(entrant(2)->player, nullptr);

  // The race links the kart and lists the entrant; the score counts the race-mode points.
  Kart kart(nullptr);
  Entrant* first = entrant(0);
  first->setKart(&kart, true, true);
  EntrantIterator::add(first);
  EXPECT_EQ(kart.getEntrant(), first);
  first->raceScore->addPoints(10);
  EXPECT_EQ(first->raceScore->total, 10);

  // A player who leaves takes nothing of the roster with it.
  players.removePlayer(second);
  EXPECT_EQ(entrant(1)->player, nullptr);

  entrants.removeAllEntrants();
  EXPECT_EQ(kart.getEntrant(), nullptr) << "the kart lets its removed entrant go";
  EXPECT_EQ(lead->entrant, nullptr);
  EXPECT_EQ(EntrantIterator::begin().get(), nullptr) << "no removed entrant is listed";
}

// A launched race's field is walked from the moment it is made, before any kart: the grid is
// given to every entrant (before, only the sample race listed its entrants, so a launched field
// was never walked and every entrant kept grid place 0).
TEST_F(EntrantRosterTest, TheIteratorWalksTheRosterInSlotOrderFromItsMaking) {
  (void)players.createLeadPlayer();
  CurrentRaceSettings::getCurrent().entrantCount = 8;
  entrants.requestedCount = 8;
  entrants.createEntrants();
  std::vector<int32_t> walked;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) walked.push_back(it.get()->slotIndex);
  EXPECT_EQ(walked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  RaceSettingsStore settings;
  settings.assignGrid(RaceSettingsStore::kPlayersThenOthers, true);
  std::vector<int32_t> places;
  for (uint32_t i = 0; i < 8; ++i) places.push_back(entrant(i)->score.gridPosition);
  EXPECT_EQ(places[0], 0) << "the player first";
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "every place taken once";
  entrants.removeAllEntrants();
  EXPECT_EQ(EntrantIterator::begin().get(), nullptr);
}

TEST_F(EntrantRosterTest, TheRacesEndClearsEveryEntrantsPerkMachine) {
  ASSERT_NE(entrants.addEntrant(nullptr), nullptr);
  ASSERT_NE(entrants.addEntrant(nullptr), nullptr);
  for (uint32_t i = 0; i < 2; ++i) {
    postPerkEvent(entrant(i), 5);
    entrant(i)->perkMachine.setHeldPowerup(3);
  }
  MessageRecord other;
  bus.post(&other, "RACE_FLOW_INITIALISE", sizeof(other));
  EXPECT_EQ(entrant(1)->perkMachine.eventCount, 1u) << "only the race's end clears";
  MessageRecord end;
  bus.post(&end, "RACE_FLOW_UNINITIALISE", sizeof(end));
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entrant(i)->perkMachine.eventCount, 0u);
    EXPECT_EQ(entrant(i)->perkMachine.heldPowerup, PerkProcessMachine::kNoPowerup);
  }
}

namespace {
// A device that sends into nothing and hears nothing, at one fixed address.
class RosterSilentDevice : public NetworkDevice {
public:
  bool open() override { return true; }
  void close() override {}
  bool send(const NetworkPeerAddress&, const void*, uint32_t) override { return true; }
  bool receive(NetworkPeerAddress&, void*, uint32_t&) override { return false; }
  void update(uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = NetworkPeerAddress::fromIpv4(10, 0, 0, 2, 7000); }
};
} // namespace

// The set-up entry of a network race is the one whose slot is the entrant's id, and only in a
// session; its address is the session's entry for the entry's peer.
TEST_F(EntrantRosterTest, TheNetworkSetUpEntryIsTheOneOfTheEntrantsIdInASession) {
  namespace M = NetworkSessionMessages;
  NetworkRaceField& setup = NetworkRaceField::get();
  setup.reset();
  setup.entrants.resize(3);
  setup.entrants[0].slot = 0, setup.entrants[0].peer = 0;
  setup.entrants[1].slot = 2, setup.entrants[1].peer = 1;
  setup.entrants[2].slot = 3, setup.entrants[2].peer = 6;  // a peer the session does not list
  Entrant e;
  e.id = 2;
  NetworkPeerAddress address = NetworkPeerAddress::fromIpv4(1, 2, 3, 4, 5);
  EXPECT_EQ(e.getNetworkSetupEntrant(), nullptr) << "offline";
  EXPECT_FALSE(e.getNetworkAddress(address));
  EXPECT_FALSE(NetworkPeerAddress::isSet(address)) << "cleared";

  // a client of host 10.0.0.1 whose description lists the host (id 0) and this device (id 1)
  RosterSilentDevice device;
  NetworkTransport transport(&device, nullptr);
  LoopbackNetworkHub hub(4);
  NetworkMessaging local(&hub, 4);
  NetworkMessageWire wire(&transport, &local.router());
  NetworkSession session(&transport, &wire, &local.router());
  ASSERT_TRUE(transport.open(NetworkTransport::kModeUdp));
  const NetworkPeerAddress host = NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 7000);
  NetworkPeerAddress me;
  device.getLocalAddress(me);
  session.open(nullptr, 0);
  session.receive(M::kHostAnnounce, {}, host);
  M::Description d;
  d.peerCount = 2;
  d.peers[0].address = host, d.peers[0].networkId = 0;
  d.peers[1].address = me, d.peers[1].networkId = 1, d.peers[1].index = 1;
  d.sessionHostIndex = d.gameHostIndex = 0;
  session.receive(M::kDescription, M::toBytes(&d, M::schemaOf(M::kDescription)), host);
  ASSERT_EQ(session.getPeerCount(), 2u);

  NetworkMessaging::install(&local);
  EXPECT_EQ(e.getNetworkSetupEntrant(), &setup.entrants[1]);
  ASSERT_TRUE(e.getNetworkAddress(address));
  EXPECT_TRUE(NetworkPeerAddress::equals(address, me));
  ASSERT_NE(e.getNetworkSetupEntry(), nullptr);
  EXPECT_TRUE(NetworkPeerAddress::equals(*e.getNetworkSetupEntry(), me));
  e.id = 0;
  ASSERT_TRUE(e.getNetworkAddress(address));
  EXPECT_TRUE(NetworkPeerAddress::equals(address, host));
  e.id = 3;
  EXPECT_NE(e.getNetworkSetupEntrant(), nullptr);
  EXPECT_FALSE(e.getNetworkAddress(address)) << "the session does not list peer 6";
  EXPECT_FALSE(NetworkPeerAddress::isSet(address));
  e.id = 5;
  EXPECT_EQ(e.getNetworkSetupEntrant(), nullptr) << "no entry of that slot";
  EXPECT_FALSE(e.getNetworkAddress(address));
  NetworkMessaging::install(nullptr);
  setup.reset();
}

namespace {
// Two drivers, one driver livery and one kart livery.
class EntrantRowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
    collection("driver_info", "DriverInfo", {"Ace", "Cleo"});
    collection("driver_liveries", "DriverLivery", {"suitA"});
    collection("kart_liveries", "KartLivery", {"kartA"});
    database = std::make_unique<Database>(&KtMemorySystem::getDefault());
    database->load(values.get());
  }
  void set(const std::string& name, const std::string& text, uint8_t code = GameValueCode::kString) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0) << name;
  }
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set(path + "._" + type + "_instancebitmask0_", std::to_string((1ull << names.size()) - 1), GameValueCode::kUnsigned);
    for (size_t i = 0; i < names.size(); ++i) set(path + "." + type + "_" + std::to_string(i) + "._metadata_", names[i]);
  }
  std::unique_ptr<GameValueDatabase> values;
  std::unique_ptr<Database> database;
};
} // namespace

TEST_F(EntrantRowsTest, EachRowAnswersItsTableEntryAndNoneForNoRowOrOnePastTheTable) {
  Entrant e;
  EXPECT_EQ(e.getDriverInfo(), nullptr) << "no row";
  EXPECT_EQ(e.getDriverLivery(), nullptr);
  EXPECT_EQ(e.getKartLivery(), nullptr);
  e.setDriver(1);
  e.driverLiveryRow = 0;
  e.kartLiveryRow = 0;
  ASSERT_NE(e.getDriverInfo(), nullptr);
  EXPECT_STREQ(e.getDriverInfo()->getName(), "Cleo");
  ASSERT_NE(e.getDriverLivery(), nullptr);
  EXPECT_STREQ(e.getDriverLivery()->getName(), "suitA");
  ASSERT_NE(e.getKartLivery(), nullptr);
  EXPECT_STREQ(e.getKartLivery()->getName(), "kartA");
  e.setDriver(2);
  e.kartLiveryRow = 1;
  EXPECT_EQ(e.getDriverInfo(), nullptr) << "one past the table";
  EXPECT_EQ(e.getKartLivery(), nullptr);
}
