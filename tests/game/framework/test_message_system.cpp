// The message bus: call order by priority, changes from inside a dispatch, nested posts,
// event removal, the name limit and the hash.
#include "framework/message_system.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A subscriber whose call runs a test-given action after noting its name.
struct Probe {
  std::string name;
  std::vector<std::string>* trace;
  std::function<void(MessageRecord*)> action;
  MessageDelegate delegate;

  // The callback holds this probe's address, so a probe has to stay where it was built for as long
  // as it is subscribed. Without a priority it gets the lowest one and runs after any probe with a
  // smaller value.
  Probe(const char* n, std::vector<std::string>* t, uint16_t priority = MessageDelegate::kLowestPriority)
      : name(n), trace(t), delegate(MessageDelegate::Callback::fromMember(this, &Probe::onMessage), priority) {}
  void onMessage(MessageRecord* record) {
    // The name is noted before the action runs, so in a nested post the outer subscriber stands in
    // the trace ahead of those it triggers.
    trace->push_back(name);
    if (action) action(record);
  }
};

struct BusFixture : ::testing::Test {
  MessageSystem bus{&KtMemorySystem::getDefault()};
  std::vector<std::string> trace;
  void post(const char* name) {
    MessageRecord record;
    // The size is that of the bare header. Tests with a payload call bus.post themselves and pass
    // the size of the whole derived record.
    bus.post(&record, name, sizeof(record));
  }
};
} // namespace

// A and B share the default priority, so B, subscribed later, runs before A. The probe with
// priority 5 comes ahead of both although it was subscribed last.
TEST_F(BusFixture, LowerPriorityValuesRunFirstAndEqualOnesNewestFirst) {
  Probe a("A", &trace), b("B", &trace), early("P5", &trace, 5);
  ASSERT_EQ(bus.subscribe("RACE_FLOW_START", &a.delegate), 0);
  ASSERT_EQ(bus.subscribe("RACE_FLOW_START", &b.delegate), 0);
  ASSERT_EQ(bus.subscribe("RACE_FLOW_START", &early.delegate), 0);
  post("RACE_FLOW_START");
  EXPECT_EQ(trace, (std::vector<std::string>{"P5", "B", "A"}));
  EXPECT_STREQ(a.delegate.name, "RACE_FLOW_START");
  EXPECT_EQ(a.delegate.hash, MessageSystem::hashName("RACE_FLOW_START"));
}

TEST_F(BusFixture, PostFillsTheHeaderAndHandsThePayloadOver) {
  struct Payload : MessageRecord {
    int32_t lap = 7;
  };
  Probe probe("p", &trace);
  int32_t seen = 0;
  uint32_t size = 0;
  probe.action = [&](MessageRecord* record) {
    // The bus hands over only the base pointer. The downcast is valid because this event is posted
    // here with a Payload and nothing else.
    seen = static_cast<Payload*>(record)->lap;
    size = record->size;
  };
  ASSERT_EQ(bus.subscribe("RACE_EVENT_LAP_COUNT_CHANGED", &probe.delegate), 0);
  Payload payload;
  bus.post(&payload, "RACE_EVENT_LAP_COUNT_CHANGED", sizeof(payload));
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(size, sizeof(Payload));
  // The hash is read from the caller's own object, which shows that post writes the header into
  // the record it is given.
  EXPECT_EQ(payload.hash, MessageSystem::hashName("RACE_EVENT_LAP_COUNT_CHANGED"));
  post("NOBODY_LISTENS");  // nothing happens
  EXPECT_EQ(trace.size(), 1u);
}

TEST_F(BusFixture, ASubscriberThatUnsubscribesItselfIsNotCalledAgainAndOthersStillAre) {
  Probe a("A", &trace), b("B", &trace), c("C", &trace);
  for (Probe* p : {&a, &b, &c}) ASSERT_EQ(bus.subscribe("GATECOLLISION", &p->delegate), 0);
  // B removes itself in the middle of the walk, and A, which comes after it, must still be
  // reached. The first post therefore gives C, B, A and the second C, A.
  b.action = [&](MessageRecord*) { bus.unsubscribe(b.delegate.hash, &b.delegate); };
  post("GATECOLLISION");
  post("GATECOLLISION");
  EXPECT_EQ(trace, (std::vector<std::string>{"C", "B", "A", "C", "A"}));
  EXPECT_EQ(bus.getSubscriberCount(MessageSystem::hashName("GATECOLLISION")), 2u);
}

// For AIRTIME the newest subscriber, again, runs first and posts AIRTIME once more. That inner
// post runs again, outer, inner and outer-after to the end, and only then does the first post go
// on to its own outer, inner and outer-after.
TEST_F(BusFixture, NestedPostsAreDeliveredBeforeThePosterContinues) {
  Probe outer("outer", &trace), inner("inner", &trace), again("again", &trace);
  int depth = 0;
  outer.action = [&](MessageRecord*) {
    post("KARTJUMP");
    trace.push_back("outer-after");
  };
  again.action = [&](MessageRecord*) {
    // The counter lets only the first call post again. Without it the event would post itself
    // without end.
    if (++depth == 1) post("AIRTIME");  // the same event, once more
  };
  ASSERT_EQ(bus.subscribe("AIRTIME", &outer.delegate), 0);
  ASSERT_EQ(bus.subscribe("KARTJUMP", &inner.delegate), 0);
  ASSERT_EQ(bus.subscribe("AIRTIME", &again.delegate), 0);
  post("AIRTIME");
  EXPECT_EQ(trace, (std::vector<std::string>{"again", "again", "outer", "inner", "outer-after", "outer", "inner",
                                             "outer-after"}));
}

TEST_F(BusFixture, ChangesToOtherSubscribersDuringADispatchAreSafeAndTakeEffectForLaterPosts) {
  // The late probe has priority 0, so it runs ahead of C once it counts. Being subscribed during
  // the dispatch, it is not called before the next post.
  Probe a("A", &trace), b("B", &trace), c("C", &trace), late("late", &trace, 0);
  ASSERT_EQ(bus.subscribe("WEAPONHIT", &a.delegate), 0);
  ASSERT_EQ(bus.subscribe("WEAPONHIT", &b.delegate), 0);
  ASSERT_EQ(bus.subscribe("WEAPONHIT", &c.delegate), 0);
  // C (called first) removes B and A, the next two in the walk, and subscribes a new one.
  c.action = [&](MessageRecord*) {
    bus.unsubscribe(b.delegate.hash, &b.delegate);
    bus.unsubscribe(a.delegate.hash, &a.delegate);
    ASSERT_EQ(bus.subscribe("WEAPONHIT", &late.delegate), 0);
    c.action = nullptr;
  };
  post("WEAPONHIT");
  EXPECT_EQ(trace, (std::vector<std::string>{"C"})) << "removed ones are skipped, new ones wait";
  trace.clear();
  post("WEAPONHIT");
  EXPECT_EQ(trace, (std::vector<std::string>{"late", "C"}));
}

TEST_F(BusFixture, TheLastUnsubscribeRemovesTheEventAlsoFromInsideADispatch) {
  Probe a("A", &trace), b("B", &trace);
  ASSERT_EQ(bus.subscribe("KARTELIMINATED", &a.delegate), 0);
  EXPECT_EQ(bus.getEventCount(), 1u);
  bus.unsubscribe(a.delegate.hash, &a.delegate);
  EXPECT_EQ(bus.getEventCount(), 0u);
  EXPECT_STREQ(a.delegate.name, "KARTELIMINATED") << "name and hash stay as they were";
  bus.unsubscribe(a.delegate.hash, &a.delegate);  // not subscribed: nothing happens
  ASSERT_EQ(bus.subscribe("KARTELIMINATED", &a.delegate), 0);
  // Here the only subscriber leaves during its own call, so the event loses its last delegate
  // while the bus is still walking it. The event count is checked after post returns.
  a.action = [&](MessageRecord*) { bus.unsubscribe(a.delegate.hash, &a.delegate); };
  post("KARTELIMINATED");
  EXPECT_EQ(bus.getEventCount(), 0u) << "removed once the dispatch ended";
  ASSERT_EQ(bus.subscribe("KARTELIMINATED", &b.delegate), 0);
  post("KARTELIMINATED");
  // A is noted by the first post alone. Subscribing B creates the event anew, without A.
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "B"}));
}

TEST_F(BusFixture, ADelegateUnsubscribesWhenDestroyedUnlessTheBusIsGone) {
  {
    Probe a("A", &trace);
    ASSERT_EQ(bus.subscribe("HONKHORN", &a.delegate), 0);
  }
  EXPECT_EQ(bus.getEventCount(), 0u);
  post("HONKHORN");
  EXPECT_TRUE(trace.empty());
  // The second bus is made with new so that it can be deleted while b is still subscribed to it.
  auto* other = new MessageSystem(&KtMemorySystem::getDefault());
  {
    Probe b("B", &trace);
    ASSERT_EQ(other->subscribe("HONKHORN", &b.delegate), 0);
    delete other;
    // The fixture's own bus is still alive here, yet get() answers null: deleting the second bus
    // does not bring the first one back.
    EXPECT_EQ(MessageSystem::get(), nullptr);
  }  // b's destructor finds no bus and does nothing
}

TEST_F(BusFixture, The65536thNameIsRefusedWith28) {
  // Both vectors get their full size up front. Growing them later would move delegates whose
  // addresses the bus already holds.
  std::vector<MessageDelegate> delegates(MessageSystem::kMaxEvents + 1);
  std::vector<std::string> names(MessageSystem::kMaxEvents + 1);
  for (uint32_t i = 0; i < MessageSystem::kMaxEvents; ++i) {
    names[i] = "EVENT_" + std::to_string(i);
    ASSERT_EQ(bus.subscribe(names[i].c_str(), &delegates[i]), 0) << i;
  }
  names.back() = "ONE_TOO_MANY";
  EXPECT_EQ(bus.subscribe(names.back().c_str(), &delegates.back()), KtErr::kNoRoom);
  EXPECT_EQ(bus.getEventCount(), MessageSystem::kMaxEvents);
  // A known name still takes more subscribers.
  MessageDelegate extra;
  // The limit counts event names, not subscribers, so a second delegate on EVENT_0 is accepted
  // although the table is full.
  EXPECT_EQ(bus.subscribe(names[0].c_str(), &extra), 0);
  for (uint32_t i = 0; i < MessageSystem::kMaxEvents; ++i) bus.unsubscribe(delegates[i].hash, &delegates[i]);
  bus.unsubscribe(extra.hash, &extra);
  EXPECT_EQ(bus.getEventCount(), 0u);
}

TEST(MessageBusMemory, ARefusedGrowthLeavesTheDelegateUnsubscribedWith12) {
  // The same two subscriptions run with eight values of failAt, so that the refusal can strike at
  // different points. Each may succeed or answer kNoMemory, and the bus must agree with the
  // answers whichever it was.
  for (int64_t failAt = 0; failAt < 8; ++failAt) {
    KtFailingPool pool(KtMemorySystem::getDefault(), failAt);
    {
      MessageSystem bus(&pool);
      MessageDelegate a, b;
      const KtErrorCode first = bus.subscribe("PICKUP", &a);
      const KtErrorCode second = bus.subscribe("PICKUP", &b);
      // Each comparison adds 1 for a success. The subscriber count must equal this sum, and the
      // event may exist only if it is above 0, so a failed first subscribe must leave no empty
      // event behind.
      const uint32_t subscribed = (first == 0) + (second == 0);
      EXPECT_TRUE(first == 0 || first == KtErr::kNoMemory) << failAt;
      EXPECT_TRUE(second == 0 || second == KtErr::kNoMemory) << failAt;
      EXPECT_EQ(bus.getSubscriberCount(MessageSystem::hashName("PICKUP")), subscribed) << failAt;
      EXPECT_EQ(bus.getEventCount(), subscribed > 0 ? 1u : 0u) << failAt;
      bus.unsubscribe(a.hash, &a);
      bus.unsubscribe(b.hash, &b);
    }
    // The inner block has destroyed the bus by now, so any block still live in the pool would be
    // one the bus failed to return.
    EXPECT_EQ(pool.liveBlocks(), 0u) << failAt;
  }
}

TEST(MessageBusHash, NamesAreHashedWithDjb2OverSignedBytes) {
  EXPECT_EQ(MessageSystem::hashName(""), 5381u);
  // One step multiplies by 33 and adds the byte: 5381 * 33 = 177573, plus 97 for 'a' gives 177670.
  // The empty name has no step and keeps the start value.
  EXPECT_EQ(MessageSystem::hashName("a"), 5381u * 33 + 'a');
  // 0xE9 counts as -23, so the two names differ from the unsigned reading.
  const uint32_t signedHash = 5381u * 33 + static_cast<uint32_t>(-23);
  EXPECT_EQ(MessageSystem::hashName("\xE9"), signedHash);
  EXPECT_NE(MessageSystem::hashName("\xE9"), 5381u * 33 + 0xE9u);
}
