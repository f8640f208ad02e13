// The game's network-time request over the time server: the server's time with secure 1, the
// device clock with secure 0 when the server is silent or none is configured.
#include "framework/network/network_time_request.h"

#include "base/time/kt_time.h"
#include "platform/host/kt_network_time_source.h"
#include "support/kt_capture_log.h"
#include "support/kt_udp_time_responder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Runs a time request against a small UDP responder on this machine and checks the answer's value
// and its secure flag. The configured server is static state that requests share, so a test sets
// it before start() and TearDown clears it. After start() the answer arrives through repeated
// poll() calls, which answered() makes until the request reports one.
class NetworkTimeRequests : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(KtNetworkTimeSource::select("server")); }
  void TearDown() override { NetworkTimeRequest::configure(nullptr); }
  void configure(uint16_t port) {
    NetworkTimeSettings settings;
    std::strcpy(settings.host, "127.0.0.1");
    settings.port = port;
    settings.allowLoopback = true;
    settings.timeoutMs = 300;
    NetworkTimeIOS::configure(settings);
  }
  // Polls on the game thread until the answer is in (bounded at 5 s).
  bool answered(NetworkTimeRequest& request) {
    // The steady clock keeps the 5 s bound right even if the wall clock is set during the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (request.poll(); !request.isAnswered() && std::chrono::steady_clock::now() < until; request.poll())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return request.isAnswered();
  }
};

TEST_F(NetworkTimeRequests, TheServersAnswerIsSecure) {
  KtUdpTimeResponder server(sntpReply(3600000000u));
  configure(server.port);
  NetworkTimeRequest request;
  request.start();
  ASSERT_TRUE(answered(request));
  // SNTP counts seconds from 1900 and Unix time from 1970, 2208988800 seconds later: 3600000000 -
  // 2208988800 = 1391011200.
  EXPECT_EQ(request.getTime(), 1391011200);
  EXPECT_EQ(request.isSecure(), 1u);
}

TEST_F(NetworkTimeRequests, ASilentOrMissingServerGivesTheDeviceClock) {
  {
    KtUdpTimeResponder server({});
    configure(server.port);
    NetworkTimeRequest request;
    // Read before start(), so the device clock's answer must lie between this second and the one
    // read after the answer.
    const int32_t before = KtTime::getSeconds();
    request.start();
    // The 300 ms timeout has not run out this soon after start(), so the fallback cannot have
    // answered yet.
    EXPECT_FALSE(request.isAnswered());
    ASSERT_TRUE(answered(request));
    EXPECT_GE(request.getTime(), before);
    EXPECT_LE(request.getTime(), KtTime::getSeconds());
    EXPECT_EQ(request.isSecure(), 0u);
  }
  KtCaptureLog log;
  NetworkTimeRequest::configure(nullptr);
  NetworkTimeRequest request;
  request.start();
  request.poll();
  ASSERT_TRUE(request.isAnswered()) << "without a server the answer is there at once";
  EXPECT_GT(request.getTime(), 0);
  EXPECT_EQ(request.isSecure(), 0u);
  EXPECT_TRUE(log.contains("NetworkTime: no time server configured, the device clock answers"));
  EXPECT_TRUE(log.contains("NetworkTimeRequest: answered"));
}

} // namespace
