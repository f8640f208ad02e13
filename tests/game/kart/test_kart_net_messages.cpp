// The karts' race messages between a host and a client over the loopback session, as bytes:
// progress to the host, the host's standings, lapped and overtake events on both sides, and
// messages from peers that do not hold.
#include "kart_test_world.h"

#include "framework/race_flow_requests.h"
#include "framework/network/network_messaging.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "kart/kart_net_messages.h"
#include "support/kt_capture_log.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kVolumes = 8;
constexpr float kLap = 500.0f;
constexpr uint32_t kHostPeer = 1, kClientPeer = 2;

class KartNetMessagesTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    ASSERT_NE(buildRing(kVolumes, kLap), nullptr);
    spawnGrid();
    for (Kart* kart : karts) {
      ASSERT_NE(kart, nullptr);
      kart->progress.frozen = 1;
      kart->racePosition.reset();
    }
    ASSERT_EQ(hostMessages.registerHandlers(host.router()), 0);
    ASSERT_EQ(clientMessages.registerHandlers(client.router()), 0);
    RaceFlowRequests::get().raceRunning = true;
  }
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    RaceFlowRequests::get().raceRunning = false;
    KartTestWorld::TearDown();
  }
  static uint32_t sends() { return NetSendLog::get().count; }
  // Delivers bytes to a device's receiver as a peer's message of id.
  static void deliver(NetworkMessaging& device, uint32_t id, const std::vector<uint8_t>& payload) {
    NetworkMessage message;
    message.id = id;
    message.sender = kClientPeer;
    message.payload = payload;
    EXPECT_TRUE(device.router().dispatch(message));
  }

  LoopbackNetworkHub hub{kHostPeer};
  NetworkMessaging host{&hub, kHostPeer};
  NetworkMessaging client{&hub, kClientPeer};
  KartNetMessages hostMessages;
  KartNetMessages clientMessages;
};

// Offline and on the host a report applies at once and nothing is sent; a client's report goes
// to the host as bytes, its lap distance clamped to [0, 8000] before it leaves.
TEST_F(KartNetMessagesTest, ProgressAppliesLocallyOrTravelsToTheHost) {
  KartRacePosition& p = karts[1]->racePosition;
  uint32_t before = sends();
  KartNetMessages::sendProgress(karts[1], 1, 0, 120.0f, 3);
  EXPECT_EQ(sends(), before) << "offline: no message";
  EXPECT_EQ(p.lap, 1);
  EXPECT_FLOAT_EQ(p.lapDistance, 120.0f);

  NetworkMessaging::install(&host);
  KartNetMessages::sendProgress(karts[1], 2, 0, 130.0f, 3);
  EXPECT_EQ(sends(), before) << "a host never sends its own progress";
  EXPECT_EQ(p.lap, 2);

  struct Case {
    float distance;
    float arrives;
  };
  const Case cases[] = {{8100.0f, 8000.0f}, {-1.0f, 0.0f}, {250.5f, 250.5f}, {17.3f, 17.5f}};
  NetworkMessaging::install(&client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    p.lastUpdateTime = 0.0f;
    p.lap = 2;
    before = sends();
    KartNetMessages::sendProgress(karts[1], 3, 1, c.distance, 5);
    ASSERT_EQ(sends(), before + 1);
    EXPECT_EQ(NetSendLog::get().last()->message.category, 3u);
    EXPECT_EQ(NetSendLog::get().last()->message.id, 12u);
    EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kHost);
    EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 1);
    EXPECT_EQ(p.lap, 2) << "the client waits for the host";
    hub.pump();
    EXPECT_EQ(p.lap, 3);
    EXPECT_EQ(p.lapPending, 1);
    EXPECT_FLOAT_EQ(p.lapDistance, c.arrives);
    EXPECT_EQ(p.volumeId, 5);
  }
}

// The host broadcasts one entry per kart when asked; a client never does, and applies what
// arrives; standings of another kart count are ignored with a log line.
TEST_F(KartNetMessagesTest, TheHostAloneBroadcastsStandings) {
  NetworkMessaging::install(&client);
  for (Kart* kart : karts) kart->racePosition.standingsRequested = 1;
  uint32_t before = sends();
  clientMessages.update();
  EXPECT_EQ(sends(), before);

  NetworkMessaging::install(&host);
  const int32_t positions[kGridKarts] = {3, 1, 0, 2};
  for (int i = 0; i < kGridKarts; ++i) {
    KartRacePosition& p = karts[i]->racePosition;
    p.position = positions[i];
    p.lap = i;
    p.lapDistance = 10.0f * static_cast<float>(i + 1);
    p.volumeId = i + 1;
  }
  hostMessages.update();
  ASSERT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.id, 13u);
  EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 1);
  hostMessages.update();
  EXPECT_EQ(sends(), before + 1) << "no new request, no send";

  for (Kart* kart : karts) kart->racePosition.reset();
  hub.pump();
  for (int i = 0; i < kGridKarts; ++i) {
    const KartRacePosition& p = karts[i]->racePosition;
    EXPECT_EQ(p.position, positions[i]) << i;
    EXPECT_EQ(p.lap, i) << i;
    EXPECT_FLOAT_EQ(p.lapDistance, 10.0f * static_cast<float>(i + 1)) << i;
    EXPECT_EQ(p.volumeId, i + 1) << i;
  }

  RaceStandingsMessage three;
  three.entries.count = 3;
  for (RaceStandingsEntry& e : three.storage) e.position = 9;
  KtCaptureLog log;
  deliver(client, 13, NetFieldSchema::toBytes(&three, RaceStandingsMessage::kSchema));
  EXPECT_TRUE(log.contains("3 entries for 4 karts"));
  EXPECT_EQ(karts[0]->racePosition.position, positions[0]);
}

// Lapped and overtake go to every peer and to the sender: each side posts its event once.
TEST_F(KartNetMessagesTest, LappedAndOvertakeArePostedOnceOnEachSide) {
  KartEventCount lapped(*bus, "OPPONENTLAPPED");
  KartEventCount overtakes(*bus, "OVERTAKEOPPONENT");
  NetworkMessaging::install(&host);
  KartNetMessages::sendOpponentLapped(karts[0], karts[2]);
  EXPECT_EQ(lapped.count, 1) << "delivered on the host at once";
  EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 0);
  hub.pump();
  EXPECT_EQ(lapped.count, 2) << "and once on the client";
  NetworkMessaging::install(&client);
  KartNetMessages::sendOvertake(karts[3], karts[1]);
  hub.pump();
  EXPECT_EQ(overtakes.count, 2);
  EXPECT_EQ(lapped.count, 2);
}

// Bytes from peers that do not hold, or name karts that are not here, change nothing and leave a
// log line.
TEST_F(KartNetMessagesTest, BadMessagesFromPeersAnswerNothing) {
  KartProgressMessage far;
  far.kartIndex = 12;
  far.lap = 4;
  KartPairNetMessage lapped(14);
  lapped.kartIndex = 0;
  lapped.otherKartIndex = 12;
  RaceStandingsMessage standings;
  standings.entries.count = 4;
  // a count far past the 12 entries the message holds, then nothing
  std::vector<uint8_t> longList(16);
  {
    KtBitStream s;
    KtBitWriter::init(s, longList.data(), static_cast<uint32_t>(longList.size()), false);
    const uint16_t count = 200;
    ASSERT_TRUE(KtBitWriter::writeRanged(s, 13, 0, 255) && KtBitWriter::writeQuantisedFloat(s, 1.0f, 0.0f, 16560.0f, 0.001f) &&
                KtBitWriter::writeBits(s, &count, 16));
  }
  std::vector<uint8_t> cut = NetFieldSchema::toBytes(&standings, RaceStandingsMessage::kSchema);
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    uint32_t id;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  const Case cases[] = {
      {"empty progress", 12, {}, "kart progress of 0 bytes refused"},
      {"progress of no kart", 12, NetFieldSchema::toBytes(&far, KartProgressMessage::kSchema), "no kart of index 12"},
      {"lapped without the other", 14, NetFieldSchema::toBytes(&lapped, KartPairNetMessage::kLappedSchema), "not both here"},
      {"short overtake", 15, {0x1F}, "overtake does not read"},
      {"standings past the table", 13, longList, "race standings does not read"},
      {"cut standings", 13, cut, "race standings does not read"},
  };
  KartEventCount events(*bus, "OPPONENTLAPPED");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    deliver(host, c.id, c.bytes);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    for (Kart* kart : karts) EXPECT_EQ(kart->racePosition.lap, 0);
  }
  EXPECT_EQ(events.count, 0);
}

} // namespace
