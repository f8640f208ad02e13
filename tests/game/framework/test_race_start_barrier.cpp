// The race-start barrier over the loopback router: release without a session, host and peers
// meeting with messages 139 and 140, the 90 s time-out on a test clock, releases after a
// failure, no local peer, arrival reports outside the session or repeated, and the codecs.
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives race-start barriers by hand over an in-memory hub and checks when each one releases or
// fails. arrive() reports a device, hub.pump() delivers the queued messages, and once the host has
// recorded the whole session its release reaches the peers through a pump. Some tests skip the hub
// and hand a message straight to onArrived() or onRelease(). Time is the global g_nowMs, which
// moves only when a test sets it and keeps its value between tests, so a test that depends on it
// has to set it first.
int64_t g_nowMs = 0;
int64_t testClock() { return g_nowMs; }

// A session of devices on one hub, host first, each with its own barrier.
struct Session {
  // The list must not be empty, as its first peer becomes the hub's host. Each barrier is built on
  // the device just added; the devices sit behind unique_ptr, so their addresses hold while the
  // vector grows.
  explicit Session(std::vector<uint32_t> peers) : hub(peers.front()) {
    for (uint32_t peer : peers) {
      devices.push_back(std::make_unique<NetworkMessaging>(&hub, peer));
      barriers.push_back(std::make_unique<RaceStartBarrier>(*devices.back(), &testClock));
    }
  }
  ~Session() {
    // Barriers go before the devices they were built on, and the hub, declared first, is destroyed
    // last.
    barriers.clear();
    devices.clear();
  }
  LoopbackNetworkHub hub;
  std::vector<std::unique_ptr<NetworkMessaging>> devices;
  std::vector<std::unique_ptr<RaceStartBarrier>> barriers;
};

TEST(RaceStartBarrier, WithoutASessionItReleasesAtOnce) {
  NetworkMessaging none;
  RaceStartBarrier barrier(none, &testClock);
  EXPECT_FALSE(barrier.isReleased());
  barrier.arrive();
  EXPECT_TRUE(barrier.isReleased());
  EXPECT_FALSE(barrier.hasFailed());
  barrier.checkTimeout();
  EXPECT_TRUE(barrier.isReleased());
}

TEST(RaceStartBarrier, HostAndPeersMeetAndAreReleasedTogetherWhoeverArrivesLast) {
  g_nowMs = 1000;
  Session session({11, 22, 33});
  session.barriers[1]->arrive();
  session.barriers[2]->arrive();
  session.hub.pump();
  for (auto& barrier : session.barriers) EXPECT_FALSE(barrier->isReleased()) << "the host has not arrived";
  // Peers 22 and 33 are on record although the host itself has not arrived, so the count is 2 of 3
  // and nothing is released.
  EXPECT_EQ(session.barriers[0]->getArrivedCount(), 2u);
  session.barriers[0]->arrive();
  session.hub.pump();
  for (auto& barrier : session.barriers) {
    EXPECT_TRUE(barrier->isReleased());
    EXPECT_FALSE(barrier->isWaiting());
  }
}

TEST(RaceStartBarrier, AHostWhosePeersNeverArriveFailsAfter90SecondsAndIgnoresALateRelease) {
  g_nowMs = (int64_t{1} << 33);  // past a 32-bit millisecond count
  Session session({1, 2});
  session.barriers[0]->arrive();
  session.hub.pump();
  // The limit is strict: the wait fails only when more than kTimeoutMs has passed, so one further
  // millisecond decides it.
  g_nowMs += RaceStartBarrier::kTimeoutMs;
  session.barriers[0]->checkTimeout();
  EXPECT_FALSE(session.barriers[0]->hasFailed()) << "exactly 90 s is not yet more";
  g_nowMs += 1;
  session.barriers[0]->checkTimeout();
  EXPECT_TRUE(session.barriers[0]->hasFailed());
  EXPECT_FALSE(session.barriers[0]->isReleased());
  session.barriers[1]->arrive();
  session.hub.pump();
  EXPECT_FALSE(session.barriers[0]->isReleased()) << "a failed host records nobody";
  NetworkMessage release;
  release.id = RaceStartBarrier::kReleaseMessage;
  session.barriers[0]->onRelease(release);
  EXPECT_FALSE(session.barriers[0]->isReleased()) << "a release after failure is ignored";
  EXPECT_TRUE(session.barriers[0]->hasFailed());
}

TEST(RaceStartBarrier, NoLocalPeerFailsAtOnce) {
  LoopbackNetworkHub hub(5);
  NetworkMessaging host(&hub, 5);
  NetworkMessaging stranger(&hub, 0);
  RaceStartBarrier barrier(stranger, &testClock);
  barrier.arrive();
  EXPECT_TRUE(barrier.hasFailed());
  EXPECT_FALSE(barrier.isWaiting());
}

TEST(RaceStartBarrier, ArrivalsOutsideTheSessionAndRepeatsCountForNothing) {
  g_nowMs = 0;
  Session session({1, 2, 3});
  RaceStartBarrier& host = *session.barriers[0];
  host.arrive();
  session.hub.pump();
  KtCaptureLog log;
  // Hands the host an arrival directly. The messages differ only in their payload, so the peer
  // counted is the one encoded there.
  auto report = [&](uint32_t peer) {
    NetworkMessage message;
    message.id = RaceStartBarrier::kArrivedMessage;
    message.payload = RaceStartBarrier::encodeArrived(peer);
    host.onArrived(message);
  };
  // The host's own arrive() already made the count 1, so 99 is refused and both reports of 1 are
  // repeats; 2 and 3 then bring it to 3 and release the host.
  report(99);
  report(1);
  report(1);
  EXPECT_EQ(host.getArrivedCount(), 1u) << "a stranger and a repeat are not counted";
  EXPECT_TRUE(log.contains("outside the session")) << log.text();
  report(2);
  EXPECT_FALSE(host.isReleased()) << "peer 3 is still missing";
  report(3);
  session.hub.pump();
  for (auto& barrier : session.barriers) EXPECT_FALSE(barrier->hasFailed());
  EXPECT_TRUE(host.isReleased());
}

TEST(RaceStartBarrier, AtMostFourPeersAreRecorded) {
  Session session({1, 2, 3, 4, 5});
  for (auto& barrier : session.barriers) barrier->arrive();
  session.hub.pump();
  EXPECT_EQ(session.barriers[0]->getArrivedCount(), RaceStartBarrier::kMaxPeers);
  EXPECT_FALSE(session.barriers[0]->isReleased()) << "a fifth peer is never recorded";
}

struct CodecCase {
  const char* name;
  uint32_t id;
  std::vector<uint8_t> payload;
  bool accepted;
};

// The payloads are the streams the wire carries: the id first, then the fields.
std::vector<uint8_t> withByte(std::vector<uint8_t> bytes, int32_t index, int32_t value) {
  // A negative value removes the byte at index, an index equal to the size appends, and a smaller
  // index overwrites. So size - 1 with -1 shortens the stream by a byte, and size with 0 lengthens
  // it.
  if (value < 0) bytes.erase(bytes.begin() + index);
  else if (index == static_cast<int32_t>(bytes.size())) bytes.push_back(static_cast<uint8_t>(value));
  else bytes[static_cast<size_t>(index)] = static_cast<uint8_t>(value);
  return bytes;
}

TEST(RaceStartBarrier, MessagesAreDecodedOnlyWhenWellFormed) {
  const std::vector<uint8_t> arrival = RaceStartBarrier::encodeArrived(2);
  const std::vector<uint8_t> release = RaceStartBarrier::encodeRelease();
  const CodecCase cases[] = {
      {"arrival", RaceStartBarrier::kArrivedMessage, arrival, true},
      {"short arrival", RaceStartBarrier::kArrivedMessage, withByte(arrival, static_cast<int32_t>(arrival.size()) - 1, -1), false},
      {"empty arrival", RaceStartBarrier::kArrivedMessage, {}, false},
      {"oversized arrival", RaceStartBarrier::kArrivedMessage, withByte(arrival, static_cast<int32_t>(arrival.size()), 0), false},
      {"the old raw peer id", RaceStartBarrier::kArrivedMessage, {2, 0, 0, 0}, false},
      {"another id", RaceStartBarrier::kArrivedMessage, withByte(arrival, 0, 0x10), false},
      {"release", RaceStartBarrier::kReleaseMessage, release, true},
      {"empty release", RaceStartBarrier::kReleaseMessage, {}, false},
      {"oversized release", RaceStartBarrier::kReleaseMessage, withByte(release, static_cast<int32_t>(release.size()), 1), false},
      {"an arrival as release", RaceStartBarrier::kReleaseMessage, arrival, false},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session session({1, 2});
    session.barriers[0]->arrive();
    // The peer's report stays queued because the hub is not pumped, so the host's count is 1 until
    // the message under test brings it to 2.
    session.barriers[1]->arrive();
    KtCaptureLog log;
    NetworkMessage message;
    // The id is set apart from the payload, so the case with 0x10 in its first byte shows that the
    // id inside the stream is checked too.
    message.id = c.id;
    message.sender = 2;
    message.payload = c.payload;
    if (c.id == RaceStartBarrier::kArrivedMessage) {
      session.barriers[0]->onArrived(message);
      EXPECT_EQ(session.barriers[0]->isReleased(), c.accepted) << "both peers arrived: released";
      if (!c.accepted) {
        EXPECT_EQ(session.barriers[0]->getArrivedCount(), 1u);
      }
    } else {
      session.barriers[1]->onRelease(message);
      EXPECT_EQ(session.barriers[1]->isReleased(), c.accepted);
    }
    if (!c.accepted) {
      EXPECT_TRUE(log.contains("RaceStartBarrier")) << log.text();
    }
  }
}

} // namespace
