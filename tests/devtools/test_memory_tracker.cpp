// The allocation tracker: event messages, source-file differences, time stamps, stacks.
#include "devtools/kt_memory_tracker.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/thread/kt_thread.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_loopback_connection.h"
#include "devtools/proto/general.pb-c.h"
#include "devtools/proto/tracker.pb-c.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using Message = Vosk__Proto__Memory__Tracker__TrackerMessage;

// The clock is passed as a plain function pointer, so its current time has to be a global that the
// tests advance by hand.
uint32_t g_fakeMs = 0;
uint32_t fakeNow() { return g_fakeMs; }

// Owns one unpacked message and frees it with the library's own function. A copy would free it
// twice, so the tests pass these around by unique_ptr.
struct Unpacked {
  Message* message = nullptr;
  ~Unpacked() {
    if (message) vosk__proto__memory__tracker__tracker_message__free_unpacked(message, nullptr);
  }
};

class MemoryTrackerTest : public ::testing::Test {
protected:
  MemoryTrackerTest() : m_pool(KtPoolParams("TrackedPool")) {
    m_tracker = std::make_unique<KtMemoryTracker>();
    EXPECT_EQ(m_tracker->setConnection(&m_link), 0);
    EXPECT_TRUE(m_link.isRegistered(m_tracker->getChannel()));
    // The time has to be set before setClock, because time stamps count from the clock's value at
    // that call: 5001 is later reported as 1.
    g_fakeMs = 5000;
    m_tracker->setClock(&fakeNow);
  }
  ~MemoryTrackerTest() override {
    // The address is remembered before the tracker goes, so that the link can be asked about it
    // afterwards.
    const KtDnetChannel* channel = m_tracker->getChannel();
    m_tracker.reset();
    EXPECT_FALSE(m_link.isRegistered(channel)) << "unregistered before it goes";
  }

  // Every message sent since the last call, decoded; each must have been sent as "mt.a".
  std::vector<std::unique_ptr<Unpacked>> sent() {
    std::vector<std::unique_ptr<Unpacked>> out;
    for (const KtLoopbackMessage& raw : m_link.drain(m_tracker->getChannel())) {
      EXPECT_EQ(raw.name, "mt.a");
      EXPECT_LE(raw.bytes.size(), KtMemoryTracker::kPackBufferSize);
      auto unpacked = std::make_unique<Unpacked>();
      unpacked->message = vosk__proto__memory__tracker__tracker_message__unpack(nullptr, raw.bytes.size(), raw.bytes.data());
      EXPECT_NE(unpacked->message, nullptr);
      // Only messages that unpacked are returned, so callers may use the message pointer once they
      // have checked the size.
      if (unpacked->message) out.push_back(std::move(unpacked));
    }
    return out;
  }
  // Returns the raw source-file bytes of one allocation event. The tracker remembers the previous
  // file, so the result depends on the calls made before it. Pointer and length are used together
  // because the leading byte may be 0, which would end a plain C string.
  std::string sourceBytes(const char* file) {
    EXPECT_EQ(m_tracker->allocate(&m_pool, file, 10, &m_pool, 16, 8), 0);
    auto messages = sent();
    EXPECT_EQ(messages.size(), 1u);
    if (messages.size() != 1) return "?";
    const auto* event = messages[0]->message->allocate;
    if (!event->has_sourcefile) return "<absent>";
    return std::string(reinterpret_cast<const char*>(event->sourcefile.data), event->sourcefile.len);
  }

  // The tracker is declared last and would be destroyed first, while the pool and the link it
  // refers to still exist.
  KtMemorySystem m_pool;
  KtLoopbackConnection m_link;
  std::unique_ptr<KtMemoryTracker> m_tracker;
};

TEST_F(MemoryTrackerTest, StartUpMarkerIsSent) {
  EXPECT_EQ(m_tracker->marker("marker:application:begin"), 0);
  auto messages = sent();
  ASSERT_EQ(messages.size(), 1u);
  const Message* message = messages[0]->message;
  EXPECT_EQ(message->type, VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__MARKER);
  ASSERT_NE(message->marker, nullptr);
  EXPECT_STREQ(message->marker->desc, "marker:application:begin");
  EXPECT_EQ(message->allocate, nullptr) << "only the matching field is set";
  EXPECT_EQ(m_tracker->getEventCount(), 0u) << "markers are not events";
}

TEST_F(MemoryTrackerTest, LongTextsAreCutToFitThePackBuffer) {
  const std::string huge(10000, 'm');
  EXPECT_EQ(m_tracker->marker(huge.c_str()), 0);
  EXPECT_EQ(m_tracker->allocate(&m_pool, huge.c_str(), 1, &m_pool, 1, 1), 0);
  m_tracker->setStackMax(1000);
  // The first file name goes out as plain text up to kMaxText. This one is a difference against
  // it: no common start, so a length byte of 0 and then at most 255 characters, 256 bytes in all.
  EXPECT_EQ(m_tracker->allocate(&m_pool, std::string(9000, 'n').c_str(), 1, &m_pool, 1, 1), 0);
  auto messages = sent();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(std::string(messages[0]->message->marker->desc), huge.substr(0, KtMemoryTracker::kMaxText));
  EXPECT_EQ(messages[1]->message->allocate->sourcefile.len, KtMemoryTracker::kMaxText);
  EXPECT_EQ(messages[2]->message->allocate->sourcefile.len, 256u) << "a length byte and 255 further bytes";
}

// After the first file, each name is one byte holding the length of the start it shares with the
// previous name, followed by the rest. "game/kart/kart.cpp" and "game/kart/drift.cpp" share
// "game/kart/", so the second goes as 10 and "drift.cpp". The calls build on each other and cannot
// be reordered.
TEST_F(MemoryTrackerTest, SourceFilesGoAsDifferencesAgainstThePreviousOne) {
  EXPECT_EQ(sourceBytes("game/kart/kart.cpp"), "game/kart/kart.cpp") << "first: the whole text";
  EXPECT_EQ(sourceBytes("game/kart/kart.cpp"), std::string(1, char(18))) << "same file: its length only";
  EXPECT_EQ(sourceBytes("game/kart/drift.cpp"), std::string(1, char(10)) + "drift.cpp");
  EXPECT_EQ(sourceBytes(nullptr), "<absent>");
  EXPECT_EQ(sourceBytes("game/kart/drift.cpp"), "game/kart/drift.cpp") << "after a null: whole again";

  // With the common path taken off, the name equals the previous 19-character one, so only the
  // length is sent.
  m_tracker->setCommonPath("/home/build/");
  EXPECT_EQ(sourceBytes("/home/build/game/kart/drift.cpp"), std::string(1, char(19))) << "common path removed";
  // Longer than a length byte can express. The first send carries 255 of the 300 characters; the
  // second declares 255 as shared and adds the remaining 45.
  const std::string longName = std::string(300, 'p');
  EXPECT_EQ(sourceBytes(longName.c_str()), std::string(1, char(0)) + std::string(255, 'p'));
  EXPECT_EQ(sourceBytes(longName.c_str()), std::string(1, char(255)) + std::string(45, 'p')) << "prefix capped at 255";
}

TEST_F(MemoryTrackerTest, TimeStampsFollowTheClockAndTheEventCount) {
  auto timeStamps = [&]() {
    std::vector<uint32_t> out;
    for (auto& m : sent())
      if (m->message->type == VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__TIME)
        out.push_back(m->message->time->time);
    return out;
  };
  // Twelve events pass without the clock moving, so a stamp would tell the reader nothing new. The
  // next event comes 1 ms later and does bring one.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(m_tracker->deallocate(&m_pool, &m_pool), 0);
  EXPECT_TRUE(timeStamps().empty()) << "eleven and more events in the same millisecond";
  g_fakeMs += 1;
  ASSERT_EQ(m_tracker->deallocate(&m_pool, &m_pool), 0);
  EXPECT_EQ(timeStamps(), std::vector<uint32_t>{1});
  // Five events spread over 50 ms are too few, and the time too short, for another stamp.
  for (int i = 0; i < 5; ++i) {
    g_fakeMs += 10;
    ASSERT_EQ(m_tracker->reallocDown(&m_pool, &m_pool, 4), 0);
  }
  EXPECT_TRUE(timeStamps().empty()) << "few events, less than a second";
  g_fakeMs += 1000;
  ASSERT_EQ(m_tracker->reinitialise(&m_pool), 0);
  // The clock has gone forward by 1 + 5 * 10 + 1000 = 1051 ms since setClock. Stamps give the
  // total since then, not the time since the previous stamp.
  EXPECT_EQ(timeStamps(), std::vector<uint32_t>{1051});
  // 12 + 1 + 5 + 1 events; the two time stamps are not counted.
  EXPECT_EQ(m_tracker->getEventCount(), 19u);
}

TEST_F(MemoryTrackerTest, PoolsRegisterWithTheirParentOrNone) {
  KtMemorySystem child(KtPoolParams("ChildPool"));
  EXPECT_EQ(m_tracker->registerPool(&m_pool, nullptr, nullptr, nullptr), 0);
  // The last two arguments mark the pool's address range with the end first: the third comes back
  // as endaddress and the fourth as baseaddress.
  EXPECT_EQ(m_tracker->registerPool(&child, &m_pool, &child, &m_pool), 0);
  auto messages = sent();
  ASSERT_EQ(messages.size(), 2u);
  const auto* root = messages[0]->message->registerpool;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(messages[0]->message->type, VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__REGISTER_POOL);
  EXPECT_STREQ(root->name, "TrackedPool");
  EXPECT_STREQ(root->type, m_pool.getType()->shortName);
  // A missing parent is sent as the text "none", so the field is present for root pools too.
  EXPECT_STREQ(root->parent, "none");
  EXPECT_EQ(root->size, 0xFFFFFFFFull) << "the pool's capacity";
  const auto* leaf = messages[1]->message->registerpool;
  EXPECT_STREQ(leaf->parent, "TrackedPool");
  EXPECT_EQ(leaf->poolpointer, reinterpret_cast<uintptr_t>(&child));
  EXPECT_EQ(leaf->baseaddress, reinterpret_cast<uintptr_t>(&m_pool));
  EXPECT_EQ(leaf->endaddress, reinterpret_cast<uintptr_t>(&child));
  EXPECT_EQ(m_tracker->getEventCount(), 0u);
}

TEST_F(MemoryTrackerTest, StacksAreDifferencesPerThreadOrWholeWithAStackMax) {
  ASSERT_EQ(m_tracker->allocate(&m_pool, "a.cpp", 1, &m_pool, 1, 1), 0);
  auto messages = sent();
  ASSERT_EQ(messages.size(), 1u);
  const auto* stack = messages[0]->message->allocate->stack;
  EXPECT_EQ(stack->threadid, KtThread::getCurrentNativeId());
  EXPECT_EQ(stack->toremove, 0u) << "unchanged (empty) stack";
  EXPECT_EQ(stack->n_address, 0u);

  uint64_t otherId = 0;
  std::thread other([&]() {
    otherId = KtThread::getCurrentNativeId();
    (void)m_tracker->deallocate(&m_pool, &m_pool);
  });
  // Joining first makes sure the other thread's event has been sent before the link is drained.
  other.join();
  messages = sent();
  ASSERT_EQ(messages.size(), 1u);
  // The event carries the id of the thread that made the call, not of the one that created the
  // tracker.
  EXPECT_EQ(messages[0]->message->deallocate->stack->threadid, otherId);

  // With a stack maximum set, stacks no longer go as differences. The very large removal count
  // tells the reader to discard what it held for the thread.
  m_tracker->setStackMax(5);
  ASSERT_EQ(m_tracker->reinitialise(&m_pool), 0);
  messages = sent();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]->message->reinitialise->stack->toremove, 65535u) << "whole stacks";
}

TEST_F(MemoryTrackerTest, UnlistenedTrackerBuildsNothingButCountsEvents) {
  // Moving the start of the channel's age two seconds back makes it look unheard for that long
  // without waiting. A new channel counts as listened to, which is why the other tests get
  // messages without asking.
  m_tracker->getChannel()->getAge().start -= 2 * KtTimer::systemTicksPerSecond();
  EXPECT_EQ(m_tracker->marker("quiet"), 0);
  EXPECT_EQ(m_tracker->allocate(&m_pool, "a.cpp", 1, &m_pool, 1, 1), 0);
  EXPECT_EQ(m_tracker->registerPool(&m_pool, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(sent().empty());
  // Only the allocation counts, as markers and pool registrations are not events. The count keeps
  // running while nobody listens.
  EXPECT_EQ(m_tracker->getEventCount(), 1u);

  ASSERT_EQ(m_link.deliver(m_tracker->getChannel(), "q.mt.stat.lstn", "tool",
                           ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING)),
            0);
  // The reply shares the channel with the tracker's messages. It must be drained here, because
  // sent() expects nothing but "mt.a".
  auto replies = m_link.drain(m_tracker->getChannel());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].name, "r.mt.stat.lstn");
  EXPECT_EQ(m_tracker->marker("heard"), 0);
  EXPECT_EQ(sent().size(), 1u);
}

TEST(MemoryTracker, SuccessiveTrackersOnOneThreadKeepTheirOwnRecords) {
  // The thread's slot still names the first tracker's record when the second one starts.
  KtMemorySystem pool(KtPoolParams("P"));
  for (int round = 0; round < 3; ++round) {
    // Declared before the tracker, so it is destroyed after it and the tracker can still
    // unregister its channel.
    KtLoopbackConnection link;
    auto tracker = std::make_unique<KtMemoryTracker>();  // two megabytes: never on the stack
    ASSERT_EQ(tracker->setConnection(&link), 0);
    EXPECT_EQ(tracker->allocate(&pool, "x.cpp", 1, &pool, 1, 1), 0);
    EXPECT_EQ(tracker->deallocate(&pool, &pool), 0);
    // Two events give exactly two messages in each round, all on this round's own link.
    EXPECT_EQ(link.drain(tracker->getChannel()).size(), 2u);
  }
}

} // namespace
