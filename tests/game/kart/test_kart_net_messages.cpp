// The karts' race messages and the score awards between a host and a client over the loopback
// session, as bytes: progress to the host, the host's standings, lapped and overtake events on
// both sides, award batches, and messages from peers that do not hold.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "framework/race_flow_requests.h"
#include "framework/network/network_messaging.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/score_net_messages.h"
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
    spawnFrozenGridOnRing(kVolumes, kLap);
    if (HasFatalFailure()) return;
    ASSERT_EQ(hostMessages.registerHandlers(host.router()), 0);
    ASSERT_EQ(clientMessages.registerHandlers(client.router()), 0);
    ASSERT_EQ(hostScores.registerHandlers(host.router()), 0);
    ASSERT_EQ(clientScores.registerHandlers(client.router()), 0);
    for (int i = 0; i < kGridKarts; ++i) {
      entrants[i].raceScore = &scores[i];
      EntrantIterator::add(&entrants[i]);
    }
    RaceFlowRequests::get().raceRunning = true;
    ASSERT_EQ(limiter.initialise(), 0);
  }
  void TearDown() override {
    (void)limiter.shutdown();
    NetworkMessaging::install(nullptr);
    RaceFlowRequests::get().raceRunning = false;
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
    EntrantIterator::remove(&extra);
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
  ScoreNetMessages hostScores;
  ScoreNetMessages clientScores;
  EntrantScore scores[kGridKarts + 1];
  Entrant extra;  // an entrant without a kart
  NetRateLimitManager limiter;  // no link: every kind ticks at most once a second
};

// A score change waiting since the race time since, with its awards (points, show-until time).
void pend(EntrantScore& score, int32_t total, float since, std::initializer_list<EntrantScoreAward> awards) {
  score.total = total;
  score.sendPending = 1;
  score.pendingSince = since;
  score.awardCount = 0;
  for (const EntrantScoreAward& a : awards) score.awards[score.awardCount++] = a;
}

// Offline and on the host a report applies at once and nothing is sent; a client's report goes
// to the host as bytes, its lap distance clamped to [0, 8000] before it leaves.
TEST_F(KartNetMessagesTest, ProgressAppliesLocallyOrTravelsToTheHost) {
  KartRacePosition& p = karts[1]->getRacePosition();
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
  for (Kart* kart : karts) kart->setLocal(false);  // no kart states among the sends
  NetworkMessaging::install(&client);
  for (Kart* kart : karts) kart->getRacePosition().standingsRequested = 1;
  uint32_t before = sends();
  clientMessages.update();
  EXPECT_EQ(sends(), before);

  NetworkMessaging::install(&host);
  const int32_t positions[kGridKarts] = {3, 1, 0, 2};
  for (int i = 0; i < kGridKarts; ++i) {
    KartRacePosition& p = karts[i]->getRacePosition();
    p.position = positions[i];
    p.lap = i;
    p.lapDistance = 10.0f * static_cast<float>(i + 1);
    p.volumeId = i + 1;
  }
  hostMessages.update();
  EXPECT_EQ(sends(), before) << "asked: granted at the next tick";
  limiter.tick(0.016f);
  hostMessages.update();
  ASSERT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.id, 13u);
  EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 1);
  limiter.tick(0.016f);
  hostMessages.update();
  EXPECT_EQ(sends(), before + 1) << "no new request, no send";

  for (Kart* kart : karts) kart->getRacePosition().reset();
  hub.pump();
  for (int i = 0; i < kGridKarts; ++i) {
    const KartRacePosition& p = karts[i]->getRacePosition();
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
  EXPECT_EQ(karts[0]->getRacePosition().position, positions[0]);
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

// A wreck on the device that simulates the kart goes to every peer, which mirror it on their
// replica; offline nothing is sent. Reports about a kart simulated here, or not here, or that do
// not read, change nothing and leave a log line.
TEST_F(KartNetMessagesTest, AWreckTravelsFromTheSimulatingDeviceToThePeers) {
  Kart* kart = karts[1];
  KartDamage& damage = kart->getDamage();
  damage.enabled = true;
  kart->setLocal(true);
  uint32_t before = sends();
  damage.dealDamage(damage.capacity, nullptr);
  EXPECT_EQ(damage.getState(), KartDamage::kWrecked);
  EXPECT_EQ(sends(), before) << "offline: no message";

  NetworkMessaging::install(&client);
  damage.amount = 0.0f;
  damage.state = KartDamage::kDriveable;
  before = sends();
  damage.dealDamage(damage.capacity, nullptr);
  ASSERT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.category, 2u);
  EXPECT_EQ(NetSendLog::get().last()->message.id, KartNetMessages::kDamageState);
  EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kAllPeers);
  EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 0);
  damage.dealDamage(damage.capacity, nullptr);
  EXPECT_EQ(sends(), before + 1) << "no change of state, no message";
  // on the host the kart is a replica, still driveable until the report arrives
  kart->setLocal(false);
  damage.state = KartDamage::kDriveable;
  hub.pump();
  EXPECT_EQ(damage.getState(), KartDamage::kWrecked);

  KartDamageStateMessage repaired;
  repaired.kartIndex = 1;
  repaired.state = KartDamage::kDriveable;
  deliver(host, KartNetMessages::kDamageState, NetFieldSchema::toBytes(&repaired, KartDamageStateMessage::kSchema));
  EXPECT_EQ(damage.getState(), KartDamage::kDriveable);

  KartDamageStateMessage wreck;
  wreck.state = KartDamage::kWrecked;
  KartDamageStateMessage far;
  far.kartIndex = 12;
  far.state = KartDamage::kWrecked;
  struct Case {
    const char* name;
    bool local;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  wreck.kartIndex = 1;
  const Case cases[] = {
      {"about a kart simulated here", true, NetFieldSchema::toBytes(&wreck, KartDamageStateMessage::kSchema), "kart 1 is simulated here"},
      {"about no kart", false, NetFieldSchema::toBytes(&far, KartDamageStateMessage::kSchema), "kart 12 is not here"},
      {"empty", false, {}, "kart damage state of 0 bytes refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->setLocal(c.local);
    KtCaptureLog log;
    deliver(host, KartNetMessages::kDamageState, c.bytes);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(damage.getState(), KartDamage::kDriveable);
  }
}

// A tank running dry in a network session goes to every peer and this device, each posting the
// kart's out-of-fuel event; offline it goes to this device alone (its arrival there is in the
// loopback UDP table's single-player case). Reports that do not hold change nothing.
TEST_F(KartNetMessagesTest, ADryTankTravelsToEveryPeerAndThisDevice) {
  Kart* kart = karts[1];
  kart->setLocal(true);
  KartFuelModule& fuel = kart->getFuelModule();
  fuel.enabled = true;
  const auto runDry = [&] {
    fuel.fuel = 0.05f;
    fuel.updateModifiers();
    fuel.fuel = 0.0f;
    fuel.updateModifiers();
  };
  KartEventCount outOfFuel(*bus, "KARTOUTOFFUEL");
  uint32_t before = sends();
  runDry();
  EXPECT_EQ(fuel.dryMessages, 1u);
  ASSERT_EQ(sends(), before + 1) << "offline: to this device alone";
  EXPECT_EQ(NetSendLog::get().last()->message.deliverLocally, 1);
  EXPECT_EQ(outOfFuel.count, 0) << "this fixture binds no kart messages offline";

  NetworkMessaging::install(&client);
  before = sends();
  runDry();
  ASSERT_EQ(sends(), before + 1);
  const NetSendLog::Sent& sent = *NetSendLog::get().last();
  EXPECT_EQ(sent.message.category, 2u);
  EXPECT_EQ(sent.message.id, KartNetMessages::kOutOfFuel);
  EXPECT_EQ(sent.message.deliverLocally, 1);
  EXPECT_EQ(sent.policy.target, NetMessageSendPolicy::kAllPeers);
  EXPECT_EQ(sent.policy.unreliable, 0);
  EXPECT_EQ(outOfFuel.count, 1) << "delivered on this device";
  hub.pump();
  EXPECT_EQ(outOfFuel.count, 2) << "and on the host";

  KartOutOfFuelMessage far;
  far.kartIndex = 12;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
  } cases[] = {
      {"about no kart", NetFieldSchema::toBytes(&far, KartOutOfFuelMessage::kSchema), "no kart of index 12"},
      {"empty", {}, "kart out of fuel of 0 bytes refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    deliver(host, KartNetMessages::kOutOfFuel, c.bytes);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(outOfFuel.count, 2);
  }
}

// A kart's ghosting and spline-jump flags go from the device that simulates it to every peer
// (not to itself); a replica takes them, a kart simulated here or none at all refuses them.
TEST_F(KartNetMessagesTest, GhostAndSplineJumpFlagsReachTheReplicas) {
  Kart* kart = karts[1];
  kart->setLocal(true);
  uint32_t before = sends();
  KartNetMessages::sendKartGhost(kart, true);
  KartNetMessages::sendKartSplineJump(kart, true, true);
  EXPECT_EQ(sends(), before) << "offline: no message";
  NetworkMessaging::install(&client);
  const struct Send {
    uint32_t id;
    void (*send)(const Kart*);
  } kSends[] = {{KartNetMessages::kGhost, [](const Kart* k) { KartNetMessages::sendKartGhost(k, true); }},
                {KartNetMessages::kSplineJump, [](const Kart* k) { KartNetMessages::sendKartSplineJump(k, true, false); }}};
  for (const Send& s : kSends) {
    before = sends();
    s.send(kart);
    ASSERT_EQ(sends(), before + 1);
    EXPECT_EQ(NetSendLog::get().last()->message.category, 20u);
    EXPECT_EQ(NetSendLog::get().last()->message.id, s.id);
    EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kAllPeers);
    EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 0);
  }
  kart->setLocal(false);
  hub.pump();  // the host's replica takes both
  EXPECT_TRUE(kart->isNetGhost());
  EXPECT_TRUE(kart->isSplineJumpActive());
  EXPECT_FALSE(kart->isOnJumpSpline());

  KartGhostMessage clear;
  clear.kartIndex = 1;
  KartSplineJumpMessage jump;
  jump.kartIndex = 1;
  jump.active = jump.onSpline = 1;
  KartSplineJumpMessage far;
  far.kartIndex = 12;
  far.active = 1;
  struct Case {
    const char* name;
    bool local;
    uint32_t id;
    std::vector<uint8_t> bytes;
    const char* line;  // null: taken
  };
  const Case cases[] = {
      {"the ghost cleared", false, KartNetMessages::kGhost, NetFieldSchema::toBytes(&clear, KartGhostMessage::kSchema), nullptr},
      {"on the path", false, KartNetMessages::kSplineJump, NetFieldSchema::toBytes(&jump, KartSplineJumpMessage::kSchema), nullptr},
      {"about a kart simulated here", true, KartNetMessages::kGhost, NetFieldSchema::toBytes(&clear, KartGhostMessage::kSchema),
       "kart 1 is simulated here"},
      {"about no kart", false, KartNetMessages::kSplineJump, NetFieldSchema::toBytes(&far, KartSplineJumpMessage::kSchema),
       "kart 12 is not here"},
      {"empty", false, KartNetMessages::kGhost, {}, "kart ghost of 0 bytes refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kart->setLocal(c.local);
    KtCaptureLog log;
    deliver(host, c.id, c.bytes);
    if (c.line != nullptr) {
      EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
  }
  EXPECT_FALSE(kart->isNetGhost());
  EXPECT_TRUE(kart->isOnJumpSpline());
  kart->setLocal(true);
}

// In a session a kart simulated here sends its state when its ticket asks, unreliably to every
// peer and not to itself, its pose clamped to the ranges; the replicas take it into their
// smoothing. Offline nothing goes.
TEST_F(KartNetMessagesTest, AKartStateGoesWhenItsTicketAsksAndReachesTheReplicasSmoothing) {
  struct Heard {
    std::vector<std::vector<uint8_t>> payloads;
    void on(const NetworkMessage& m) { payloads.push_back(m.payload); }
  } heard;
  NetworkMessaging listener(&hub, 3);
  ASSERT_EQ(listener.router().registerHandler(KartNetMessages::kState,
                                              NetworkMessageRouter::Handler::fromMember(&heard, &Heard::on)), 0);
  for (Kart* other : karts) other->setLocal(false);
  Kart* kart = karts[1];
  kart->setLocal(true);
  KtMatrix4 far = *kart->getWorldTransform();
  far.col[3].x = 6000.0f;
  far.col[3].y = -800.0f;
  kart->resetTo(far);
  uint32_t before = sends();
  KartNetMessages::sendKartStates();
  EXPECT_EQ(sends(), before) << "offline: nobody mirrors it";

  NetworkMessaging::install(&client);
  KartNetMessages::sendKartStates();
  EXPECT_EQ(sends(), before) << "registered, not yet granted";
  limiter.tick(0.016f);  // the first tick grants every waiting ticket
  KartNetMessages::sendKartStates();
  ASSERT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.id, KartNetMessages::kState);
  EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 1);
  EXPECT_EQ(NetSendLog::get().last()->policy.target, NetMessageSendPolicy::kAllPeers);
  EXPECT_EQ(kart->getNetSendTicket().maySend, 0) << "sent: the ticket waits for its next grant";
  far.col[3].x = 10.0f;
  kart->resetTo(far);
  limiter.tick(0.016f);
  KartNetMessages::sendKartStates();
  EXPECT_EQ(sends(), before + 1) << "moved, but its ticket may not send";

  kart->setLocal(false);
  const uint32_t history = kart->getNetSmoothing().getHistoryCount();
  hub.pump();
  EXPECT_EQ(kart->getNetSmoothing().getHistoryCount(), history + 1) << "the host's replica follows it";
  ASSERT_EQ(heard.payloads.size(), 1u);
  KartStateMessage state;
  ASSERT_EQ(NetFieldSchema::fromBytes(heard.payloads[0], &state, KartStateMessage::kSchema, "kart state"), 0);
  EXPECT_EQ(state.kartIndex, 1u);
  EXPECT_FLOAT_EQ(state.pose.x, 5000.0f);
  EXPECT_FLOAT_EQ(state.pose.y, -500.0f);
  EXPECT_EQ(state.resetCounter, static_cast<uint32_t>(kart->getResetCounter()));

  // the pose alone (id 3) is taken too; the device that simulates the kart ignores both
  KartStateMessage pose(KartNetMessages::kPose);
  pose.kartIndex = 1;
  deliver(host, KartNetMessages::kPose, NetFieldSchema::toBytes(&pose, KartStateMessage::kPoseSchema));
  EXPECT_EQ(kart->getNetSmoothing().getHistoryCount(), history + 2);
  kart->setLocal(true);
  {
    KtCaptureLog log;
    deliver(host, KartNetMessages::kState, heard.payloads[0]);
    EXPECT_TRUE(log.contains("kart 1 is simulated here")) << log.text();
  }
  EXPECT_EQ(kart->getNetSmoothing().getHistoryCount(), history + 2);
}

// A peer's horn in its kart's state is heard on this device as a local horn is, through
// "HONKHORN" (the horn, the driver's gesture, the perks and the modifiers all listen there).
TEST_F(KartNetMessagesTest, APeersHornInItsKartsStateIsPostedAsHonkHorn) {
  for (Kart* other : karts) other->setLocal(false);
  KartEventCount honks(*bus, "HONKHORN");
  for (const uint8_t horn : {0, 1}) {
    SCOPED_TRACE(horn);
    KartStateMessage state;
    state.kartIndex = 2;
    state.control.horn = horn;
    deliver(host, KartNetMessages::kState, NetFieldSchema::toBytes(&state, KartStateMessage::kSchema));
    EXPECT_EQ(honks.count, horn);
  }
}

// A peer's pedals in its kart's state become the replica's accelerating, braking and reversing
// flags (a reversing replica's speed reads negative); the pose alone leaves them as they were.
TEST_F(KartNetMessagesTest, APeersPedalsSetTheReplicasInputFlags) {
  for (Kart* other : karts) other->setLocal(false);
  Kart* replica = karts[2];
  const struct Case {
    uint8_t accelerate, brake, reverse;
  } kCases[] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 0}};
  for (const Case& c : kCases) {
    KartStateMessage state;
    state.kartIndex = 2;
    state.control.drive1 = c.accelerate, state.control.drive2 = c.brake, state.control.reversing = c.reverse;
    deliver(host, KartNetMessages::kState, NetFieldSchema::toBytes(&state, KartStateMessage::kSchema));
    EXPECT_EQ(replica->isAccelerating(), c.accelerate != 0);
    EXPECT_EQ(replica->isBraking(), c.brake != 0);
  }
  KartStateMessage braking;
  braking.kartIndex = 2;
  braking.control.drive2 = 1;
  deliver(host, KartNetMessages::kState, NetFieldSchema::toBytes(&braking, KartStateMessage::kSchema));
  KartStateMessage pose(KartNetMessages::kPose);
  pose.kartIndex = 2;
  deliver(host, KartNetMessages::kPose, NetFieldSchema::toBytes(&pose, KartStateMessage::kPoseSchema));
  EXPECT_TRUE(replica->isBraking()) << "the pose carries no pedals";
}

// A reset goes to every peer and to this device: every copy of the kart is put back by the same
// handler, its reset counter advanced on each.
TEST_F(KartNetMessagesTest, AResetPutsBackEveryCopyOfTheKartTheSendersToo) {
  Kart* kart = karts[2];
  KtMatrix4 target = *kart->getWorldTransform();
  target.col[3].x += 7.0f;
  target.col[3].z -= 3.0f;
  NetworkMessaging::install(&client);
  const int32_t counter = kart->getResetCounter();
  const uint32_t before = sends();
  KartNetMessages::sendKartTeleport(kart, target);
  ASSERT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.category, 20u);
  EXPECT_EQ(NetSendLog::get().last()->message.deliverLocally, 1);
  EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4) << "the sender's kart at once";
  EXPECT_NEAR(kart->getWorldTransform()->col[3].x, target.col[3].x, 1e-3f);
  EXPECT_NEAR(kart->getWorldTransform()->col[3].z, target.col[3].z, 1e-3f);
  hub.pump();
  EXPECT_EQ(kart->getResetCounter(), (counter + 2) % 4) << "the host's copy (the same kart here) too";

  KartResetMessage none;
  none.kartIndex = 12;
  deliver(host, KartNetMessages::kReset, NetFieldSchema::toBytes(&none, KartResetMessage::kSchema));
  EXPECT_EQ(kart->getResetCounter(), (counter + 2) % 4) << "no kart: nothing";
}

// A kart snapped to the ground in a session is teleported on every device, this one included,
// through the reset message; alone it resets here without a message.
TEST_F(KartNetMessagesTest, SnappingToTheGroundTeleportsEveryCopyOfTheKart) {
  Kart* kart = karts[1];
  KtMatrix4 target = *kart->getWorldTransform();
  target.col[3].x += 5.0f;
  for (const bool session : {true, false}) {
    SCOPED_TRACE(session ? "in a session" : "alone");
    NetworkMessaging::install(session ? &client : nullptr);
    KartTestAccess::lastSafeTransform(*kart) = target;
    const int32_t counter = kart->getResetCounter();
    const uint32_t before = sends();
    kart->snapToGround();
    ASSERT_EQ(sends(), before + (session ? 1u : 0u));
    if (session) EXPECT_EQ(NetSendLog::get().last()->message.id, KartNetMessages::kReset);
    EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4) << "this device's kart at once";
    EXPECT_NEAR(kart->getWorldTransform()->col[3].x, target.col[3].x, 1e-3f);
    if (session) {
      hub.pump();
      EXPECT_EQ(kart->getResetCounter(), (counter + 2) % 4) << "the host's copy (the same kart here) too";
    }
  }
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
  KartProgressMessage offTrack;
  offTrack.kartIndex = 1;
  offTrack.lap = 2;
  offTrack.volumeId = kVolumes;  // the ring's volumes are 0 to 7
  RaceStandingsMessage standings;
  standings.entries.count = 4;
  RaceStandingsMessage badVolume;
  badVolume.entries.count = 4;
  badVolume.storage[2].volumeId = 300;
  badVolume.storage[3].lap = 5;
  // a count far past the 12 entries the message holds, then nothing
  std::vector<uint8_t> longList(16);
  {
    KtBitStream s;
    KtBitWriter::init(s, longList.data(), static_cast<uint32_t>(longList.size()), false);
    const uint16_t count = 200;
    ASSERT_TRUE(KtBitWriter::writeRanged(s, 13, 0, 255) && KtBitWriter::writeQuantisedFloat(s, 1.0f, 0.0f, 16560.0f, 0.001f) &&
                KtBitWriter::writeBits(s, &count, 16));
  }
  KartBoostMessage noKartBoost;
  noKartBoost.boost = 0x8000002u;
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
      {"progress in no volume", 12, NetFieldSchema::toBytes(&offTrack, KartProgressMessage::kSchema), "reports volume 8 of a main route of 8"},
      {"standings in no volume", 13, NetFieldSchema::toBytes(&badVolume, RaceStandingsMessage::kSchema), "reports volume 300"},
      {"lapped without the other", 14, NetFieldSchema::toBytes(&lapped, KartPairNetMessage::kLappedSchema), "not both here"},
      {"short overtake", 15, {0x1F}, "OVERTAKEOPPONENT does not read"},
      {"boost of kart 12", 7, NetFieldSchema::toBytes(&noKartBoost, KartBoostMessage::kSchema), "Kart boost: kart 12 is not here"},
      {"standings past the table", 13, longList, "race standings does not read"},
      {"cut standings", 13, cut, "race standings does not read"},
  };
  KartEventCount events(*bus, "OPPONENTLAPPED");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    deliver(host, c.id, c.bytes);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    for (Kart* kart : karts) EXPECT_EQ(kart->getRacePosition().lap, 0);
  }
  EXPECT_EQ(events.count, 0);
}

// Of five pending entrants the four earliest go first; the fifth follows in the next message, at
// least 0.2 s later. Clients and devices without a session never send.
TEST_F(KartNetMessagesTest, AwardsGoOutInBatchesOfFourAtMostEveryFifthOfASecond) {
  extra.raceScore = &scores[kGridKarts];
  EntrantIterator::add(&extra);
  const float since[kGridKarts + 1] = {0.5f, 0.1f, 0.3f, 0.2f, 0.4f};
  for (int i = 0; i <= kGridKarts; ++i) pend(scores[i], 100 * (i + 1), since[i], {});

  uint32_t before = sends();
  hostScores.update(1.0f);
  EXPECT_EQ(sends(), before) << "offline";
  NetworkMessaging::install(&client);
  clientScores.update(1.0f);
  EXPECT_EQ(sends(), before) << "a client";

  NetworkMessaging::install(&host);
  hostScores.update(0.1f);
  EXPECT_EQ(sends(), before) << "within 0.2 s";
  hostScores.update(0.15f);
  ASSERT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.category, 14u);
  EXPECT_EQ(NetSendLog::get().last()->message.id, 88u);
  EXPECT_EQ(NetSendLog::get().last()->policy.unreliable, 0);
  const bool firstBatch[kGridKarts + 1] = {false, true, true, true, true};
  for (int i = 0; i <= kGridKarts; ++i) EXPECT_EQ(scores[i].sendPending, firstBatch[i] ? 0 : 1) << i;
  hostScores.update(0.1f);
  EXPECT_EQ(sends(), before + 1) << "the fifth waits its 0.2 s";
  hostScores.update(0.11f);
  EXPECT_EQ(sends(), before + 2);
  EXPECT_EQ(scores[0].sendPending, 0);
  hostScores.update(0.5f);
  EXPECT_EQ(sends(), before + 2) << "nothing pending";

  // the client applies the totals of the karts' entrants; the kartless entrant's slot is skipped
  for (EntrantScore& score : scores) score.total = 0;
  hub.pump();
  for (int i = 0; i < kGridKarts; ++i) EXPECT_EQ(scores[i].total, 100 * (i + 1)) << i;
  EXPECT_EQ(scores[kGridKarts].total, 0);
}

// Six awards fit a message, their time left clamped to [0, 2]; totals are always complete.
TEST_F(KartNetMessagesTest, SixAwardsAtMostWithTheirTimeLeftClamped) {
  NetworkMessaging::install(&host);
  pend(scores[1], 40, 0.1f, {{5, -1.0f}, {6, 0.5f}});
  pend(scores[2], 70, 0.2f, {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {4, 9.0f}, {7, 1.0f}, {8, 1.5f}});
  hostScores.update(0.3f);
  for (EntrantScore& score : scores) score.total = 0;
  hub.pump();
  EXPECT_EQ(scores[1].total, 40);
  EXPECT_EQ(scores[2].total, 70);
  ASSERT_EQ(scores[1].awardCount, 2u);
  EXPECT_EQ(scores[1].awards[0].points, 5);
  EXPECT_FLOAT_EQ(scores[1].awards[0].showUntil, 0.0f) << "passed: 0 left";
  EXPECT_NEAR(scores[1].awards[1].showUntil, 0.5f, 0.05f);
  ASSERT_EQ(scores[2].awardCount, 4u) << "six awards in all";
  const int32_t points[] = {1, 2, 3, 4};
  const float until[] = {0.1f, 0.2f, 0.3f, 2.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(scores[2].awards[k].points, points[k]) << k;
    EXPECT_NEAR(scores[2].awards[k].showUntil, until[k], 0.05f) << k;
  }
}

// On receipt an award of 0 points and a slot of kart index 12 are skipped; a full award list
// drops its oldest entry; messages 82 to 85 are read and change nothing.
TEST_F(KartNetMessagesTest, ReceivedAwardsSkipEmptySlotsAndPoints) {
  ScoreAwardMessage message;
  message.kartIndex[0] = 12;
  message.kartIndex[1] = 3;
  message.total[0] = 999;
  message.total[1] = 250;
  message.awardPoints[0] = 9;
  message.awardSlot[0] = 0;
  message.awardPoints[1] = 0;
  message.awardSlot[1] = 1;
  message.awardPoints[2] = 12;
  message.awardSlot[2] = 1;
  message.awardTimeLeft[2] = 1.5f;
  pend(scores[3], 10, 0.0f, {{1, 0.1f}, {1, 0.2f}, {1, 0.3f}, {1, 0.4f}, {1, 0.5f}, {1, 0.6f}, {1, 0.7f}, {1, 3.0f}});
  scores[3].sendPending = 0;
  int32_t group = 10;
  scores[3].groupSum = &group;
  deliver(client, 88, NetFieldSchema::toBytes(&message, ScoreAwardMessage::schema()));
  EXPECT_EQ(scores[3].total, 250);
  EXPECT_EQ(group, 250) << "the difference joins the group's sum";
  ASSERT_EQ(scores[3].awardCount, EntrantScore::kMaxAwards);
  EXPECT_FLOAT_EQ(scores[3].awards[0].showUntil, 0.2f) << "the oldest dropped";
  EXPECT_EQ(scores[3].awards[6].points, 12) << "in time order";
  EXPECT_FLOAT_EQ(scores[3].awards[7].showUntil, 3.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scores[i].total, 0) << i;

  struct Case {
    uint32_t id;
    std::vector<uint8_t> bytes;
    bool refused;
  };
  ScoreNetOtherMessage m83(83);
  m83.first = 0xBEEF;
  m83.flag = 1;
  ScoreNetOtherMessage m84(84);
  const Case cases[] = {{82, NetFieldSchema::toBytes(&m83, ScoreNetOtherMessage::schema(82)), false},
                        {83, NetFieldSchema::toBytes(&m83, ScoreNetOtherMessage::schema(83)), false},
                        {84, NetFieldSchema::toBytes(&m84, ScoreNetOtherMessage::schema(84)), false},
                        {85, {}, true},
                        {83, {0x54, 0x01}, true},
                        {88, {0xB1, 0x02}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    KtCaptureLog log;
    deliver(client, c.id, c.bytes);
    EXPECT_EQ(log.contains("refused") || log.contains("does not read"), c.refused) << log.text();
    EXPECT_EQ(scores[3].total, 250);
  }
}

} // namespace
