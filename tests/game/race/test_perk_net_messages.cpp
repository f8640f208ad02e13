// The perk messages (91-97): their handlers' order on the router, each message reaching the
// perk blocks or machine of the entrant it names on the other devices, and the messages that
// are dropped: unknown entrants or perks, indices past their block, a sender that does not own
// the entrant.
#include "base/core/memory/kt_memory_system.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_nodes.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/perks/perk_net_messages.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace Msg = PerkNetMessages;
// The ids skip 41 on purpose: the dropped-message test uses it as the perk no database entry has.
constexpr uint32_t kPerk = 40;     // an effect
constexpr uint32_t kInstant = 42;  // an instant
constexpr uint32_t kHandler = 43;  // a node of another class

// An instant that counts its runs and keeps its last target and source.
struct CountingInstant : PerkInstant {
  // The overridden method is const, so the counters are mutable. The parameter order is target
  // first, source second, which the operations test checks with two different entrants.
  void execute(Entrant* target, Entrant* source) const override { ++runs, lastTarget = target, lastSource = source; }
  mutable uint32_t runs = 0;
  mutable Entrant* lastTarget = nullptr;
  mutable Entrant* lastSource = nullptr;
};

// Entrant 3 (owned by peer 1) and entrant 5 (this device's) listed; effect 40, instant 42 and
// handler 43 known.
class PerkMessages : public ::testing::Test {
protected:
  // The ids must be set before registerNode and EntrantIterator::add, because messages name nodes
  // and entrants by id only. The entrants listed here are shared by the whole process, so each
  // simulated device in a test resolves id 3 to the same object.
  void SetUp() override {
    owned.id = 3, owned.slotIndex = 0, owned.peerId = 1;
    other.id = 5, other.slotIndex = 1;
    EntrantIterator::add(&owned);
    EntrantIterator::add(&other);
    perk.id = kPerk, perk.Lifetime = 100.0f, perk.Duplication = 2;
    instant.id = kInstant;
    handler.id = kHandler;
    ASSERT_EQ(database.registerNode(&perk), 0);
    ASSERT_EQ(database.registerNode(&instant), 0);
    ASSERT_EQ(database.registerNode(&handler), 0);
  }
  // The machines are cleared first, while the nodes and entrants their effects point to are still
  // registered and listed; the rest is undone in the reverse order of SetUp. The messaging a test
  // installs is a local of its body and is gone by now, so the installed pointer is reset for the
  // next test.
  void TearDown() override {
    owned.perkMachine.clear();
    other.perkMachine.clear();
    database.unregisterNode(&handler);
    database.unregisterNode(&instant);
    database.unregisterNode(&perk);
    EntrantIterator::remove(&other);
    EntrantIterator::remove(&owned);
    NetworkMessaging::install(nullptr);
  }
  // Encodes the fields with the schema of their own id, as bytes a router would hand over. The
  // sender is a free parameter, so a test can claim any peer without going through a hub.
  static NetworkMessage message(const PerkNetMessage& fields, uint32_t sender) {
    NetworkMessage m;
    m.id = fields.header.id;
    m.sender = sender;
    m.payload = NetFieldSchema::toBytes(&fields, PerkNetMessage::schema(fields.header.id));
    return m;
  }
  PerkProcessMachine& machine() { return owned.perkMachine; }

  Entrant owned, other;
  PerkEffect perk;
  CountingInstant instant;
  PerkHandler handler;
  // Declared after the nodes, so it is destroyed before them.
  PerkNodesDatabase database{&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1};
};

TEST_F(PerkMessages, HandlersAreTakenAndGivenBackIn91To95Then97Then96Order) {
  EXPECT_EQ(std::vector<uint32_t>(std::begin(Msg::kIds), std::end(Msg::kIds)), (std::vector<uint32_t>{91, 92, 93, 94, 95, 97, 96}));
  NetworkMessaging messaging;
  {
    NetMessageCategoryRegistry registry(messaging);
    const NetMessageCategoryHandler* group = registry.group(PerkNetMessage::kCategory);
    ASSERT_NE(group, nullptr);
    for (uint32_t i = 0; i < group->idCount(); ++i) EXPECT_EQ(group->idAt(i), Msg::kIds[i]);
    ASSERT_EQ(Msg::registerHandlers(messaging.router()), 0);
    EXPECT_NE(Msg::registerHandlers(messaging.router()), 0) << "bound already";
    // The refused second registration must not have disturbed the first one: after one unregister
    // all the ids are free and can be taken again.
    Msg::unregisterHandlers(messaging.router());
    ASSERT_EQ(Msg::registerHandlers(messaging.router()), 0) << "given back, taken again";
    Msg::unregisterHandlers(messaging.router());
  }
  // Without a registry, straight on the router: a taken id gives back the ones before it.
  const NetworkMessageRouter::Handler taken = NetworkMessageRouter::Handler::fromFunction(+[](const NetworkMessage&) {});
  // 97 is sixth in kIds. With it occupied, registration binds 91 to 95 and then fails, so those
  // five must be released again; 96 comes after it and must be free as well. 97 stays with this
  // test's handler, which is removed by hand below.
  ASSERT_EQ(messaging.router().registerHandler(97, taken), 0);
  EXPECT_NE(Msg::registerHandlers(messaging.router()), 0);
  for (uint32_t id : {91u, 92u, 93u, 94u, 95u, 96u}) EXPECT_FALSE(messaging.router().hasHandler(id)) << id;
  messaging.router().unregisterHandler(97);
}

// Peer 1 owns entrant 3 and sends; peers 2 (this process's view) and 3 apply each change.
TEST_F(PerkMessages, EachChangeReachesTheEntrantsBlocksOnTheOtherPeers) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging sender(&hub, 1), receiver(&hub, 2), third(&hub, 3);
  NetworkMessaging::install(&receiver);
  for (NetworkMessaging* device : {&receiver, &third}) ASSERT_EQ(Msg::registerHandlers(device->router()), 0);

  // 31 and 96 are the last valid indices of their blocks (32 flags, 97 slots); the first indices
  // past them, 32 and 97, are among the dropped messages further down.
  Msg::sendFlag(owned, 77, true, &sender);
  Msg::sendRemoteFlag(owned, 31, true, &sender);
  Msg::sendPropertyValue(owned, 96, 2.5f, &sender);
  Msg::sendTimed(owned, kPerk, 12.3f, true, &sender);
  // Has to be sent after the timed message that names the perk: the icon shows whatever arrived
  // last, so the reverse order would leave it set.
  Msg::sendTimed(owned, PerkNetMessage::kNoPerk, 1.0f, false, &sender);
  hub.pump();
  EXPECT_TRUE(owned.readablePerkFlag(77));
  EXPECT_TRUE(owned.writablePerkFlag(31));
  EXPECT_EQ(machine().values.writable.getSlot(96)->getValue(), 2.5f);
  // the last to arrive names no effect: the icon is cleared
  EXPECT_EQ(machine().iconEffect, nullptr);
  // Two timed messages, each handled by two devices, make 2 x 2 = 4 reports on the one shared
  // machine.
  EXPECT_EQ(machine().iconReports, 4u) << "peers 2 and 3 share the entrant here: each took both";
  Msg::sendTimed(owned, kPerk, 12.3f, true, &sender);
  hub.pump();
  EXPECT_EQ(machine().iconEffect, &perk);
  // The tolerance is half a step: rounding to the nearest 0.3 s moves an age by 0.15 s at most.
  EXPECT_NEAR(machine().iconAge, 12.3f, 0.15f) << "quantised in 0.3 s steps";
  EXPECT_EQ(machine().iconPaused, 1);

  // the readable values as the owner's block holds them, quantised by their steps
  Entrant mirror;  // the sender's own copy
  // The mirror has the id of entrant 3 but is never added to the iterator, so the handlers look up
  // the listed object instead. Whatever appears in its block has therefore travelled through the
  // message.
  mirror.id = 3;
  // The checks below compare exactly, so each number here must survive its slot's quantisation
  // unchanged; an arbitrary one could come back rounded.
  mirror.perkMachine.values.readable.values[0] = 48.0f;
  mirror.perkMachine.values.readable.values[1] = 123000.0f;
  mirror.perkMachine.values.readable.values[3] = 7.0f;
  mirror.perkMachine.values.readable.values[4] = 2.0f;
  Msg::sendReadableValues(mirror, &sender);
  hub.pump();
  EXPECT_EQ(machine().values.readable.getValue(0), 48.0f);
  EXPECT_EQ(machine().values.readable.getValue(1), 123000.0f);
  EXPECT_EQ(machine().values.readable.getValue(3), 7.0f);
  EXPECT_EQ(machine().values.readable.getValue(4), 2.0f);
  for (NetworkMessaging* device : {&receiver, &third}) Msg::unregisterHandlers(device->router());
}

// 95 and 97 go to the device that owns the entrant, whose machine runs them.
TEST_F(PerkMessages, OperationsReachTheOwnersMachine) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging owner(&hub, 1), asker(&hub, 2);
  NetworkMessaging::install(&owner);
  ASSERT_EQ(Msg::registerHandlers(owner.router()), 0);
  ASSERT_EQ(Msg::registerHandlers(asker.router()), 0);
  // The arguments are the entrant the effect runs on, the perk, the entrant it comes from and the
  // value. The source ends up as the effect's owner, which is not the peer that owns the entrant.
  Msg::sendApplyFrom(owned, kPerk, other, 8, &asker);
  Msg::sendTarget(owned, other, kPerk, &asker);
  hub.pump();
  ASSERT_NE(machine().effects, nullptr);
  EXPECT_EQ(machine().effectCount, 1u) << "only the owner ran the start";
  EXPECT_EQ(machine().effects->node, &perk);
  EXPECT_EQ(machine().effects->owner, &other);
  EXPECT_EQ(machine().effects->value, 8);
  EXPECT_EQ(instant.runs, 0u) << "message 97 named the effect, not an instant";
  // The same message as before with only the perk id changed, so the node's class alone decides
  // whether it runs.
  Msg::sendTarget(owned, other, kInstant, &asker);
  hub.pump();
  EXPECT_EQ(instant.runs, 1u);
  EXPECT_EQ(instant.lastTarget, &owned);
  EXPECT_EQ(instant.lastSource, &other);
  Msg::unregisterHandlers(owner.router());
  Msg::unregisterHandlers(asker.router());
}

// In a session seen from peer 2: entrant 3 is peer 1's, entrant 5 this device's.
TEST_F(PerkMessages, UnknownNamesOutOfBlockIndicesAndOtherSendersAreDropped) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), self(&hub, 2);
  NetworkMessaging::install(&self);
  // Fills in a message with a known perk and a listed other entrant, so that a case spoils one
  // thing and the drop can be put down to it.
  const auto make = [](uint32_t id, uint32_t entrant) {
    PerkNetMessage m(id);
    m.entrant = entrant, m.perk = kPerk, m.other = 5, m.flag = 1, m.value = 1.0f;
    return m;
  };
  PerkNetMessage remoteFlag32 = make(Msg::kRemoteFlag, 3);
  remoteFlag32.index = 32;
  PerkNetMessage slot97 = make(Msg::kPropertyValue, 3);
  slot97.index = 97;
  PerkNetMessage unknownPerk = make(Msg::kApplyFrom, 5);
  unknownPerk.perk = 41;
  // Entrant 5 belongs to this device and the perk is a real instant, which leaves the unlisted
  // entrant 9 as the only reason to drop it.
  PerkNetMessage unknownOther = make(Msg::kTarget, 5);
  unknownOther.other = 9, unknownOther.perk = kInstant;
  PerkNetMessage startOfHandler = make(Msg::kApplyFrom, 5);
  startOfHandler.perk = kHandler;
  // Needs no further change: make already names perk 40, which is an effect.
  PerkNetMessage instantOfEffect = make(Msg::kTarget, 5);
  PerkNetMessage iconOfInstant = make(Msg::kTimed, 3);
  iconOfInstant.perk = kInstant;
  // Ownership is checked in two directions. Flags, values and timed events must come from the peer
  // that owns the entrant, while operations must arrive at the device that owns it. This is why
  // the operation cases that test other errors use entrant 5, and the same kApplyFrom aimed at
  // entrant 3 is refused.
  const struct Case {
    const char* what;
    PerkNetMessage fields;
    uint32_t sender;
    const char* logged;  // null: dropped quietly
  } kCases[] = {
      {"an entrant nobody races", make(Msg::kFlag, 9), 1, "not in the race"},
      {"a flag from a peer that does not own the entrant", make(Msg::kFlag, 3), 2, "not its owner"},
      {"values from a peer that does not own the entrant", make(Msg::kReadableValues, 3), 2, "not its owner"},
      {"second-block index 32 of 32", remoteFlag32, 1, "block of 32"},
      {"property slot 97 of 97", slot97, 1, "block of 97"},
      {"a perk this device does not know", unknownPerk, 1, "not known here"},
      {"another entrant nobody races", unknownOther, 1, "not in the race"},
      {"an effect start naming a handler", startOfHandler, 1, "of another class"},
      {"an instant naming an effect", instantOfEffect, 1, "of another class"},
      {"an icon naming an instant", iconOfInstant, 1, "of another class"},
      {"an operation for an entrant this device does not own", make(Msg::kApplyFrom, 3), 1, "does not own it"},
      {"a timed event from a peer that does not own the entrant", make(Msg::kTimed, 5), 1, "not its owner"},
  };
  // A recognisable mark, so the loop can tell that the refused values message left the block
  // alone.
  owned.perkMachine.values.readable.values[0] = 5.0f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so a line logged by an earlier one cannot satisfy this one's
    // check.
    KtCaptureLog log;
    // Called directly, without a router or a pump, so the sender is exactly the one the case
    // states. Nothing is reset between cases; a change that slips through also fails the cases
    // after it.
    Msg::onMessage(message(c.fields, c.sender));
    EXPECT_EQ(owned.perkMachine.flags.readable.getFlag(0), false);
    EXPECT_EQ(owned.perkMachine.values.readable.getValue(0), 5.0f);
    EXPECT_EQ(machine().effects, nullptr);
    EXPECT_EQ(other.perkMachine.effects, nullptr);
    EXPECT_EQ(machine().iconReports, 0u);
    EXPECT_EQ(instant.runs, 0u);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
  }
  // bytes that do not hold the message
  NetworkMessage shortFlag = message(make(Msg::kFlag, 3), 1);
  // The entrant and the sender are both valid here, so only the payload, cut to one byte, can
  // cause the drop.
  shortFlag.payload.resize(1);
  Msg::onMessage(shortFlag);
  EXPECT_FALSE(owned.readablePerkFlag(0));
}
} // namespace
