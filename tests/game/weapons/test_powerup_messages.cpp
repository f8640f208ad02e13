// The power-up messages as peers send them: every id's schema writes what it reads, the hit's
// wire order, and the faults (short, out of range, unknown id, not a number) each dropped with a
// log line and nothing changed.
#include "powerup_test_world.h"

#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "support/kt_capture_log.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Messages are filled in as PowerupNetMessage structs, written to bytes by the schema of their id,
// and then either read back or passed to the router as if a peer had sent them. One struct serves
// all the ids, and the schema decides which fields travel. Dispatch reports only that a handler
// took the message, not that its content was accepted, so the tests look at the log and the karts
// for that.
class PowerupMessageTest : public PowerupTestWorld {
protected:
  // Delivers payload under id as a peer's message; whether a handler took it.
  bool deliver(uint32_t id, const std::vector<uint8_t>& payload) {
    NetworkMessage message;
    message.id = id;
    message.sender = 7;
    message.payload = payload;
    return NetworkMessaging::get().router().dispatch(message);
  }
  // The schema is chosen by the id in the message's own header, so content and layout cannot
  // disagree.
  static std::vector<uint8_t> bytesOf(const PowerupNetMessage& message) {
    return NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(message.header.id));
  }
};

TEST_F(PowerupMessageTest, EveryIdReadsBackWhatItWrote) {
  for (uint32_t id : PowerupMessageHandlers::kIds) {
    SCOPED_TRACE(id);
    PowerupNetMessage sent(id);
    // The fields are filled in whether or not this id sends them; the schema picks out its own.
    sent.kartIndex = 3;
    sent.otherKartIndex = 2;
    sent.kind = 11;
    sent.otherKind = 4;
    sent.count = 3;
    sent.weaponType = 7;
    sent.ownerPeer = 65536;
    sent.ownerSequence = 1234;
    sent.hasWeapon = 1;
    sent.flag = 1;
    sent.state = 6;
    sent.value = 4;
    sent.distance = 12.5f;
    sent.hitFlags = 0x13;
    sent.vectors[0][1] = -7.25f;
    sent.vectors[2][2] = 99.0f;
    sent.use.ownerIndex = 1;
    sent.use.kind = 16;
    sent.use.extra = 5;
    sent.use.netTag = 321;
    sent.movingRecord.velocity[1] = -42.5f;
    sent.orientationRecord.quaternion = 0xdeadbeef;
    sent.positionRecord.position[1] = 12.5f;
    const std::vector<uint8_t> bytes = bytesOf(sent);
    ASSERT_FALSE(bytes.empty());
    PowerupNetMessage got(id);
    ASSERT_EQ(NetFieldSchema::fromBytes(bytes, &got, PowerupNetMessage::schema(id), "test"), 0);
    // Bytes are compared instead of structs because a field this id does not send keeps its
    // default in got and would differ from sent.
    std::vector<uint8_t> again = bytesOf(got);
    EXPECT_EQ(again, bytes) << "what was read writes the same bytes";
  }
  // A field missing from the schema would still give equal bytes above, so the hit's tag and flags
  // are also checked by value.
  PowerupNetMessage hit(22);
  hit.use.netTag = 321;
  hit.hitFlags = 0x13;
  PowerupNetMessage got(22);
  ASSERT_EQ(NetFieldSchema::fromBytes(bytesOf(hit), &got, PowerupNetMessage::schema(22), "test"), 0);
  EXPECT_EQ(got.use.netTag, 321u);
  EXPECT_EQ(got.hitFlags, 0x13u);
}

TEST_F(PowerupMessageTest, TheHitsWireOrderIsTypeKartSequencePeer) {
  PowerupNetMessage hit(22);
  hit.weaponType = 5;
  hit.kartIndex = 9;
  hit.ownerSequence = 40000;
  // 65536 is the top of the peer range and one more than 16 bits can hold; cut to 16 bits it would
  // read back as 0.
  hit.ownerPeer = 65536;
  const std::vector<uint8_t> bytes = bytesOf(hit);
  KtBitStream stream;
  KtBitReader::init(stream, bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
  uint32_t id = 0, type = 0, kart = 0, sequence = 0, peer = 0;
  // The stream does not name its fields, so the reads must follow the order and ranges of the
  // schema, starting with the id.
  ASSERT_TRUE(KtBitReader::readRanged(stream, id, 0, 255));
  ASSERT_TRUE(KtBitReader::readRanged(stream, type, 0, 9));
  ASSERT_TRUE(KtBitReader::readRanged(stream, kart, 0, 12));
  ASSERT_TRUE(KtBitReader::readRanged(stream, sequence, 0, 65535));
  ASSERT_TRUE(KtBitReader::readRanged(stream, peer, 0, 65536));
  EXPECT_EQ(id, 22u);
  EXPECT_EQ(type, 5u);
  EXPECT_EQ(kart, 9u);
  EXPECT_EQ(sequence, 40000u);
  EXPECT_EQ(peer, 65536u);
}

TEST_F(PowerupMessageTest, FaultyMessagesAreDroppedWithALogLine) {
  PowerupNetMessage give(16);
  give.kartIndex = 1;
  give.kind = kBalloon;
  const std::vector<uint8_t> good = bytesOf(give);
  PowerupNetMessage clash(23);
  clash.distance = std::numeric_limits<float>::quiet_NaN();
  PowerupNetMessage teleport(29);
  teleport.kartIndex = 1;
  PowerupNetMessage noneGiven(16);
  noneGiven.kartIndex = 1;
  noneGiven.kind = kPowerupNone;
  std::vector<uint8_t> farKart = good;
  farKart[1] = 0xff;  // the kart index's bits beyond 12: limited to 12, no kart
  // A faulty payload still counts as handled, because a handler is registered for its id and drops
  // it. Only ids 24 and 30, which have none, give false.
  const struct Case {
    const char* name;
    uint32_t id;
    std::vector<uint8_t> payload;
    bool handled;
    const char* logged;  // null: no line expected
  } kCases[] = {
      {"empty", 16, {}, true, "power-up message of 0 bytes refused"},
      {"short", 16, std::vector<uint8_t>(good.begin(), good.begin() + 1), true, "does not read"},
      // longer than the 16384 bytes the router reassembles from its 20 fragments
      {"too long", 17, std::vector<uint8_t>(16385, 0x55), true, "of 16385 bytes refused"},
      {"fragmented, not a message", 17, std::vector<uint8_t>(2000, 0x55), true, "does not read"},
      {"another id's payload", 31, bytesOf(teleport), true, "carries id 29"},
      {"distance not a number", 23, bytesOf(clash), true, "not a number"},
      {"kart index out of range", 16, farKart, true, nullptr},
      {"kind 19 given", 16, bytesOf(noneGiven), true, nullptr},
      {"unused id 24", 24, good, false, nullptr},
      {"unused id 30", 30, good, false, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row keeps a line logged by an earlier row from passing for this
    // one's.
    KtCaptureLog log;
    EXPECT_EQ(deliver(c.id, c.payload), c.handled);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
    // No row may give any kart a power-up, so the holders need no reset between rows.
    for (Kart* kart : karts) EXPECT_EQ(kart->getPowerupModule().heldKind, KartPowerupModule::kNone);
    EXPECT_FALSE(karts[1]->getPositionAdvanceEffect().active);
  }
  // The short and out-of-range rows were made from these same bytes, so their refusal was down to
  // the damage alone.
  ASSERT_TRUE(deliver(16, good));
  EXPECT_EQ(karts[1]->getPowerupModule().heldKind, kBalloon) << "the good one is taken";
}

TEST_F(PowerupMessageTest, TheTeleportStepsReachTheKartOnEveryPeer) {
  const auto step = [&](uint32_t id) {
    PowerupNetMessage message(id);
    message.kartIndex = 2;
    return deliver(id, bytesOf(message));
  };
  ASSERT_TRUE(step(29));
  EXPECT_TRUE(karts[2]->isDematerialised()) << "vanished";
  // Read between steps 29 and 31 so that only the arrival is measured. The counter wraps at 4:
  // after 3 comes 0.
  const int32_t resets = karts[2]->getResetCounter();
  ASSERT_TRUE(step(31));
  EXPECT_EQ(karts[2]->getResetCounter(), (resets + 1) % 4) << "arrived";
  ASSERT_TRUE(step(32));
  EXPECT_FALSE(karts[2]->isDematerialised()) << "shown again";
}
} // namespace
