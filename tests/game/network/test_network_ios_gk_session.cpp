// The peer-session device: per-peer queues, the picker's cancel and lost peers, and transports
// in session mode over the host's loopback stand-in.
#include "network_transport_test_kit.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "network/network_device_gk_session.h"
#include "network/network_ios_gk_session.h"
#include "network/network_transport_peer.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_peer_session.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace network_test;

namespace {
// A session whose connected peers the test sets.
class FakePeerSession : public KtPeerSession {
public:
  // The id is stored before the answer, so it can be read even when the open is refused. A false
  // return plays the part of a cancelled picker.
  bool open(const char* sessionId) override {
    opened = sessionId;
    return !cancels;
  }
  void close() override {}
  const char* localPeerId() const override { return "1000"; }
  void displayName(const char*, char* out, size_t size) const override { snprintf(out, size, "Fake"); }
  // Returns the number of ids copied, not the number connected: with five peers and max 3 the
  // answer is 3. snprintf cuts a long id to kIdBytes - 1 characters and ends it with a NUL.
  uint32_t connectedPeers(char (*ids)[kIdBytes], uint32_t max) const override {
    uint32_t n = 0;
    for (const auto& id : connected) {
      if (n < max) snprintf(ids[n++], kIdBytes, "%s", id.c_str());
    }
    return n;
  }
  // Keeps the receiver and the length but not the bytes, so a test can count sends and sizes but
  // not compare contents.
  void sendUnreliable(const char* peerId, const void*, uint32_t length) override { sent.emplace_back(peerId, length); }
  void pump(uint32_t) override {}

  // A test sets this after the fixture has called start(), which is early enough because the
  // device opens its session later than that.
  bool cancels = false;
  std::string opened;
  std::vector<std::string> connected;
  std::vector<std::pair<std::string, uint32_t>> sent;
};

// Reads the first payload byte, which lies directly behind the MessageRecord header. The device's
// event carries 1 there for a cancel and 0 for a lost peer.
struct EventRecorder {
  void onEvent(MessageRecord* record) { firstBytes.push_back(reinterpret_cast<uint8_t*>(record)[sizeof(MessageRecord)]); }
  std::vector<uint8_t> firstBytes;
};

// Member order matters: device takes fake in its initialiser, so fake is declared first, and bus
// comes before listener and device so that it is destroyed after both.
struct SessionFixture {
  SessionFixture() : fake(new FakePeerSession), device(fake, "com.kova.game", nullptr) {
    // Subscribed before start(), so no event the device posts from then on can slip past the
    // recorder.
    EXPECT_EQ(bus.subscribe(NetworkIOSGKSessionImplementation::kPeerDisconnectEvent, &listener), 0);
    device.start();
  }
  // Replaces the whole list instead of adding to it: a peer left out of ids counts as lost at this
  // pump. connect({"1", "3"}) after {"1", "2", "3"} therefore drops peer 2.
  void connect(std::vector<std::string> ids) {
    fake->connected = std::move(ids);
    device.pumpPeers();
  }
  MessageSystem bus{&KtMemorySystem::getDefault()};
  EventRecorder recorder;
  MessageDelegate listener{MessageDelegate::Callback::fromMember(&recorder, &EventRecorder::onEvent)};
  FakePeerSession* fake;
  NetworkIOSGKSessionImplementation device;
};

// Byte 0 numbers the datagrams 0 to 8. A full queue refuses the newcomer and does not overwrite
// its oldest entry, so 0 to 7 come out and 8 is missing.
TEST(NetworkGKSession, PeerQueueHoldsEightFullDatagramsAndDropsTheNinth) {
  SessionFixture f;
  f.connect({"7"});
  // The session id is the game's id, a dot and the developer hash as eight hex digits padded with
  // zeros, so programs with another id or hash end up in another session.
  EXPECT_EQ(f.fake->opened, std::string("com.kova.game.") + [] {
    char hex[16];
    snprintf(hex, sizeof(hex), "%08x", network::getDeveloperIdHash(nullptr));
    return std::string(hex);
  }());
  std::vector<uint8_t> datagram(1020);
  for (uint8_t i = 0; i < 9; ++i) {
    datagram[0] = i;
    f.device.onDataReceived(datagram.data(), 1020, "7");
  }
  f.device.onDataReceived(datagram.data(), 4, "8");  // no slot: dropped
  uint8_t buffer[1024];
  char from[32];
  std::vector<uint8_t> order;
  // size goes in as the room on offer and comes back as the length received, so it is set to 1024
  // again before each call.
  for (uint32_t size = sizeof(buffer); f.device.receive(from, buffer, size); size = sizeof(buffer)) {
    EXPECT_EQ(size, 1020u);
    EXPECT_STREQ(from, "7");
    order.push_back(buffer[0]);
  }
  EXPECT_EQ(order, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));  // in arrival order, the ninth gone
}

TEST(NetworkGKSession, OversizedHeadIsPassedOverWhileOthersDeliver) {
  SessionFixture f;
  f.connect({"1", "2"});
  std::vector<uint8_t> big(900, 1), small(100, 2);
  f.device.onDataReceived(big.data(), 900, "1");
  f.device.onDataReceived(small.data(), 100, "2");
  uint8_t buffer[900];
  char from[32];
  // 850 lies between the two lengths: peer 1's 900 bytes do not fit and peer 2's 100 do. One
  // peer's large head must not hold up the others.
  uint32_t size = 850;
  ASSERT_TRUE(f.device.receive(from, buffer, size));
  EXPECT_STREQ(from, "2");
  EXPECT_EQ(size, 100u);
  size = 850;
  // Peer 1's datagram is the one left and is still too long. The call fails without discarding it,
  // which the next call with room for 900 proves.
  EXPECT_FALSE(f.device.receive(from, buffer, size));
  size = 900;
  ASSERT_TRUE(f.device.receive(from, buffer, size));  // still at the head of peer 1
  EXPECT_STREQ(from, "1");
}

TEST(NetworkGKSession, CancelAndLostPeerPostOneEventEach) {
  {
    // The inner block destroys this fixture before the second is built, so the two devices do not
    // exist at the same time.
    SessionFixture f;
    f.fake->cancels = true;
    f.device.pumpPeers();
    f.device.update();
    // A second update() must post nothing more: the event goes out once and is not repeated each
    // frame.
    f.device.update();
    EXPECT_EQ(f.recorder.firstBytes, std::vector<uint8_t>{1});
  }
  SessionFixture f;
  f.connect({"1", "2", "3"});
  EXPECT_EQ(f.device.getConnectedPeerCount(), 3u);
  char id[32];
  f.device.getConnectedPeerId(1, id);
  EXPECT_STREQ(id, "2");
  // Index 3 is one past the last of three peers. The buffer still holds "2" from the call before,
  // so the empty string shows that it is written even for a bad index.
  f.device.getConnectedPeerId(3, id);
  EXPECT_STREQ(id, "");
  f.device.send("2", "x", 1);
  f.device.send("9", "x", 1);  // not connected: nothing sent
  EXPECT_EQ(f.fake->sent.size(), 1u);
  f.connect({"1", "3"});
  EXPECT_EQ(f.device.getConnectedPeerCount(), 2u);
  f.device.update();
  f.device.update();
  EXPECT_EQ(f.recorder.firstBytes, std::vector<uint8_t>{0});
  EXPECT_EQ(f.device.getPeerCount(), 2u);
}

// Matches the printer's signature: context is the vector handed to setDebugPrinter(). push_back
// builds a std::string, so the text outlives the caller's line buffer.
void collectSessionLine(void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// A session peer's address prints with the name the session gives it, once the session is open;
// without a device the name is empty.
TEST(NetworkGKSession, SessionAddressesPrintTheSessionsDisplayName) {
  char text[64];
  {
    SessionFixture s;
    // toText() is given no device, so the name has to come through this global pointer. Once the
    // fixture is gone the pointer is null and just the space before the bracket is left.
    ASSERT_EQ(NetworkIOSGKSessionImplementation::get(), &s.device);
    s.connect({"2000"});
    NetworkPeerAddress::toText(NetworkPeerAddress::fromPeerId("2000"), text, sizeof(text));
    EXPECT_STREQ(text, "Fake (2000)");
  }
  EXPECT_EQ(NetworkIOSGKSessionImplementation::get(), nullptr);
  NetworkPeerAddress::toText(NetworkPeerAddress::fromPeerId("2000"), text, sizeof(text));
  EXPECT_STREQ(text, " (2000)");
}

TEST(NetworkGKSession, DebugPageWhileVisible) {
  SessionFixture f;
  f.connect({"7"});
  std::vector<std::string> lines;
  f.device.setDebugPrinter(collectSessionLine, &lines);
  f.device.update();
  EXPECT_TRUE(lines.empty());
  f.device.setDebugPageVisible(true);
  f.device.refuseConnections();
  f.device.update();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Network iOS GKSession");
  // Id and name are padded on the left to fixed widths, so the spaces are part of what is
  // compared.
  EXPECT_EQ(lines[1], "Peer                7 (            Fake):          0 Connected        Not advertising");
  EXPECT_EQ(lines[2], "Local Peer: 1000 (Fake)");
  EXPECT_EQ(lines[3], "Advertising: Disabled");
  // rfind with position 0 is a "starts with" test. It leaves the hash at the end of the id out of
  // the comparison.
  EXPECT_EQ(lines[4].rfind("Session: com.kova.game.", 0), 0u);
}

TEST(NetworkGKSession, FrameTable) {
  KtPeerSession::Frame frame;
  frame.type = 2;
  snprintf(frame.sessionId, sizeof(frame.sessionId), "com.kova.game.0000abcd");
  snprintf(frame.displayName, sizeof(frame.displayName), "Kart");
  const uint8_t payload[3] = {9, 8, 7};
  frame.payload = payload;
  frame.payloadLength = 3;
  uint8_t bytes[128];
  const uint32_t length = KtPeerSession::writeFrame(frame, bytes, sizeof(bytes));
  ASSERT_GT(length, 0u);
  KtPeerSession::Frame read;
  ASSERT_TRUE(KtPeerSession::parseFrame(bytes, length, read));
  EXPECT_STREQ(read.sessionId, frame.sessionId);
  EXPECT_EQ(read.payloadLength, 3u);
  // Each row breaks one rule of the layout the bytes follow: 'K' 'P', a type, a length byte and
  // the session id, a length byte and the name, then the payload. "id past the end" claims 5 id
  // bytes and carries one.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } faults[] = {
      {"empty", {}},
      {"bad magic", {'K', 'Q', 2, 0, 0}},
      {"unknown type", {'K', 'P', 9, 0, 0}},
      {"id past the end", {'K', 'P', 2, 5, 'a'}},
      {"id too long", [] {
         // 4 bytes of head, the 64 id bytes it claims and one more make 69, so the id is not
         // refused for being cut short.
         std::vector<uint8_t> b = {'K', 'P', 2, 64};
         b.resize(4 + 64 + 1, 'a');
         return b;
       }()},
      {"NUL in id", {'K', 'P', 2, 2, 'a', 0, 0}},
      {"hello with payload", {'K', 'P', 1, 0, 0, 5}},
  };
  for (const auto& f : faults) {
    KtPeerSession::Frame out;
    EXPECT_FALSE(KtPeerSession::parseFrame(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), out)) << f.name;
  }
  EXPECT_EQ(KtPeerSession::create("bogus", KtPeerSession::defaultSettings(), nullptr), nullptr);
}

TEST(NetworkGKSession, NullVariantNeverConnects) {
  NetworkIOSGKSessionImplementation device(KtPeerSession::create("null", KtPeerSession::defaultSettings(), nullptr),
                                           "com.kova.game", nullptr);
  device.start();
  for (int i = 0; i < 3; ++i) device.pumpPeers();
  EXPECT_EQ(device.getConnectedPeerCount(), 0u);
  char id[32];
  device.getLocalPeerId(id);
  EXPECT_STREQ(id, "");
}

TEST(NetworkGKSession, TransportsExchangeOverTheLoopbackStandIn) {
  // Declared before the sessions that are given its address, so it is destroyed after them.
  KtMainQueue mainQueue;
  KtPeerSession::Settings settings = KtPeerSession::defaultSettings();
  // Each process gets its own block of 8 ports: pid 1234 gives 10000 + 234 * 8 = 11872. The
  // highest block starts at 17992, below the 20000 where the UDP tests begin.
  settings.firstPort = static_cast<uint16_t>(10000 + (getpid() % 1000) * 8);  // apart from the UDP tests' ports
  settings.portCount = 4;
  NetworkIOSGKSessionImplementation sessionA(KtPeerSession::create("udp", settings, &mainQueue), "com.kova.game", nullptr);
  NetworkIOSGKSessionImplementation sessionB(KtPeerSession::create("udp", settings, &mainQueue), "com.kova.game", nullptr);
  // Shares the ports of the other two but has another game id, so it is heard by them and must
  // still not be counted as a peer.
  NetworkIOSGKSessionImplementation stranger(KtPeerSession::create("udp", settings, &mainQueue), "com.other.game", nullptr);
  sessionA.start();
  sessionB.start();
  stranger.start();
  NetworkDeviceGKSession deviceA(sessionA), deviceB(sessionB);
  ManualClock clock;
  NetworkTransport a(nullptr, &deviceA), b(nullptr, &deviceB);
  a.setClock(ManualClock::read, &clock);
  b.setClock(ManualClock::read, &clock);
  ASSERT_TRUE(a.open(NetworkTransport::kModeSession) && b.open(NetworkTransport::kModeSession));
  // One round: the sessions move first, then work queued on the main queue runs, then the
  // transports update and can use what arrived. The hand-held clock drives the timing, while
  // usleep gives the real sockets time to deliver.
  auto pump = [&] {
    sessionA.pumpPeers();
    sessionB.pumpPeers();
    stranger.pumpPeers();
    mainQueue.drain();
    clock.now += 16;
    a.update();
    b.update();
    usleep(200);
  };
  for (int i = 0; i < 2000 && (sessionA.getConnectedPeerCount() == 0 || sessionB.getConnectedPeerCount() == 0); ++i) pump();
  ASSERT_EQ(sessionA.getConnectedPeerCount(), 1u);  // not the stranger of another session
  ASSERT_EQ(sessionB.getConnectedPeerCount(), 1u);
  char idB[32];
  sessionA.getConnectedPeerId(0, idB);
  NetworkPeerAddress localB;
  b.getLocalAddress(localB);
  // The id B gives as its own address must be the one A knows it by, since A uses that id to
  // address its messages.
  EXPECT_STREQ(localB.peerId, idB);
  const NetworkPeerAddress toB = NetworkPeerAddress::fromPeerId(idB);
  for (uint32_t i = 0; i < 20; ++i) a.send(&i, sizeof(i), toB, 6, 0);
  std::vector<uint32_t> got;
  for (int i = 0; i < 2000 && got.size() < 20; ++i) {
    pump();
    uint32_t value = 0, length = 0, channel = 0;
    uint8_t buffer[NetworkTransport::kMaxMessageBytes];
    NetworkPeerAddress from;
    while (b.receive(buffer, length, sizeof(buffer), from, channel)) {
      std::memcpy(&value, buffer, sizeof(value));
      EXPECT_EQ(from.kind, kNetworkPeerSession);
      got.push_back(value);
    }
  }
  // Stops the test here if messages are missing, because the loop below indexes got up to 19.
  ASSERT_EQ(got.size(), 20u);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(got[i], i);
  char name[32];
  sessionA.getDisplayName(idB, name, sizeof(name));
  EXPECT_STREQ(name, "Kova");
}
} // namespace
