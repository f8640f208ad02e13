// Race currencies: awards and spends on the owning peer (a human's stars are its profile's),
// the caps, the open-request table and its time-out, the mirror on other peers, and the
// messages that only the host or the owner may send.
#include "base/core/memory/kt_memory_system.h"
#include "framework/game_services.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/profile/profile_tables.h"
#include "progression/entrants/entrant.h"
#include "progression/entrants/race_currencies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr uint32_t kCurrencyStars = RaceCurrencyWallet::kStars;

// One entrant in slot 3, listed, with a bus that records "RESOURCEPICKEDUP".
class RaceCurrenciesTest : public ::testing::Test {
protected:
  // The slot is set before the entrant is listed. The messages in the tests name kart 3, which is
  // how they reach this entrant.
  void SetUp() override {
    entrant.slotIndex = 3;
    EntrantIterator::add(&entrant);
    picked.callback = MessageDelegate::Callback::fromMember(this, &RaceCurrenciesTest::onPicked);
    ASSERT_EQ(bus.subscribe("RESOURCEPICKEDUP", &picked), 0);
  }
  // The list, the installed messaging and the raceFinishing flag all outlive a test. The entrant
  // is a member of the fixture and the messaging objects are locals of the tests, so neither may
  // stay reachable from there.
  void TearDown() override {
    EntrantIterator::remove(&entrant);
    NetworkMessaging::install(nullptr);
    UiFlow::instance().raceFinishing = 0;
  }
  void onPicked(MessageRecord* record) {
    // Mirrors the layout of the posted event, which starts with the record header. The cast below
    // is right only while the fields and their order match what the sender posts.
    struct Payload {
      MessageRecord header;
      Entrant* entrant;
      uint32_t index;
      uint32_t amount;
    };
    pickedAmounts.push_back(reinterpret_cast<Payload*>(record)->amount);
  }
  void onResult(uint32_t result) { results.push_back(result); }
  RaceCurrencies::Callback callback() { return RaceCurrencies::Callback::fromMember(this, &RaceCurrenciesTest::onResult); }
  // Packs the fields with the schema of the given id, as if the sender had sent them. Tests hand
  // the result straight to onMessage, so they can choose any sender without a transport.
  static NetworkMessage message(uint32_t id, const RaceCurrencyNetMessage& fields, uint32_t sender) {
    NetworkMessage m;
    m.id = id;
    m.sender = sender;
    m.payload = NetFieldSchema::toBytes(&fields, RaceCurrencyNetMessage::schema(id));
    return m;
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  MessageDelegate picked;
  Entrant entrant;
  std::vector<uint32_t> pickedAmounts;
  std::vector<uint32_t> results;
};

TEST_F(RaceCurrenciesTest, AwardsGoToTheProfileForAHumanAndToTheWalletForAComputerDriver) {
  ProfileTables tables;
  tables.caps[kCurrencyStars] = 50;
  PlayerProfile profile(&tables);
  Player player;
  player.profile = &profile;

  // No player is attached yet, so the award lands in the entrant's own wallet.
  entrant.currencies.requestAward(kCurrencyStars, 20);
  EXPECT_EQ(entrant.currencies.owned.amounts[kCurrencyStars], 20u) << "a computer driver's stars are the race's";
  EXPECT_EQ(entrant.perkMachine.values.readable.getValue(1), 20.0f);

  // Attaching a player moves the stars to the profile. 30 and 40 would make 70, but the cap of 50
  // set above holds them, and the 20 from before stay in the wallet.
  entrant.player = &player;
  entrant.currencies.requestAward(kCurrencyStars, 30);
  entrant.currencies.requestAward(kCurrencyStars, 40);
  EXPECT_EQ(profile.experience.getResource(kCurrencyStars), 50u) << "the profile caps the human's stars";
  EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), 50u);
  EXPECT_EQ(entrant.currencies.owned.amounts[kCurrencyStars], 20u) << "the race's amount is not touched";
  EXPECT_EQ(pickedAmounts, (std::vector<uint32_t>{20, 30, 40})) << "the event carries the requested amount past the cap";
  const PerkEvent* last = entrant.perkMachine.getEvent(entrant.perkMachine.eventCount - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->id, 41);
  // The player is a local of this test while the entrant lives on until the fixture ends, so the
  // pointer is taken back.
  entrant.player = nullptr;
}

TEST_F(RaceCurrenciesTest, SpendsAnswerOnceDecidedAndNeverGoBelowZero) {
  entrant.currencies.setValue(kCurrencyStars, 10);
  // The cases share one balance and must run in this order: 10 - 4 leaves 6, a spend of 7 is
  // refused and leaves 6, and the last 7 takes what is there and leaves 0. A result of 1 means
  // granted, 0 refused.
  const struct Case {
    const char* what;
    uint32_t amount;
    bool requireAfford;
    uint32_t result, left;
  } kCases[] = {
      {"affordable", 4, true, 1, 6},
      {"unaffordable with requireAfford is refused", 7, true, 0, 6},
      {"over-spending without it leaves 0", 7, false, 1, 0},
  };
  for (const Case& c : kCases) {
    results.clear();
    entrant.currencies.requestSpend(kCurrencyStars, c.amount, callback(), c.requireAfford);
    // Comparing the whole list also proves that the callback ran exactly once, and within the call
    // itself, since this device controls the entrant.
    EXPECT_EQ(results, std::vector<uint32_t>{c.result}) << c.what;
    EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), c.left) << c.what;
    EXPECT_EQ(entrant.currencies.pendingCount, 0u) << c.what;
  }
  const PerkEvent* last = entrant.perkMachine.getEvent(entrant.perkMachine.eventCount - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->id, 42) << "reaching 0 is a perk event";
}

TEST_F(RaceCurrenciesTest, TheNinthOpenSpendIsRefusedAtOnceAndIdsWrap) {
  entrant.setLocallyControlled(false);  // nobody here answers: requests stay open
  // Starts just below the wrap, so the eight requests get the ids 65534, 65535, 0, 1 and so on up
  // to 5.
  entrant.currencies.nextRequestId = 65534;
  for (int i = 0; i < 8; ++i) entrant.currencies.requestSpend(kCurrencyStars, 1, callback(), true);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(entrant.currencies.pending[1].requestId, 65535u);
  EXPECT_EQ(entrant.currencies.pending[2].requestId, 0u) << "ids wrap from 65535 to 0";
  // The table holds eight open requests. The ninth gets its refusal inside the call and takes no
  // place, so the count stays at 8.
  entrant.currencies.requestSpend(kCurrencyStars, 1, callback(), true);
  EXPECT_EQ(results, std::vector<uint32_t>{0});
  EXPECT_EQ(entrant.currencies.pendingCount, 8u);

  // an answer takes its record out, keeping the others' order
  entrant.currencies.applySpendResult(65535, true);
  EXPECT_EQ(results.back(), 1u);
  EXPECT_EQ(entrant.currencies.pending[1].requestId, 0u);
}

TEST_F(RaceCurrenciesTest, UnansweredSpendsTimeOutAndANewRaceForgetsThem) {
  entrant.setLocallyControlled(false);
  for (int i = 0; i < 8; ++i) entrant.currencies.requestSpend(kCurrencyStars, 1, callback(), true);
  // Half a second short of the limit nothing may expire. The next update brings the total to
  // exactly kPendingTimeout, which already counts as timed out.
  entrant.currencies.update(RaceCurrencies::kPendingTimeout - 0.5f);
  EXPECT_TRUE(results.empty());
  entrant.currencies.update(0.5f);
  EXPECT_EQ(results, std::vector<uint32_t>(8, 0u)) << "every request refused once it timed out";
  EXPECT_EQ(entrant.currencies.pendingCount, 0u);

  for (int i = 0; i < 8; ++i) entrant.currencies.requestSpend(kCurrencyStars, 1, callback(), true);
  entrant.currencies.clearPending();
  // Emptied after clearPending, so the check below sees only what the new request does.
  results.clear();
  entrant.currencies.requestSpend(kCurrencyStars, 1, callback(), true);
  EXPECT_TRUE(results.empty()) << "a new race takes spends again";
  EXPECT_EQ(entrant.currencies.pendingCount, 1u);
}

TEST_F(RaceCurrenciesTest, OtherPeersMirrorTheOwnerAndANewOwnerStartsFromTheMirror) {
  entrant.setLocallyControlled(false);
  RaceCurrencyNetMessage value(RaceCurrencies::kValue);
  value.kart = 3;
  value.index = kCurrencyStars;
  value.value = 77;
  RaceCurrencies::onMessage(message(RaceCurrencies::kValue, value, 2));
  EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), 77u);
  EXPECT_EQ(entrant.perkMachine.values.readable.getValue(1), 77.0f);
  // The award changes nothing here, not even the mirrored amount, because this device does not
  // control the entrant.
  entrant.currencies.requestAward(kCurrencyStars, 5);
  EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), 77u) << "only the owner applies awards";

  // Taking control copies the mirrored 77 into the owned amounts, so the next award of 5 gives 82
  // and not 5.
  entrant.setLocallyControlled(true);
  EXPECT_EQ(entrant.currencies.owned.amounts[kCurrencyStars], 77u);
  entrant.currencies.requestAward(kCurrencyStars, 5);
  EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), 82u);
}

TEST_F(RaceCurrenciesTest, AFinishedEntrantIsAwardedOnlyWhileTheFinishIsPosted) {
  entrant.score.finished = 1;
  // With the flag up, a finished entrant still gets its 3 stars. The second award comes after the
  // flag is down and is dropped, so the total stays 3.
  UiFlow::instance().raceFinishing = 1;
  entrant.currencies.requestAward(kCurrencyStars, 3);
  UiFlow::instance().raceFinishing = 0;
  entrant.currencies.requestAward(kCurrencyStars, 3);
  EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), 3u);
  // The balance of 3 would cover this spend, so it is the finish that stops it and not a lack of
  // stars.
  entrant.currencies.requestSpend(kCurrencyStars, 1, callback(), false);
  EXPECT_TRUE(results.empty()) << "a finished entrant's spend is dropped, its callback never called";
}

// In a session: host 1, the entrant's owner 2 (this device), another client 3.
TEST_F(RaceCurrenciesTest, OnlyTheHostOrTheOwnerMayAwardOrSpend) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), owner(&hub, 2), other(&hub, 3);
  // The installed messaging decides which device this is: here peer 2, which is also the entrant's
  // peerId.
  NetworkMessaging::install(&owner);
  entrant.peerId = 2;
  RaceCurrencyNetMessage award(RaceCurrencies::kAward);
  award.kart = 3;
  award.index = kCurrencyStars;
  award.amount = 10;
  // The balance carries over from case to case: 0 after the refused award, then 10, then 20, and
  // still 20 after the index that names no currency.
  const struct Case {
    const char* what;
    uint32_t sender, index, stars;
  } kCases[] = {
      {"another client is refused", 3, kCurrencyStars, 0},
      {"the host is heard", 1, kCurrencyStars, 10},
      {"the owner itself is heard", 2, kCurrencyStars, 20},
      {"index 6 passes the schema but names no currency", 1, 6, 20},
  };
  for (const Case& c : kCases) {
    award.index = c.index;
    RaceCurrencies::onMessage(message(RaceCurrencies::kAward, award, c.sender));
    EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), c.stars) << c.what;
  }
  RaceCurrencyNetMessage spend(RaceCurrencies::kSpend);
  spend.kart = 3;
  spend.index = kCurrencyStars;
  // The spend asks for the whole balance, so it would leave 0 if it were applied.
  spend.amount = 20;
  spend.requestId = RaceCurrencies::kNoAnswer;
  RaceCurrencies::onMessage(message(RaceCurrencies::kSpend, spend, 3));
  EXPECT_EQ(entrant.currencies.getRecord(kCurrencyStars), 20u) << "a spend from another client is refused too";
}

// A spend without callback carries id 65536 to the owner, which sends no answer.
TEST_F(RaceCurrenciesTest, ASpendWithoutCallbackGetsNoAnswer) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), owner(&hub, 2);
  // This device first plays the host, which does not control the entrant, so the spend has to
  // travel to peer 2.
  NetworkMessaging::install(&host);
  entrant.peerId = 2;
  entrant.setLocallyControlled(false);
  std::vector<NetworkMessage> atOwner, atHost;
  struct Recorder {
    std::vector<NetworkMessage>* into;
    void on(const NetworkMessage& m) { into->push_back(m); }
  } ownerSide{&atOwner}, hostSide{&atHost};
  // Id 40 carries the spend to the owner and 41 would carry the answer back. The recorders keep
  // both so that the test can check what was sent and what was not.
  ASSERT_EQ(owner.router().registerHandler(40, NetworkMessageRouter::Handler::fromMember(&ownerSide, &Recorder::on)), 0);
  ASSERT_EQ(host.router().registerHandler(41, NetworkMessageRouter::Handler::fromMember(&hostSide, &Recorder::on)), 0);
  entrant.currencies.requestSpend(kCurrencyStars, 2, RaceCurrencies::Callback(), false);
  // Messages wait in the hub until it is pumped, so nothing has arrived before this call.
  hub.pump();
  ASSERT_EQ(atOwner.size(), 1u);
  RaceCurrencyNetMessage read(40);
  ASSERT_EQ(NetFieldSchema::fromBytes(atOwner[0].payload, &read, RaceCurrencyNetMessage::schema(40), "test"), 0);
  EXPECT_EQ(read.requestId, RaceCurrencies::kNoAnswer);
  // Without a callback there is nobody to answer, so the request takes no place in the table of
  // open spends.
  EXPECT_EQ(entrant.currencies.pendingCount, 0u);

  // the owner applies it and answers nothing
  NetworkMessaging::install(&owner);
  entrant.setLocallyControlled(true);
  RaceCurrencies::onMessage(atOwner[0]);
  // Pumped again so that an answer, had one been sent, would have reached the host's recorder
  // before the check.
  hub.pump();
  EXPECT_TRUE(atHost.empty());
}
} // namespace
