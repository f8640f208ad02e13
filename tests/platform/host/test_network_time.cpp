// The network time: the reply's reading, the choice of address, and whole queries against a UDP
// responder on loopback that answers, answers badly or stays silent.
#include "platform/host/network_time_ios.h"

#include "support/kt_capture_log.h"
#include "support/kt_udp_time_responder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks reply parsing and address choice as tables of inputs, then drives whole queries against a
// UDP responder on loopback. Completion is the delegate: the query's callback fills it under a
// mutex and wakes the test thread, which waits with a limit. A whole query follows one order:
// configure the responder's port, start the request, wait for the completion, then call waitFor
// before reading the fields. The settings are static and the client is shared, so the fixture puts
// default settings back after each test.
class Completion : public NetworkTimeRequestCompleteDelegate {
public:
  void onComplete(long t, bool s) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    time = t, secure = s, done = true;
    m_changed.notify_all();
  }
  // The predicate covers a callback that ran before the wait began as well as a spurious wakeup.
  // False means five seconds passed without an answer, far longer than the 300 ms query timeout
  // set in configure.
  bool wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return done; });
  }
  // Starts at -1 so that a failed query's answer of 0 differs from no callback at all.
  long time = -1;
  bool secure = false;
  bool done = false;

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
};

class NetworkTime : public ::testing::Test {
protected:
  void configure(uint16_t port) {
    NetworkTimeSettings settings;
    // Needs ten bytes in host: nine characters and the terminator.
    std::strcpy(settings.host, "127.0.0.1");
    settings.port = port;
    // Loopback is refused as a server address by default, so without this flag the responder could
    // not be reached.
    settings.allowLoopback = true;
    settings.timeoutMs = 300;
    NetworkTimeIOS::configure(settings);
  }
  void TearDown() override { NetworkTimeIOS::configure(NetworkTimeSettings()); }
};

TEST(NetworkTimeReply, OnlyAWholeServerReplyWithATransmitTimeCounts) {
  // NTP counts seconds from 1900, which is 2208988800 seconds before 1970. So 3600000000 gives
  // 1391011200, and UINT32_MAX gives 4294967295 - 2208988800 = 2085978495. A transmit time of 1
  // would give -2208988799, which does not fit in 32 bits and is held at INT32_MIN.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
    int32_t seconds;
  } cases[] = {
      {"the documented reply", sntpReply(3600000000u), 0, 1391011200},
      {"a longer datagram", sntpReply(3600000000u, 4, 60), 0, 1391011200},
      {"before 1970 saturates", sntpReply(1u), 0, INT32_MIN},
      {"the last NTP second", sntpReply(UINT32_MAX), 0, 2085978495},
      {"43 bytes", sntpReply(3600000000u, 4, 43), KtErr::kMalformed, 0},
      {"47 bytes", sntpReply(3600000000u, 4, 47), KtErr::kMalformed, 0},
      {"a client's echo", sntpReply(3600000000u, 3), KtErr::kMalformed, 0},
      {"a broadcast", sntpReply(3600000000u, 5), KtErr::kMalformed, 0},
      {"no transmit time", sntpReply(0), KtErr::kMalformed, 0},
  };
  KtCaptureLog log;
  for (const Case& c : cases) {
    // The odd start value shows that a refused reply still writes 0 to the output instead of
    // leaving it alone.
    int32_t seconds = -7;
    EXPECT_EQ(NetworkTimeIOS::parseReply(c.bytes.data(), c.bytes.size(), seconds), c.code) << c.name;
    EXPECT_EQ(seconds, c.seconds) << c.name;
  }
  int32_t seconds = 0;
  // The length is that of a whole reply, so only the null pointer can cause the refusal.
  EXPECT_EQ(NetworkTimeIOS::parseReply(nullptr, 48, seconds), KtErr::kMalformed);
  EXPECT_TRUE(log.contains("NetworkTime: a reply of 43 bytes"));
}

TEST(NetworkTimeAddress, TheFirstUsableAddressIsTaken) {
  // Besides loopback without the flag, the refused hosts are the unspecified address, a multicast
  // address and an empty name. The hosts are numeric, so inet_pton can supply the expected value
  // for the usable ones.
  struct Case {
    const char* host;
    bool allowLoopback;
    bool usable;
  } cases[] = {
      {"10.0.0.1", false, true},  // second and third bytes 0, last byte 1: a valid server
      {"192.168.0.1", false, true},
      {"127.0.0.1", false, false},
      {"127.0.0.1", true, true},
      {"0.0.0.0", false, false},
      {"224.0.1.1", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    uint32_t ipv4 = 0;
    EXPECT_EQ(NetworkTimeIOS::chooseAddress(c.host, c.allowLoopback, ipv4), c.usable) << c.host;
    if (c.usable) {
      in_addr expected{};
      ASSERT_EQ(inet_pton(AF_INET, c.host, &expected), 1);
      // Both sides are in network byte order, as s_addr is; a host-order result would fail here on
      // a little-endian machine.
      EXPECT_EQ(ipv4, expected.s_addr) << c.host;
    }
  }
}

TEST_F(NetworkTime, AServerAnswerGivesItsTimeAndSecure) {
  KtUdpTimeResponder server(sntpReply(3600000000u));
  configure(server.port);
  Completion completion;
  NetworkTimeIOS::shared().startAsyncTimeRequestWithDelegate(&completion);
  ASSERT_TRUE(completion.wait());
  // Seeing done only proves that the callback has set its fields, not that the request is over.
  // waitFor gets the same delegate before the fields are read without the lock and before the
  // object leaves scope.
  NetworkTimeIOS::shared().waitFor(&completion);
  EXPECT_EQ(completion.time, 1391011200);
  EXPECT_TRUE(completion.secure);
  EXPECT_TRUE(NetworkTimeIOS::shared().isSecure());
  EXPECT_EQ(NetworkTimeIOS::shared().getCorrectedTime(), 1391011200);
  // One 48-byte client request from a port the system chose, never the privileged 123.
  ASSERT_EQ(server.request.size(), 48u);
  // In binary this is 00 011 011: leap indicator 0, version 3, mode 3 for a client. The same mode
  // in a reply is what the parser refuses as an echo.
  EXPECT_EQ(server.request[0], 0x1B);
  EXPECT_EQ(std::vector<uint8_t>(server.request.begin() + 1, server.request.end()), std::vector<uint8_t>(47, 0));
  EXPECT_NE(server.clientPort, 123);
}

TEST_F(NetworkTime, SilentShortAndMissingServersAnswerZeroAndNotSecure) {
  struct Case {
    const char* name;
    std::vector<uint8_t> answer;
  } cases[] = {{"silent", {}}, {"a 44-byte reply", sntpReply(3600000000u, 4, 44)}, {"a client echo", sntpReply(3600000000u, 3)}};
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtUdpTimeResponder server(c.answer);
    configure(server.port);
    Completion completion;
    NetworkTimeIOS::shared().startAsyncTimeRequestWithDelegate(&completion);
    ASSERT_TRUE(completion.wait()) << c.name;
    NetworkTimeIOS::shared().waitFor(&completion);
    EXPECT_EQ(completion.time, 0) << c.name;
    EXPECT_FALSE(completion.secure) << c.name;
    EXPECT_FALSE(NetworkTimeIOS::shared().isSecure()) << c.name;
    // The request did reach the server, so the zero answer comes from the missing or refused reply
    // and not from a failed send.
    EXPECT_EQ(server.request.size(), 48u) << c.name;
  }
  // Without a configured server nothing is sent: the answer comes at once, with a log line.
  KtCaptureLog log;
  NetworkTimeIOS::configure(NetworkTimeSettings());
  Completion completion;
  NetworkTimeIOS::shared().startAsyncTimeRequestWithDelegate(&completion);
  // Read without wait(): the callback has to run before the start call returns.
  EXPECT_TRUE(completion.done);
  EXPECT_EQ(completion.time, 0);
  EXPECT_FALSE(completion.secure);
  EXPECT_TRUE(log.contains("NetworkTime: no time server configured"));
}

} // namespace
