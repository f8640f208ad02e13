// Trace output over the host link: refused without a host, trace messages with one.
#include "devtools/kt_debug_tty.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_loopback_connection.h"
#include "devtools/proto/general.pb-c.h"
#include "devtools/proto/tty.pb-c.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the trace output against the loopback link and reads back what it would have sent. The
// fixture starts the output on a counting pool, connects the link and drains what that produced,
// so a later drain holds just the test's own traffic. Written lines come back as packed bytes,
// which decode turns into this struct. hasChannel is kept beside the text because an absent
// channel and an empty one would both read as an empty string.
struct Trace {
  bool hasChannel = false;
  std::string channel;
  std::string message;
};

// The strings belong to the unpacked message, so they are copied out before it is freed. Bytes
// that do not parse fail the test yet still give an empty Trace, so the caller's comparisons run
// on defined values.
Trace decode(const KtLoopbackMessage& sent) {
  Trace out;
  Vosk__Proto__Tty__TraceMessage* trace =
      vosk__proto__tty__trace_message__unpack(nullptr, sent.bytes.size(), sent.bytes.data());
  EXPECT_NE(trace, nullptr);
  if (!trace) return out;
  out.hasChannel = trace->channel != nullptr;
  if (trace->channel) out.channel = trace->channel;
  out.message = trace->message;
  vosk__proto__tty__trace_message__free_unpacked(trace, nullptr);
  return out;
}

class DebugTTYTest : public ::testing::Test {
protected:
  DebugTTYTest() : m_pool(KtMemorySystem::getDefault()) {}
  ~DebugTTYTest() override {
    // Members are destroyed after this body, so without an explicit shutdown the output would
    // still hold its blocks when the pool is counted.
    m_tty.shutdown();
    EXPECT_EQ(m_pool.liveBlocks(), 0u);
  }
  // Initialised over the loopback link, connected, with the hello messages drained.
  KtDnetChannel* connect() {
    EXPECT_EQ(m_tty.initialise(&m_pool, &m_link, nullptr), 0);
    KtDnetChannel* channel = m_tty.getChannel();
    EXPECT_NE(channel, nullptr);
    EXPECT_TRUE(m_link.isRegistered(channel));
    // Has to follow initialise: setState reaches registered channels alone, and initialise is what
    // registers this one.
    m_link.setState(kKtDnetConnected);
    (void)m_link.drain(channel);
    return channel;
  }

  // Declared first and so destroyed last, after the link and the output that draws on it.
  KtFailingPool m_pool;
  KtLoopbackConnection m_link;
  KtDebugTTY m_tty;
};

TEST(DebugTTYInstance, PrintingBeforeStartUpRefusesTheLineOnTheSameInstance) {
  KtDebugTTY& first = KtDebugTTY::instance();
  // print gives 0 for the same line that write refuses with 5, so a caller of print cannot tell
  // that the line was lost.
  EXPECT_EQ(KtDebugTTY::print("ENGINE", "early line"), 0);
  EXPECT_EQ(first.write("ENGINE", "early line"), 5) << "no connection";
  EXPECT_EQ(&KtDebugTTY::instance(), &first);
  EXPECT_TRUE(first.getStallOnBufferOverrun()) << "sends block unless configured otherwise";
  EXPECT_EQ(first.initialise(&KtMemorySystem::getDefault(), nullptr, nullptr), 0) << "no connection: no channel";
  EXPECT_EQ(first.getChannel(), nullptr);
}

TEST_F(DebugTTYTest, ConfigurationDecidesWhetherSendsBlock) {
  const struct {
    const char* value;  // null: key absent
    bool stall;
  } cases[] = {{nullptr, true}, {"false", false}, {"0", false}, {"true", true}, {"maybe", true}};
  for (const auto& c : cases) {
    KtConfigStore config;
    ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    if (c.value) {
      ASSERT_EQ(config.setValue("DebugTTY.stallOnBufferOverrun", c.value), 0);
    }
    KtDebugTTY tty;
    // Starts from the opposite of the expected value, so a pass proves that initialise set it.
    // With the key absent or the text "maybe", it puts true back over the false set here.
    tty.setStallOnBufferOverrun(!c.stall);
    KtErrorScope scope;  // a value that does not convert is reported by the store
    EXPECT_EQ(tty.initialise(&m_pool, &m_link, &config), 0);
    EXPECT_EQ(tty.getStallOnBufferOverrun(), c.stall) << (c.value ? c.value : "absent");
    // The fixture shuts down m_tty alone; this local output must return its own blocks before the
    // pool is counted.
    tty.shutdown();
  }
}

TEST_F(DebugTTYTest, LinesWaitForTheConnectedState) {
  KtDnetChannel* channel = nullptr;
  ASSERT_EQ(m_tty.initialise(&m_pool, &m_link, nullptr), 0);
  channel = m_tty.getChannel();
  ASSERT_NE(channel, nullptr);
  // 0 covers both a sent and a skipped line, so the drain that follows is what tells them apart.
  EXPECT_EQ(m_tty.write("ENGINE", "before"), 0) << "not connected: nothing sent";
  EXPECT_TRUE(m_link.drain(channel).empty());
  m_link.setState(kKtDnetConnected);
  EXPECT_EQ(m_tty.write("ENGINE", "after"), 0);
  auto sent = m_link.drain(channel);
  // One message and not two: the line written before the connection was dropped, not kept for
  // later.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "tty.msg");
  EXPECT_EQ(sent[0].peer, "");
  Trace trace = decode(sent[0]);
  EXPECT_TRUE(trace.hasChannel);
  EXPECT_EQ(trace.channel, "ENGINE");
  EXPECT_EQ(trace.message, "after");
}

TEST_F(DebugTTYTest, NullChannelTextLeavesTheOptionalFieldOut) {
  KtDnetChannel* channel = connect();
  EXPECT_EQ(m_tty.write(nullptr, "plain"), 0);
  auto sent = m_link.drain(channel);
  ASSERT_EQ(sent.size(), 1u);
  Trace trace = decode(sent[0]);
  EXPECT_FALSE(trace.hasChannel);
  EXPECT_EQ(trace.message, "plain");
}

TEST_F(DebugTTYTest, LongLinesAreCutToFitThePackBuffer) {
  struct Case {
    const char* what;
    std::string channel;
    std::string message;
  };
  const std::string euro = "\xE2\x82\xAC";
  std::string euros;
  // Each character takes three bytes, so the text is 1200 bytes long and a cut at a length not
  // divisible by three would split a character.
  for (int i = 0; i < 400; ++i) euros += euro;
  const Case cases[] = {
      {"fits", "ENGINE", std::string(400, 'a')},
      {"just over", "ENGINE", std::string(510, 'b')},
      {"far over", "ENGINE", std::string(5000, 'c')},
      {"multi-byte text", "ENGINE", euros},
      {"long channel text", std::string(300, 'k'), std::string(600, 'd')},
  };
  KtDnetChannel* channel = connect();
  for (const Case& c : cases) {
    EXPECT_EQ(m_tty.write(c.channel.c_str(), c.message.c_str()), 0) << c.what;
    auto sent = m_link.drain(channel);
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_LE(sent[0].bytes.size(), KtDebugTTY::kPackBufferSize) << c.what;
    Trace trace = decode(sent[0]);
    // Compares the start of the given channel text with what arrived, so a shortened channel
    // passes as long as it is a prefix.
    EXPECT_EQ(c.channel.compare(0, trace.channel.size(), trace.channel), 0) << c.what;
    EXPECT_LE(trace.channel.size(), KtDebugTTY::kMaxChannelText) << c.what;
    ASSERT_LE(trace.message.size(), c.message.size()) << c.what;
    EXPECT_EQ(c.message.compare(0, trace.message.size(), trace.message), 0) << c.what << ": a prefix";
    EXPECT_EQ(trace.message.size() % (c.message == euros ? 3 : 1), 0u) << c.what << ": whole characters";
    // Text and channel are counted together: 400 + 6 = 406 must arrive whole, while 510 + 6 = 516
    // may be cut but must keep more than 400 bytes of the message.
    if (c.message.size() + c.channel.size() < 480) EXPECT_EQ(trace.message, c.message) << c.what;
    else EXPECT_GT(trace.message.size(), 400u) << c.what << ": the buffer is used";
  }
}

TEST_F(DebugTTYTest, AfterTheFirstSecondOnlyListenedLinesGo) {
  KtDnetChannel* channel = connect();
  // Moves the channel's start back two seconds, so the grace period of the first second is over
  // without the test having to sleep.
  channel->getAge().start -= 2 * KtTimer::systemTicksPerSecond();
  EXPECT_EQ(m_tty.write("ENGINE", "nobody"), KtErr::kIoError);
  ASSERT_EQ(m_link.deliver(channel, "q.tty.lstn", "host", ktPackListen(VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING)), 0);
  auto replies = m_link.drain(channel);
  // This drain also takes the listen reply out of the queue; left there, it would be counted with
  // the trace line below.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].name, "r.tty.lstn");
  EXPECT_EQ(replies[0].peer, "host");
  EXPECT_EQ(m_tty.write("ENGINE", "somebody"), 0);
  EXPECT_EQ(m_link.drain(channel).size(), 1u);
}

TEST_F(DebugTTYTest, ReadyQueryGetsTheTraceReadyReply) {
  KtDnetChannel* channel = connect();
  ASSERT_EQ(m_link.deliver(channel, "q.tty.rdy", "tool", {}), 0);
  auto sent = m_link.drain(channel);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "r.tty.rdy");
  EXPECT_EQ(sent[0].peer, "tool");
}

TEST_F(DebugTTYTest, LinkStateFollowsOnlyTheExactStateNames) {
  KtDnetChannel* channel = connect();
  m_tty.pollLinkState();  // the "stat.connected" the link delivered
  EXPECT_FALSE(m_tty.isConnected()) << "\"stat.connected\" is not \"connected\"";
  // Steps build on one another, since the flag carries over: "other" expects true because the step
  // before it connected, which shows that an unknown name leaves the state alone.
  const struct {
    const char* name;
    bool connected;
  } steps[] = {{"connected", true}, {"other", true}, {"waiting", false}, {"connected", true},
               {"stopping", false}, {"connected", true}, {"stopped", false}};
  for (const auto& step : steps) {
    ASSERT_EQ(m_link.deliver(channel, step.name, "", {}), 0);
    m_tty.pollLinkState();
    EXPECT_EQ(m_tty.isConnected(), step.connected) << step.name;
  }
  // Two messages wait at once: the first poll takes "connected" and the second takes "stopped", so
  // a burst of states needs as many polls to catch up.
  ASSERT_EQ(m_link.deliver(channel, "connected", "", {}), 0);
  ASSERT_EQ(m_link.deliver(channel, "stopped", "", {}), 0);
  m_tty.pollLinkState();
  EXPECT_TRUE(m_tty.isConnected()) << "one message per call";
  m_tty.pollLinkState();
  EXPECT_FALSE(m_tty.isConnected());
}

TEST_F(DebugTTYTest, UnstalledSendsReportTheFullQueue) {
  KtDnetChannel* channel = connect();
  // Must come before the loop: nothing drains the queue while it runs, so a blocking send would
  // wait on a queue that stays full.
  m_tty.setStallOnBufferOverrun(false);
  const std::string line(400, 'z');
  KtErrorCode code = 0;
  int sent = 0;
  while ((code = m_tty.write("ENGINE", line.c_str())) == 0) ++sent;
  EXPECT_EQ(code, KtErr::kOverflow);
  // A line carries at least 400 + 6 = 406 bytes, so 8192 bytes hold 20 at most and the loop ends
  // soon, well within the first second in which no listener is needed.
  EXPECT_GT(sent, 10) << "an 8192-byte queue";
  // The counts match because the refused line left nothing behind in the queue.
  EXPECT_EQ(m_link.drain(channel).size(), static_cast<size_t>(sent));
}

} // namespace
