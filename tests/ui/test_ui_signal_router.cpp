// The signal router: wiring read from node records, links that reach nodes loaded later, the
// queue with its listeners, depth-first delivery while dispatching, and the mended limits (a
// full ring, a sender gone before dispatch, a wiring cycle).
#include "kt_test_ui_tree.h"

#include "ui/kt_ui_attribute_block.h"
#include "support/kt_capture_log.h"

#include <cstring>

namespace {
uint32_t hashOf(const char* name) { return KtHash::djb2(name); }

class UISignals : public KtTestUITree {
protected:
  // Sends out what is queued and returns what was logged since the last takeLog. In that log
  // "S>go" means a listener heard node S emit go, and "T<ping" means pin ping was delivered to
  // node T; entries stand in the order they happened.
  std::string dispatched() {
    router->dispatch();
    return takeLog();
  }
  // The node, shut down and given back to its factory.
  void destroy(KtUINodeBase* node) {
    // The wiring is released first and the memory second. The tests pass in only nodes made with
    // node(), not those made with root().
    node->shutdown();
    factories->findFactory(KtTestUINode::kCode)->destroy(node);
  }
};
} // namespace

TEST_F(UISignals, ASignalWithoutAnEventEntryIsQueuedForTheListenersOnly) {
  KtTestUINode* n = root("N", 1);
  // Emitting succeeds though N has no wiring at all: the listeners still have to hear the signal,
  // so it takes a place in the queue.
  ASSERT_EQ(router->emit(n, hashOf("go")), 0);
  EXPECT_EQ(router->getPendingCount(), 1u);
  EXPECT_EQ(takeLog(), "") << "nothing before the dispatch";
  EXPECT_EQ(dispatched(), "N>go");
  EXPECT_EQ(router->getPendingCount(), 0u);
}

TEST_F(UISignals, AConnectionToAnUnregisteredIdIsSkippedUntilANodeOfThatIdRegisters) {
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {connection("ping", 50)})}});
  ASSERT_NE(router->findLink(50), nullptr) << "made by the wiring, holding no node";
  EXPECT_EQ(router->findLink(50)->node, nullptr);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go");
  // Registering T fills the link the wiring made earlier. S is not loaded again, yet its next go
  // reaches T.
  KtTestUINode* t = root("T", 50);
  EXPECT_EQ(router->findLink(50)->node, t);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go T<ping");
}

TEST_F(UISignals, ALinkOutlivesItsNodeWhileConnectionsTargetItAndGoesWithTheLast) {
  KtTestUINode* s = node("S", 1, {{"events", wiring("event", "go", {connection("ping", 50), connection("pong", 50)})}});
  KtTestUINode* t = node("T", 50);
  // One count for the registered node T and one for each of the two connections that target id 50:
  // 1 + 2 = 3.
  EXPECT_EQ(router->findLink(50)->useCount, 3);
  destroy(t);
  ASSERT_NE(router->findLink(50), nullptr);
  EXPECT_EQ(router->findLink(50)->node, nullptr);
  EXPECT_EQ(router->findLink(50)->useCount, 2);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go") << "deliveries to the empty link are skipped";
  // S held the last two counts on link 50 and the only one on its own link, so both links are
  // removed with it.
  destroy(s);
  EXPECT_EQ(router->findLink(50), nullptr);
  EXPECT_EQ(router->getLinkCount(), 0u);
}

TEST_F(UISignals, OfTwoNodesWithOneIdTheLaterWinsAndEitherLeavingEmptiesTheLink) {
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {connection("ping", 50)})}});
  KtTestUINode* first = node("T", 50);
  KtTestUINode* second = node("T", 50);
  EXPECT_EQ(router->findLink(50)->node, second);
  // The link now holds second, yet first leaving empties it all the same. Second is still alive at
  // this point but can no longer be reached by its id.
  destroy(first);
  EXPECT_EQ(router->findLink(50)->node, nullptr);
  destroy(second);
  // Three counts were held, one by the connection and one by each T node; the two nodes have given
  // theirs back.
  EXPECT_EQ(router->findLink(50)->useCount, 1) << "the connection's count remains";
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go");
}

TEST_F(UISignals, AListenerAnsweringTrueKeepsTheSignalFromItsConnectionsWhileAllListenersHearIt) {
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {connection("ping", 2)})}});
  root("T", 2);
  struct Counter {
    int calls = 0;
    bool answer = false;
    bool hear(KtUINodeBase*, KtUIEventEntry* entry, uint32_t) {
      ++calls;
      // A true answer also needs a non-null entry, so the test shows that listeners are handed the
      // sender's event entry as well.
      return answer && entry != nullptr;
    }
  } counters[7];
  // Slots 0 to 6 are taken here. Slot 7 is left to the fixture's own listener, which writes the
  // ">" entries of the log.
  for (uint32_t slot = 0; slot < 7; ++slot)
    ASSERT_EQ(router->setListener(slot, KtUISignalRouter::Listener::fromMember(&counters[slot], &Counter::hear)), 0);
  // There are eight slots, 0 to 7, so 8 is the first index refused.
  EXPECT_EQ(router->setListener(8, {}), KtErr::kOutOfRange);
  // The veto comes from the middle on purpose: slots 3 to 7 must still be called after slot 2 has
  // answered true.
  counters[2].answer = true;
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go") << "the eighth listener heard it; T did not";
  for (const Counter& c : counters) EXPECT_EQ(c.calls, 1);
  counters[2].answer = false;
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go T<ping");
}

TEST_F(UISignals, ASignalRaisedWhileDispatchingIsDeliveredAtOnceDepthFirst) {
  // S "go" reaches A (hide) then B; A, hidden, emits "hidden", which C hears before B is served.
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {connection("hide", 2), connection("pong", 3)})}});
  root("A", 2, {{"events", wiring("event", "hidden", {connection("relay", 4)})}});
  root("B", 3);
  root("C", 4);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  // If the nested signal were queued instead, B<pong would stand before A>hidden. The log shows
  // A's whole branch finishing before S's second connection is served.
  EXPECT_EQ(dispatched(), "S>go A<hide A>hidden C<relay B<pong");
  EXPECT_EQ(router->getPendingCount(), 0u) << "nothing was queued while dispatching";
}

TEST_F(UISignals, AReceiverRelaysThroughItsCommandAndEventEntriesWithTheSourceKept) {
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {connection("relay", 2)})}});
  // R holds relay in both tables. The command's connections are served first (X), then the event's
  // (Y), and the log has no "R>relay" because relaying a received pin does not call the listeners.
  root("R", 2, {{"commands", wiring("command", "relay", {connection("ping", 3)})},
                {"events", wiring("event", "relay", {connection("pong", 4)})}});
  root("X", 3);
  root("Y", 4);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go R<relay X<ping Y<pong");
}

TEST_F(UISignals, RunTimeConnectionsFollowThePackagesOwn) {
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {connection("ping", 2)})}});
  KtTestUINode* b = root("B", 3);
  root("A", 2);
  // The package already wired go, so this connection is added behind the existing one and B is
  // served after A.
  ASSERT_EQ(router->connect(s, KtHashedName("go"), b, KtHashedName("pong")), 0);
  // S has no entry named ping, so a second event entry is made for it. It stays silent below,
  // since only go is emitted.
  ASSERT_EQ(router->connect(s, KtHashedName("ping"), b, KtHashedName("ping")), 0);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go A<ping B<pong");
  EXPECT_EQ(s->events()->entries.count(), 2u);
}

TEST_F(UISignals, TheWriteIndexWrapsAndAFullRingRefusesTheNewestWithALogLine) {
  KtTestUINode* n = root("N", 1);
  int heard = 0;
  struct Count {
    int* heard;
    bool hear(KtUINodeBase*, KtUIEventEntry*, uint32_t) {
      ++*heard;
      return false;
    }
  } count{&heard};
  // Taking slot 7 replaces the fixture's logging listener, so thousands of signals are counted and
  // not written to the log.
  ASSERT_EQ(router->setListener(7, KtUISignalRouter::Listener::fromMember(&count, &Count::hear)), 0);
  // The ring holds one signal fewer than its capacity: 3999 emits succeed and the write index
  // stands on the last slot.
  for (uint32_t i = 0; i < KtUISignalRouter::kQueueCapacity - 1; ++i) ASSERT_EQ(router->emit(n, hashOf("go")), 0);
  EXPECT_EQ(router->getWriteIndex(), 3999u);
  {
    KtCaptureLog capture;
    // The refused signals are the new ones. Neither the write index nor the pending count moves,
    // which the checks after this block rely on.
    EXPECT_EQ(router->emit(n, hashOf("go")), KtErr::kNoRoom);
    EXPECT_EQ(router->emit(n, hashOf("go")), KtErr::kNoRoom);
    EXPECT_TRUE(capture.contains("queue full"));
    EXPECT_EQ(capture.lines().size(), 1u) << "one line per frame";
  }
  EXPECT_EQ(router->getPendingCount(), 3999u) << "the pending signals are kept";
  router->dispatch();
  EXPECT_EQ(heard, 3999);
  // This signal is written to slot 3999, the last one, after which the index returns to 0. The
  // dispatch that follows must read across the same wrap to bring the count to 4000.
  ASSERT_EQ(router->emit(n, hashOf("go")), 0);
  EXPECT_EQ(router->getWriteIndex(), 0u) << "3999 wraps to 0";
  router->dispatch();
  EXPECT_EQ(heard, 4000);
}

TEST_F(UISignals, ANodeGoneBeforeTheDispatchTakesItsQueuedSignalsWithIt) {
  KtTestUINode* gone = node("G", 1, {{"events", wiring("event", "go", {connection("ping", 2)})}});
  KtTestUINode* kept = root("K", 3, {{"events", wiring("event", "go", {connection("ping", 2)})}});
  root("T", 2);
  ASSERT_EQ(router->emit(gone, hashOf("go")), 0);
  ASSERT_EQ(router->emit(kept, hashOf("go")), 0);
  // G has no event entry for hidden. It must be purged too, so queued signals are matched by their
  // sender and not by their wiring.
  ASSERT_EQ(router->emit(gone, hashOf("hidden")), 0);
  destroy(gone);
  EXPECT_EQ(dispatched(), "K>go T<ping");
  // Released tables alone (shutdown before destruction) leave the signal to the listeners.
  ASSERT_EQ(router->emit(kept, hashOf("go")), 0);
  // The node still exists, so its queued signal stays, but its tables are gone: the listener hears
  // go and T receives nothing.
  kept->shutdown();
  EXPECT_EQ(dispatched(), "K>go");
}

TEST_F(UISignals, AWiringCycleIsCutAtTheDeliveryDepthLimitWithALogLine) {
  // A's go sends relay to B, B's command sends relay back to A, and A's command sends it to B
  // again, without end.
  KtTestUINode* a = root("A", 1, {{"events", wiring("event", "go", {connection("relay", 2)})},
                                  {"commands", wiring("command", "relay", {connection("relay", 2)})}});
  root("B", 2, {{"commands", wiring("command", "relay", {connection("relay", 1)})}});
  KtCaptureLog capture;
  ASSERT_EQ(router->emit(a, hashOf("go")), 0);
  router->dispatch();
  // One entry for the listener hearing go, then one per delivery until the limit stops the chain.
  EXPECT_EQ(log.size(), 1u + KtUISignalRouter::kMaxDeliveryDepth);
  EXPECT_TRUE(capture.contains("nested"));
  EXPECT_EQ(capture.lines().size(), 1u);
  // Cutting the chain must still clear the dispatching state; otherwise later signals would be
  // delivered at once and not queued.
  EXPECT_FALSE(router->isDispatching());
}

TEST_F(UISignals, ConnectionAttributesBecomeABlockOfKeyedTypedValues) {
  const float speed = 2.5f;
  const uint32_t count = 7;
  const uint32_t withValues =
      connection("ping", 2, {{"speed", writer().value("float", &speed)}, {"count", u32(count)},
                             {"label", writer().text("fast")}});
  KtTestUINode* s = root("S", 1, {{"events", wiring("event", "go", {withValues, connection("pong", 2)})}});
  auto& connections = s->events()->entries[0]->connections();
  ASSERT_EQ(connections.count(), 2u);
  uint8_t* block = connections[0]->attributes;
  uint32_t total = 0;
  // The first four bytes of a block hold its total size, those four included.
  std::memcpy(&total, block, 4);
  // An entry takes 8 bytes before its value. Speed and count add 4 value bytes each (12 + 12), the
  // label adds none (8), and the size field takes 4: 36 in all.
  EXPECT_EQ(total, 4u + 12 + 12 + 8) << "texts keep no value bytes";
  float readSpeed = 0;
  uint32_t readCount = 0;
  KtUIAttributeBlock::read(KtUIAttributeBlock::find(block, hashOf("speed")), &readSpeed);
  KtUIAttributeBlock::read(KtUIAttributeBlock::find(block, hashOf("count")), &readCount);
  EXPECT_EQ(readSpeed, 2.5f);
  EXPECT_EQ(readCount, 7u);
  EXPECT_EQ(KtUIAttributeBlock::kindOfEntry(KtUIAttributeBlock::find(block, hashOf("label"))), 17u);
  std::memcpy(&total, connections[1]->attributes, 4);
  // A connection without attributes still owns a block, holding just the size field, so the
  // pointer can be read without a null check here.
  EXPECT_EQ(total, 4u) << "an empty attributes object";
  EXPECT_EQ(connections[0]->toPin, hashOf("ping"));
  EXPECT_EQ(connections[0]->toObject, 2u);
}

TEST_F(UISignals, MissingWiringKeysStopTheirEntryWithWhatWasReadKept) {
  // The zeros in these entries only hold a place; the loop below writes the real values for each
  // case. What is left out of a row is the key being tested.
  const struct {
    const char* what;
    std::vector<Entry> connection;
    uint32_t connections;
    uint32_t toPin;
  } cases[] = {
      {"no to_pin", {{"to_object", 0}, {"attributes", 0}}, 1, 0},
      {"no to_object", {{"to_pin", 0}, {"attributes", 0}}, 1, hashOf("ping")},
      {"no attributes", {{"to_pin", 0}, {"to_object", 0}}, 1, hashOf("ping")},
  };
  uint32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> fields = c.connection;
    for (Entry& e : fields)
      e.second = e.first == "to_pin" ? u32(hashOf("ping")) : e.first == "to_object" ? u32(2) : writer().dict({});
    const uint32_t bad = writer().dict(fields);
    KtCaptureLog capture;
    // The bad connection comes first: the good one after it is never read.
    KtTestUINode* s = root("S", ++id, {{"events", wiring("event", "go", {bad, connection("pong", 2)})}});
    EXPECT_TRUE(capture.contains("connection without"));
    ASSERT_NE(s->events(), nullptr);
    auto& connections = s->events()->entries[0]->connections();
    // One connection and not two: the incomplete one is kept with what was read before the stop,
    // and a missing to_pin leaves its pin at 0.
    ASSERT_EQ(connections.count(), c.connections);
    EXPECT_EQ(connections[0]->toPin, c.toPin);
  }
  KtCaptureLog capture;
  // This entry has its event hash but no signals list.
  const uint32_t noSignals = writer().list({writer().dict({{"event", u32(hashOf("go"))}})});
  KtTestUINode* s = root("S", 20, {{"events", noSignals}, {"commands", writer().list({})}});
  ASSERT_NE(s->events(), nullptr);
  EXPECT_EQ(s->events()->entries.count(), 1u) << "kept, with no connections";
  EXPECT_EQ(s->events()->entries[0]->getHash(), hashOf("go"));
  EXPECT_EQ(s->commands(), nullptr) << "an empty list makes no table";
  EXPECT_TRUE(capture.contains("without its hash or signals"));
}

TEST_F(UISignals, TheWiringPoolsFallBackToTheirParentWhenFull) {
  // One slot per pool. The router is replaced before any node is made, so all the wiring below
  // belongs to the new one.
  makeRouter(KtUISignalRouter::PoolSizes{1, 1, 1});
  const uint32_t go = writer().list({connection("ping", 2), connection("pong", 2)});
  const uint32_t hidden = writer().list({connection("ping", 2)});
  const uint32_t events = writer().list({writer().dict({{"event", u32(hashOf("go"))}, {"signals", go}}),
                                         writer().dict({{"event", u32(hashOf("hidden"))}, {"signals", hidden}})});
  const uint32_t commands = wiring("command", "relay", {connection("ping", 2)});
  KtTestUINode* s = root("S", 1, {{"events", events}, {"commands", commands}});
  root("T", 2);
  // S needs two event entries, one command entry and four connections (2 + 1 + 1). Each pool
  // serves one, so one event entry and three connections come from the parent.
  EXPECT_EQ(router->eventPool().usedSlots(), 1u);
  EXPECT_EQ(router->commandPool().usedSlots(), 1u);
  EXPECT_EQ(router->connectionPool().usedSlots(), 1u);
  ASSERT_EQ(router->emit(s, hashOf("go")), 0);
  EXPECT_EQ(dispatched(), "S>go T<ping T<pong") << "blocks from the parent serve alike";
}
