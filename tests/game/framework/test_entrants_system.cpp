// The entrants system: the roster built from the players or the network set-up, the events each
// change posts, the 12-entrant limit, names, and the count setting by performance tier.
#include "framework/entrants_system.h"

#include "framework/game_services.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/players_system.h"
#include "game_value_fixture.h"
#include "recording_save_system.h"

#include "base/core/memory/kt_memory_system.h"
#include "platform/host/kt_device.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Keeps the slot of every posted entrant, in order.
struct EntrantListener {
  std::vector<int32_t> slots;
  // The callback is bound to this object's address, so a listener must not be copied or moved once
  // it is made.
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &EntrantListener::onMessage)};
  void onMessage(MessageRecord* record) {
    // The payload is a single pointer right behind the record header; a shorter record is passed
    // over, since reading it would run past its end.
    if (record->size < sizeof(MessageRecord) + sizeof(RaceEntrantSlot*)) return;
    const RaceEntrantSlot* e = *reinterpret_cast<RaceEntrantSlot**>(reinterpret_cast<uint8_t*>(record) + sizeof(MessageRecord));
    // The number is kept and not the pointer, because an entrant's block is given back as it
    // leaves the roster.
    slots.push_back(e->slotIndex);
  }
};

// Joins a message bus, a players system and the entrants system, with one listener for additions
// and one for removals. The roster is no member but the RaceEntrants singleton, so it is reset at
// both ends of each test.
struct RosterFixture : ::testing::Test {
  MessageSystem bus{&KtMemorySystem::getDefault()};
  RecordingSaveSystem saves;
  PlayersSystem players;
  EntrantsSystem entrants;
  EntrantListener added, removed;
  void SetUp() override {
    RaceEntrants::get().reset();
    ASSERT_EQ(players.initialise(), 0);
    ASSERT_EQ(bus.subscribe("ENTRANTADDED", &added.delegate), 0);
    ASSERT_EQ(bus.subscribe("ENTRANTREMOVED", &removed.delegate), 0);
  }
  void TearDown() override {
    // Entrants point at their players, so the entrants system is shut down before the players go.
    EXPECT_EQ(entrants.shutdown(), 0);
    EXPECT_EQ(players.shutdown(), 0);
    // The race settings are global and some tests lower the count to 6; 12 is put back for whoever
    // runs next.
    CurrentRaceSettings::getCurrent().entrantCount = 12;
    RaceEntrants::get().reset();
  }
};
} // namespace

TEST_F(RosterFixture, TwoPlayersAndFourComputerDriversMakeTheRaceOfSix) {
  Player* lead = players.createLeadPlayer();
  Player* second = players.createPlayer(Player::kLocal, Player::kNoNetworkId);
  ASSERT_NE(second, nullptr);
  CurrentRaceSettings::getCurrent().entrantCount = 6;
  // 8 are requested but the race settings say 6, and the roster stops at 6: the two players in the
  // order they were made, then computer drivers in slots 2 to 5.
  entrants.requestedCount = 8;
  entrants.createEntrants();
  const std::vector<RaceEntrantPtr>& roster = RaceEntrants::get().entrants;
  ASSERT_EQ(roster.size(), 6u);
  EXPECT_EQ(roster[0]->player, lead);
  EXPECT_EQ(roster[1]->player, second);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(roster[i]->slotIndex, static_cast<int32_t>(i));
    EXPECT_EQ(roster[i]->id, i);
    EXPECT_EQ(roster[i]->connected, 1u);
    EXPECT_EQ(roster[i]->aiDriven, i >= 2) << i;
  }
  EXPECT_EQ(added.slots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(entrants.getEntrant(5), RaceEntrants::get().at(5));
  EXPECT_EQ(entrants.getEntrant(6), nullptr);
  entrants.removeAllEntrants();
  // Entrants leave from the last slot to the first, so those still waiting keep their slot
  // numbers.
  EXPECT_EQ(removed.slots, (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
  EXPECT_TRUE(RaceEntrants::get().entrants.empty());
}

TEST_F(RosterFixture, ANetworkRaceTakesItsEntrantsFromTheSetUp) {
  Player* lead = players.createLeadPlayer();
  lead->networkId = 4;
  Player* remote = players.createPlayer(Player::kRemote, 9);
  NetworkRaceField& setup = NetworkRaceField::get();
  setup.reset();
  // The first number of a row is the entrant's id, the third the network id of its peer, which
  // ties it to a player. The last two rows share peer 4; the sixth value marks the computer
  // driver. The roster keeps the order of the rows, so id 2 lands in slot 0.
  setup.entrants = {{2, 0, 9, 0, false, false, 0, {}, {}}, {0, 0, 4, 0, true, false, 0, {}, {}}, {1, 0, 4, 0, true, true, 0, {}, {}}};
  LoopbackNetworkHub hub(4);
  NetworkMessaging local(&hub, 4);
  NetworkMessaging::install(&local);
  entrants.requestedCount = 3;
  entrants.createEntrants();
  // The messaging object is a local and the set-up a singleton. Both are cleared before the
  // checks, because a failing ASSERT returns at once and would skip a later clean-up.
  NetworkMessaging::install(nullptr);
  setup.reset();
  const std::vector<RaceEntrantPtr>& roster = RaceEntrants::get().entrants;
  ASSERT_EQ(roster.size(), 3u);
  EXPECT_EQ(roster[0]->player, remote);
  EXPECT_EQ(roster[0]->id, 2u);
  EXPECT_EQ(roster[1]->player, lead);
  EXPECT_EQ(roster[2]->player, nullptr);  // an AI slot has no player even on a player's peer
  // each is simulated by the peer its entry races on: here the lead's and the computer driver
  EXPECT_FALSE(roster[0]->locallyControlled);
  EXPECT_TRUE(roster[1]->locallyControlled);
  EXPECT_TRUE(roster[2]->locallyControlled);
  // The search goes by id and not by slot: id 2 sits in slot 0, and an id that no row has gives
  // null.
  EXPECT_EQ(entrants.findEntrantById(2), RaceEntrants::get().at(0));
  EXPECT_EQ(entrants.findEntrantById(7), nullptr);
}

TEST_F(RosterFixture, AThirteenthEntrantIsRefusedWithALogLine) {
  KtCaptureLog log;
  for (uint32_t i = 0; i < 12; ++i) ASSERT_NE(entrants.addEntrant(nullptr), nullptr);
  const RaceEntrantSlot* first = RaceEntrants::get().at(0);
  // Opened after the twelve good additions, so the code it holds can only come from the
  // thirteenth.
  KtErrorScope scope;
  EXPECT_EQ(entrants.addEntrant(nullptr), nullptr);
  EXPECT_EQ(scope.code, 28);
  EXPECT_TRUE(log.contains("no room for a 13th entrant"));
  EXPECT_EQ(RaceEntrants::get().entrants.size(), 12u);
  EXPECT_EQ(RaceEntrants::get().at(0), first);  // the roster never moves its entrants
  // Still twelve events: the refused entrant posts none.
  EXPECT_EQ(added.slots.size(), 12u);
}

// Every entrant is a block of the system's heap, aligned to 16, given back as it leaves; a heap
// that refuses one leaves the roster as it was, with code 12 and a log line.
TEST_F(RosterFixture, EntrantsLiveOnTheSystemsHeapAndARefusalChangesNothing) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  entrants.setHeap(&heap);
  CurrentRaceSettings::getCurrent().entrantCount = 6;
  entrants.requestedCount = 6;
  entrants.createEntrants();
  ASSERT_EQ(RaceEntrants::get().entrants.size(), 6u);
  // Exactly one block for each entrant, so the list that holds them does not draw on this heap.
  EXPECT_EQ(heap.liveBlocks(), 6u);
  for (const RaceEntrantPtr& e : RaceEntrants::get().entrants) {
    EXPECT_EQ(e->allocator, &heap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.get()) % 16, 0u);
  }
  entrants.removeAllEntrants();
  EXPECT_TRUE(ktPoolIsEmpty(heap));

  KtCaptureLog log;
  const size_t posted = added.slots.size();
  // The count starts anew at each failAt: six blocks were served already, yet 0 refuses the very
  // next one. Later failAt(2) lets entrants 0 and 1 through and refuses the third.
  heap.failAt(0);
  KtErrorScope scope;
  EXPECT_EQ(entrants.addEntrant(nullptr), nullptr);
  EXPECT_EQ(scope.code, 12);
  EXPECT_TRUE(log.contains("no memory for entrant 0"));
  EXPECT_EQ(added.slots.size(), posted) << "nothing posted for a refused entrant";
  EXPECT_TRUE(RaceEntrants::get().entrants.empty());
  heap.failAt(2);
  entrants.createEntrants();
  EXPECT_EQ(RaceEntrants::get().entrants.size(), 2u) << "the third is refused, the rest not tried";
  EXPECT_TRUE(log.contains("no memory for entrant 2"));
  entrants.removeAllEntrants();
  EXPECT_TRUE(ktPoolIsEmpty(heap));
  // The heap is a local of this test while TearDown still shuts the system down, so the system
  // must let go of it here.
  entrants.setHeap(nullptr);
}

TEST_F(RosterFixture, AnEntrantWithoutPlayerOrDriverIsNamedEntrant) {
  Player* lead = players.createLeadPlayer();
  RaceEntrantSlot* human = entrants.addEntrant(lead);
  RaceEntrantSlot* ai = entrants.addEntrant(nullptr);
  char name[32];
  EntrantsSystem::getName(*ai, name, sizeof(name), true);
  EXPECT_STREQ(name, "Entrant");
  EntrantsSystem::getName(*human, name, sizeof(name), true);
  EXPECT_STREQ(name, "Player");
  // The last argument decides whether the player's name is used at all: false gives the general
  // word even for an entrant with a player.
  EntrantsSystem::getName(*human, name, sizeof(name), false);
  EXPECT_STREQ(name, "Entrant");
}

TEST_F(RosterFixture, TheStateHooksMoveParticipationAndRaceState) {
  // addEntrant returns the roster's own entrant, so values written through it are what the hooks
  // find. The two entrants start differently to show two rules in one call: participation 2
  // becomes 3, and a listed entrant gets race state 4.
  entrants.addEntrant(nullptr)->participation = 2;
  entrants.addEntrant(nullptr)->listed = 1;
  entrants.onLeaveFrontend();
  EXPECT_EQ(RaceEntrants::get().at(0)->participation, 3u);
  EXPECT_EQ(RaceEntrants::get().at(1)->raceState, 4u);
  // Nothing is reset between the hooks, so each check builds on what the previous call left. Race
  // state goes on to 1 on entering the race, 2 by the explicit call and 0 back in the front end.
  entrants.onRaceEnter();
  EXPECT_EQ(RaceEntrants::get().at(1)->participation, 1u);
  EXPECT_EQ(RaceEntrants::get().at(0)->raceState, 1u);
  entrants.setAllRaceStates2();
  EXPECT_EQ(RaceEntrants::get().at(1)->raceState, 2u);
  entrants.onEnterFrontend();
  EXPECT_EQ(RaceEntrants::get().at(0)->raceState, 0u);
}

namespace {
struct CountSettingFixture : GameValueFixture {
  void TearDown() override {
    // The override is process-wide and would change the performance tier seen by later tests.
    KtDevice::setMachineNameOverride(nullptr);
    GameValueFixture::TearDown();
  }
};
} // namespace

TEST_F(CountSettingFixture, TheEntrantCountIsReadForTheDevicesPerformanceTier) {
  GameValueDataWriter writer{GameValueDatabase::kMain};
  writer.add("entrant.count_low", GameValueCode::kInt, "4");
  writer.add("entrant.count_high", GameValueCode::kInt, "10");
  ASSERT_EQ(load(writer), 0);
  // The tier is worked out at each call, so this one system answers 10, 4 and 0 as the machine
  // name changes. A tier without its own value gives 0 and does not borrow a neighbour's count.
  EntrantsSystem entrants;
  KtDevice::setMachineNameOverride("iPhone5,1");  // tier 2
  EXPECT_EQ(entrants.getEntrantCountSetting(), 10);
  KtDevice::setMachineNameOverride("iPhone3,3");  // tier 0
  EXPECT_EQ(entrants.getEntrantCountSetting(), 4);
  KtDevice::setMachineNameOverride("iPhone4,1");  // tier 1: no "entrant.count_medium"
  EXPECT_EQ(entrants.getEntrantCountSetting(), 0);
}
