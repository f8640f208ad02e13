// Host-link channels: headers, subscriptions, the listen and ready exchange, delivery.
#include "devtools/kt_dnet_channel.h"

#include "base/core/memory/kt_memory_system.h"
#include "devtools/kt_dnet_queue.h"
#include "devtools/kt_loopback_connection.h"
#include "devtools/proto/general.pb-c.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Exercises a channel from its headers up to its queues, with the loopback link as the host. A
// delivered listen or ready query is answered inside the deliver call, and the reply lands in the
// send queue for drain; other messages wait in the receive queue for poll and receive. Both queues
// keep messages once the channel is registered, so tests that look at traffic register first,
// while those about names or listener counts need not. The fixture owns the channels and checks at
// the end that their pool is empty.
struct ChannelNames {
  const char* ready = nullptr;
  const char* readyQuery = nullptr;
  const char* readyReply = nullptr;
  const char* listenQuery = nullptr;
  const char* listenReply = nullptr;
};

class DnetChannelTest : public ::testing::Test {
protected:
  DnetChannelTest() : m_pool(KtMemorySystem::getDefault()) {}
  ~DnetChannelTest() override {
    // Channels go before the count, as their blocks come from m_pool. m_link may still list them,
    // so it must not be given a new state after this point.
    m_channels.clear();
    EXPECT_EQ(m_pool.liveBlocks(), 0u) << "the channel gave back everything it took";
  }

  // namesCapacity counts places beyond the two link states, which are subscribed even at 0. The
  // returned pointer stays valid when m_channels grows, because the vector moves its owners and
  // not the channels.
  KtDnetChannel* make(uint32_t namesCapacity, const ChannelNames& names = {}, uint32_t sendSize = 1024) {
    m_channels.emplace_back(new KtDnetChannel("TestChannel", &m_pool, namesCapacity, sendSize, 1024, names.ready,
                                              names.readyQuery, names.readyReply, names.listenQuery, names.listenReply));
    return m_channels.back().get();
  }
  static ChannelNames listenNames() { return {nullptr, "q.x.rdy", "r.x.rdy", "q.x.lstn", "r.x.lstn"}; }

  KtFailingPool m_pool;
  KtLoopbackConnection m_link;
  std::vector<std::unique_ptr<KtDnetChannel>> m_channels;
};

TEST(DnetHeader, NamesAreCutToFifteenAndOnlyNamesCompare) {
  // Sixteen characters: the final dot is dropped, which leaves 15 and puts the terminator at index
  // 15.
  KtDnetHeader longName("a.sixteen.chars.", "peer");
  EXPECT_STREQ(longName.name, "a.sixteen.chars");
  EXPECT_EQ(longName.name[15], 0);
  EXPECT_TRUE(KtDnetHeader("q.edit.get", "a") == KtDnetHeader("q.edit.get", "b"));
  EXPECT_FALSE(KtDnetHeader("q.edit.get", "a") == KtDnetHeader("q.edit.set", "a"));
  KtDnetHeader header;
  EXPECT_STREQ(header.name, "default");
  EXPECT_STREQ(header.peer, "");
}

TEST(DnetHeader, StateHeadersCarryTheStateNames) {
  // Indexed by the numeric value of the state, so the order must follow the enumeration. The loop
  // runs to kKtDnetLinkStateCount, and a state added there needs an entry here or the loop reads
  // past the array.
  const char* expected[] = {"stopped", "starting", "stat.waiting", "stat.connected", "stopping"};
  for (int state = 0; state < kKtDnetLinkStateCount; ++state) {
    KtDnetHeader header = KtDnetHeader::forState(static_cast<KtDnetLinkState>(state));
    EXPECT_STREQ(header.name, expected[state]);
    EXPECT_STREQ(header.peer, "");
  }
}

TEST_F(DnetChannelTest, ChannelWithoutNamesSubscribesTheTwoStatesOnly) {
  KtDnetChannel* channel = make(0);
  EXPECT_TRUE(channel->isSubscribed(KtDnetHeader("stat.connected", "")));
  EXPECT_TRUE(channel->isSubscribed(KtDnetHeader("stat.waiting", "")));
  EXPECT_EQ(channel->subscribe(KtDnetHeader("q.edit.get", "")), KtErr::kNoMemory);
  EXPECT_FALSE(channel->isSubscribed(KtDnetHeader("q.edit.get", "")));
}

TEST_F(DnetChannelTest, SubscriptionsAreBoundedAndUniqueByName) {
  KtDnetChannel* channel = make(1);
  EXPECT_EQ(channel->subscribe(KtDnetHeader("q.edit.get", "b")), 0);
  // The one free place is already taken, yet the answer is 37 and not kNoMemory: a duplicate is
  // recognised before room is considered.
  EXPECT_EQ(channel->subscribe(KtDnetHeader("q.edit.get", "a")), 37) << "peers do not count";
  EXPECT_EQ(channel->subscribe(KtDnetHeader("q.edit.set", "")), KtErr::kNoMemory);

  KtErrorScope scope;
  EXPECT_EQ(channel->unsubscribe(KtDnetHeader("q.nothing", "")), KtErr::kNotFound);
  EXPECT_EQ(scope.code, 2) << "reported";
  EXPECT_EQ(channel->unsubscribe(KtDnetHeader("stat.connected", "")), 0);
  EXPECT_FALSE(channel->isSubscribed(KtDnetHeader("stat.connected", "")));
  EXPECT_TRUE(channel->isSubscribed(KtDnetHeader("stat.waiting", ""))) << "later entries shift down";
  EXPECT_TRUE(channel->isSubscribed(KtDnetHeader("q.edit.get", "")));
  // Places are shared once freed: the one given up by a link state now takes an ordinary name.
  EXPECT_EQ(channel->subscribe(KtDnetHeader("q.edit.set", "")), 0) << "the freed place is usable";
}

TEST_F(DnetChannelTest, ListenedDuringTheFirstSecondThenOnlyWithListeners) {
  KtDnetChannel* channel = make(4, listenNames());
  EXPECT_EQ(channel->isListened(), 1);
  channel->getAge().start -= 2 * KtTimer::systemTicksPerSecond();
  EXPECT_EQ(channel->isListened(), 0);

  // The channel is not registered, so the replies are not kept, but the count still moves. It goes
  // 0, 0, 1, 2, 1; without the floor at zero it would go to -1 first and end at 0.
  EXPECT_EQ(m_link.deliver(channel, "q.x.lstn", "h", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__IGNORING)), 0);
  EXPECT_EQ(channel->getListeners(), 0) << "ignoring never goes below zero";
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(m_link.deliver(channel, "q.x.lstn", "h", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING)), 0);
  EXPECT_EQ(m_link.deliver(channel, "q.x.lstn", "h", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__IGNORING)), 0);
  EXPECT_EQ(channel->getListeners(), 1);
  // Still past the first second, so it is the one remaining listener that makes this 1.
  EXPECT_EQ(channel->isListened(), 1);
}

TEST_F(DnetChannelTest, ListenRequestIsAnsweredToItsPeer) {
  KtDnetChannel* channel = make(4, listenNames());
  // Without this the reply would not be stored and the drain below would come back empty.
  ASSERT_EQ(m_link.registerChannel(channel), 0);
  ASSERT_EQ(m_link.deliver(channel, "q.x.lstn", "host7", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING)), 0);
  auto sent = m_link.drain(channel);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "r.x.lstn");
  EXPECT_EQ(sent[0].peer, "host7");
  Vosk__Proto__General__ListenReply* reply =
      vosk__proto__general__listen_reply__unpack(nullptr, sent[0].bytes.size(), sent[0].bytes.data());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->status, VOSK__PROTO__GENERAL__LISTEN_REPLY__STATUS__OKAY);
  vosk__proto__general__listen_reply__free_unpacked(reply, nullptr);
  EXPECT_TRUE(channel->getReceiveQueue()->isEmpty()) << "answered requests are not queued";
}

TEST_F(DnetChannelTest, ReadyQueryIsAnsweredEvenWhenTheReplyCannotBeSent) {
  KtDnetChannel* roomy = make(4, listenNames());
  ASSERT_EQ(m_link.registerChannel(roomy), 0);
  EXPECT_EQ(m_link.deliver(roomy, "q.x.rdy", "p", {}), 0);
  auto sent = m_link.drain(roomy);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "r.x.rdy");
  EXPECT_EQ(sent[0].peer, "p");
  Vosk__Proto__General__Ready* ready = vosk__proto__general__ready__unpack(nullptr, sent[0].bytes.size(), sent[0].bytes.data());
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->readystatus, VOSK__PROTO__GENERAL__READY__STATE__READY);
  vosk__proto__general__ready__free_unpacked(ready, nullptr);

  // A one-byte send queue cannot hold the reply: the blocking send gives up (never spins)
  // and the delivery still succeeds.
  KtCaptureLog log;
  KtDnetChannel* cramped = make(4, listenNames(), 1);
  ASSERT_EQ(m_link.registerChannel(cramped), 0);
  EXPECT_EQ(m_link.deliver(cramped, "q.x.rdy", "p", {}), 0);
  // The delivery's 0 says nothing about the reply; the empty drain shows that it did not get into
  // the queue.
  EXPECT_TRUE(m_link.drain(cramped).empty());
}

TEST_F(DnetChannelTest, FloodOfRequestsNeverStallsTheDelivery) {
  // Nothing drains the send queue (the transport is busy delivering): replies that find it
  // full are dropped with 84 rather than waited for.
  KtDnetChannel* channel = make(4, listenNames(), 256);
  ASSERT_EQ(m_link.registerChannel(channel), 0);
  int dropped = 0;
  for (int i = 0; i < 50; ++i) {
    const KtErrorCode code =
        m_link.deliver(channel, "q.x.lstn", "h", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING));
    ASSERT_TRUE(code == 0 || code == 84) << code;
    dropped += code == 84;
    // A ready query gives 0 whether or not its reply found room, whereas a listen request passes
    // the 84 on, so dropped counts listen replies alone.
    EXPECT_EQ(m_link.deliver(channel, "q.x.rdy", "h", {}), 0);
  }
  EXPECT_GT(dropped, 0);
  // The count goes up even for requests whose reply was dropped, so 84 must not be taken to mean
  // that the request had no effect; sending it again would count the listener twice.
  EXPECT_EQ(channel->getListeners(), 50) << "the requests themselves were honoured";
  EXPECT_FALSE(m_link.drain(channel).empty());
}

TEST_F(DnetChannelTest, BadListenRequestsChangeNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"state 3", ktPackListen(3)},
      {"state 0", ktPackListen(0)},
      {"state -1", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"empty (required state missing)", {}},
      {"truncated varint", {0x08, 0x80}},
      {"wrong wire type", {0x0A, 0x01, 0x01}},
      {"garbage", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  KtDnetChannel* channel = make(4, listenNames());
  ASSERT_EQ(m_link.registerChannel(channel), 0);
  // Starts from one listener so that a wrong change shows in either direction; from 0, a wrongly
  // accepted decrease would be hidden by the floor at zero. Its reply is drained so that the rows
  // start with an empty send queue.
  ASSERT_EQ(m_link.deliver(channel, "q.x.lstn", "h", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING)), 0);
  (void)m_link.drain(channel);
  for (const Case& c : cases) {
    // A new log and error scope for each row keep one row's report from satisfying the next row's
    // checks.
    KtCaptureLog log;
    KtErrorScope scope;
    EXPECT_EQ(m_link.deliver(channel, "q.x.lstn", "h", c.bytes), 43) << c.what;
    EXPECT_EQ(scope.code, 43) << c.what;
    EXPECT_EQ(channel->getListeners(), 1) << c.what;
    EXPECT_TRUE(m_link.drain(channel).empty()) << c.what << ": no reply";
    EXPECT_TRUE(log.contains("TestChannel")) << c.what;
  }
}

TEST_F(DnetChannelTest, OtherMessagesWaitInTheReceiveQueue) {
  KtDnetChannel* channel = make(4, listenNames());
  ASSERT_EQ(m_link.registerChannel(channel), 0);
  EXPECT_EQ(channel->poll(), 60) << "nothing waiting";
  ASSERT_EQ(m_link.deliver(channel, "q.edit.get", "h", {1, 2, 3, 4, 5}), 0);
  EXPECT_EQ(channel->poll(), 0);

  KtDnetHeader header;
  uint8_t small[2];
  uint32_t size = sizeof(small);
  // size goes in as the room and comes out as the length needed. The message stays queued, which
  // is why the second receive, with 16 bytes of room, still gets it.
  EXPECT_EQ(channel->receive(header, small, size), KtErr::kBufferTooSmall);
  EXPECT_EQ(size, 5u) << "the length needed";
  EXPECT_STREQ(header.name, "default") << "header untouched";

  uint8_t data[16];
  size = sizeof(data);
  ASSERT_EQ(channel->receive(header, data, size), 0);
  EXPECT_STREQ(header.name, "q.edit.get");
  EXPECT_STREQ(header.peer, "h");
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(data[4], 5);
  EXPECT_EQ(channel->poll(), KtErr::kTimedOut);

  ASSERT_EQ(m_link.deliver(channel, "q.edit.get", "h", {9}), 0);
  channel->clearReceived();
  // The earlier receive left 5 in size, so the room has to be set again before the next call.
  size = sizeof(data);
  // With nothing waiting, receive answers kNotFound while poll answers kTimedOut, so the two
  // cannot be tested for the same code.
  EXPECT_EQ(channel->receive(header, data, size), KtErr::kNotFound);
}

TEST_F(DnetChannelTest, WithoutATransportNothingIsStoredOrFound) {
  KtDnetChannel* channel = make(4, {"x.rdy", "q.x.rdy", "r.x.rdy", "q.x.lstn", "r.x.lstn"});
  // 0 does not mean that the message is held anywhere: with no transport registered, send accepts
  // it and keeps nothing.
  EXPECT_EQ(channel->send(KtDnetHeader("x.msg", ""), "abc", 3, 1), 0);
  EXPECT_EQ(m_link.deliver(channel, "q.edit.get", "h", {1, 2}), 0);
  // The header, the size and the first byte are given values of their own, so any write by the
  // failing receive would show.
  KtDnetHeader header("keep", "me");
  uint8_t data[8] = {7};
  uint32_t size = sizeof(data);
  EXPECT_EQ(channel->receive(header, data, size), KtErr::kNotFound);
  EXPECT_STREQ(header.name, "keep");
  EXPECT_EQ(size, sizeof(data));
  EXPECT_EQ(data[0], 7);
}

TEST_F(DnetChannelTest, EveryAllocationFailureLeavesAUsableChannel) {
  // Whatever piece could not be had, construction and destruction stay safe and the pool
  // gets back everything.
  for (int64_t n = 0; n < 6; ++n) {
    // Set before make, because the constructor already allocates. The results of the calls below
    // are ignored, since which of them can succeed depends on the piece that was refused; what
    // counts is that they return and that no block stays behind.
    m_pool.failAt(n);
    KtCaptureLog log;
    KtDnetChannel* channel = make(2, listenNames());
    (void)channel->subscribe(KtDnetHeader("q.a", ""));
    (void)channel->send(KtDnetHeader("x", ""), "a", 1, 1);
    (void)m_link.deliver(channel, "q.x.lstn", "h", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING));
    (void)channel->isListened();
    // Destroyed inside the loop, so the count that follows belongs to this value of n alone.
    m_channels.clear();
    EXPECT_EQ(m_pool.liveBlocks(), 0u) << "failing allocation " << n;
  }
  m_pool.failAt(KtFailingPool::kNever);
}

} // namespace
