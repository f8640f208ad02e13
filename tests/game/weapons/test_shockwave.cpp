// The shockwave: which karts it hits and which way it pushes them, the weapons it spares and
// bursts, its clock, riding on its owner, and its rolling motion from message 34.
#include "projectile_test_world.h"

#include "base/io/kt_bit_stream.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_hits.h"
#include "network/net_field_schema.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {
using namespace ProjectileMath;

using kt_test::kDt;
const KtVector4 kFar{500.0f, 60.0f, 500.0f, 1.0f};

class ShockwaveTest : public ProjectileTest {
public:
  static KtVector4 where(const Kart& kart) {
    return kart.getPhysics().body != nullptr ? kart.getPhysics().getTransform().col[3] : kart.getWorldTransform()->col[3];
  }
  // A detached wave of owner at `at` (identity axes: side x, up y, forward z).
  ShockwavePowerupComponent* waveAt(const KtVector4& at, WeaponLaunchRecord record) {
    // The flag asks for a detached spawn at the given transform; without it the wave rides its
    // owner, as in BounceRidesOnItsOwner. The record is a copy, so the caller's own stays as it
    // was.
    record.hasSpawnTransform = 1;
    record.spawnTransform = KtMatrix4();
    record.spawnTransform.col[3] = {at.x, at.y, at.z, 1.0f};
    // The cast is unchecked and relies on the shockwave pool holding shockwave components. A null
    // from spawnWeapon stays null, so the tests assert the result first.
    return static_cast<ShockwavePowerupComponent*>(weapons->spawnWeapon(kWeaponShockwave, record));
  }
  ShockwavePowerupComponent* waveAt(Kart* owner, const KtVector4& at) { return waveAt(at, use(owner, kBounce)); }
};

// Ahead of the wave the push loses its forward part: a kart at (0.5, 0, 3) is pushed along (1, 0,
// 0), not along the line between the two. Elsewhere the push is the unit offset, so (3, 0, 0.5)
// gives about (0.986, 0, 0.164). That last kart also has a positive z, so a positive z alone does
// not make a kart count as ahead.
TEST_F(ShockwaveTest, AKartAheadIsPushedSidewaysOffTheCentreLineAndOneBehindOrBesideStraightAway) {
  buildPools();
  ghostKarts();
  struct Case {
    const char* name;
    KtVector4 offset;  // kart minus wave
    KtVector4 push;
  } cases[] = {{"ahead, left of the line", {-0.5f, 0.0f, 3.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}},
               {"ahead, right of the line", {0.5f, 0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
               {"behind", {0.0f, 0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}},
               {"beside", {3.0f, 0.0f, 0.5f, 0.0f}, unit(KtVector4{3.0f, 0.0f, 0.5f, 0.0f})}};
  for (const Case& c : cases) {
    // The third argument scales the second, so this is kart minus offset. With the kart at (10, 0,
    // 0) and the offset (0.5, 0, 3) the wave stands at (9.5, 0, -3).
    ShockwavePowerupComponent* wave = waveAt(karts[0], add(where(*karts[1]), c.offset, -1.0f));
    ASSERT_NE(wave, nullptr) << c.name;
    EXPECT_EQ(wave->hitKart(*karts[1]), 1) << c.name;
    ASSERT_EQ(wave->hitCount, 1u) << c.name << ": message 22 came back here";
    const KtVector4 d = wave->hits[0].direction;
    EXPECT_NEAR(d.x, c.push.x, 1e-4f) << c.name;
    EXPECT_NEAR(d.y, c.push.y, 1e-4f) << c.name;
    EXPECT_NEAR(d.z, c.push.z, 1e-4f) << c.name;
    wave->despawn();
  }
}

TEST_F(ShockwaveTest, TeammatesTheOwnerGhostsAndKartsOutsideTheListAreNeverHit) {
  buildPools();
  struct Case {
    const char* name;
    std::function<void(WeaponLaunchRecord&)> arrange;
    Kart* victim;
  } cases[] = {
      {"a teammate", [&](WeaponLaunchRecord&) { entrants[0].team = entrants[1].team = 2; }, karts[1]},
      {"the owner", [&](WeaponLaunchRecord&) {}, karts[0]},
      {"a ghosted kart", [&](WeaponLaunchRecord&) { karts[1]->getGhostFlags().flags |= 1u; }, karts[1]},
      {"a kart outside the list", [&](WeaponLaunchRecord& r) { r.removeOpponent(karts[1]); }, karts[1]},
  };
  // The victim starts as the one kart whose ghost flag is 0 and the wave is put right on it, so
  // the arranged reason alone can keep the hit away. Teams go back to 0 because the first case
  // sets them to 2.
  for (const Case& c : cases) {
    ghostKarts();
    for (Kart* kart : karts) kart->getGhostFlags().flags = c.victim == kart ? 0u : 1u;
    entrants[0].team = entrants[1].team = 0;
    KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
    ShockwavePowerupComponent* wave = waveAt(where(*c.victim), use(karts[0], kBounce));
    ASSERT_NE(wave, nullptr) << c.name;
    // Arranged after the spawn, on the record the wave itself holds, so team, ghost flag and
    // opponent list have to be looked up when the wave searches for karts, not when it was
    // launched.
    c.arrange(wave->launch);
    wave->update(kDt);
    EXPECT_TRUE(hits.posts.empty()) << c.name;
    wave->despawn();
  }
  for (Kart* kart : karts) kart->getGhostFlags().flags = 0;
}

TEST_F(ShockwaveTest, EachHitGoesOnceThroughMessageTwentyTwoAndPushesOnce) {
  buildPools();
  ghostKarts();
  karts[1]->getGhostFlags().flags = 0;
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  ShockwavePowerupComponent* wave = waveAt(karts[0], add(where(*karts[1]), KtVector4{0.0f, 0.0f, 3.0f, 0.0f}, -1.0f));
  ASSERT_NE(wave, nullptr);
  const KtVector4 before = karts[1]->getPhysics().getLinearVelocity();
  // Ten updates near the same kart must still give one post and one entry in hits.
  for (int i = 0; i < 10; ++i) wave->update(kDt);
  ASSERT_EQ(hits.posts.size(), 1u);
  EXPECT_EQ(hits.posts[0].victim, karts[1]);
  EXPECT_EQ(hits.posts[0].attacker, karts[0]);
  ASSERT_EQ(wave->hitCount, 1u);
  EXPECT_EQ(wave->hits[0].applied, 1);
  // A second push would change the velocity again, so the 10 also shows that it was applied once.
  // A kart without a body skips this check.
  if (karts[1]->getPhysics().body != nullptr) {
    const KtVector4 after = karts[1]->getPhysics().getLinearVelocity();
    EXPECT_NEAR(length(add(after, before, -1.0f)), 10.0f, 1e-3f) << "lowforce, the whole fraction at time 0";
  }
}

TEST_F(ShockwaveTest, TheOwnersYoungWeaponsSurviveWhileAnOpponentsRicochetBubbleBursts) {
  buildPools();
  ghostKarts();
  BareWeapon* own = bare(kWeaponRicochetProjectile, karts[0], kFar);
  BareWeapon* theirs = bare(kWeaponRicochetProjectile, karts[1], kFar);
  ASSERT_TRUE(own != nullptr && theirs != nullptr);
  ShockwavePowerupComponent* wave = waveAt(karts[0], kFar);
  ASSERT_NE(wave, nullptr);
  // Both weapons have the same type and place and differ in their owner, so immunity here turns on
  // who launched them.
  EXPECT_TRUE(wave->isWeaponImmune(*own));
  EXPECT_FALSE(wave->isWeaponImmune(*theirs));
  wave->update(kDt);
  EXPECT_TRUE(own->isLive());
  EXPECT_FALSE(theirs->isLive());
}

TEST_F(ShockwaveTest, ItsClockHoldsAtOneAfterTheDurationAndTheOwnersDeviceEndsIt) {
  buildPools();
  ghostKarts();
  ShockwavePowerupComponent* wave = waveAt(karts[0], kFar);
  ASSERT_NE(wave, nullptr);
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  wave->ownerPeerId = 2;  // a copy: its owner's device ends it
  // With peer 1 installed and the wave owned by peer 2, the clock may run out here but not end the
  // wave. The 120 updates go past the duration, and progress must stop at 1.
  for (int i = 0; i < 120; ++i) wave->update(kDt);
  EXPECT_TRUE(wave->isLive());
  EXPECT_FLOAT_EQ(wave->progress, 1.0f);
  // With no messaging installed a weapon counts as this device's own whatever its peer, so the
  // next update may end it.
  NetworkMessaging::install(nullptr);
  wave->update(kDt);
  EXPECT_FALSE(wave->isLive());
}

TEST_F(ShockwaveTest, BounceRidesOnItsOwner) {
  buildPools();
  ghostKarts();
  setValue("weapon.shockwave.yOffset", "1.5");
  publishValues();
  weapons->activate();
  auto* wave = static_cast<ShockwavePowerupComponent*>(weapons->spawnWeapon(kWeaponShockwave, use(karts[0], kBounce)));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->detached, 0);
  EXPECT_TRUE(wave->isEffective());
  wave->update(kDt);
  const KtMatrix4 o = karts[0]->getPhysics().body != nullptr ? karts[0]->getPhysics().getTransform() : *karts[0]->getWorldTransform();
  // The offset follows the owner's up axis, not the world's: an upright owner at height 2 carries
  // the wave at 3.5, and a leaning one shifts it in x as well.
  EXPECT_NEAR(wave->getPosition().x, o.col[3].x + 1.5f * o.col[1].x, 1e-4f);
  EXPECT_NEAR(wave->getPosition().y, o.col[3].y + 1.5f * o.col[1].y, 1e-4f);
}

TEST_F(ShockwaveTest, MessageThirtyFourRollsAWaveAndANonFiniteVectorIsRefused) {
  buildPools();
  ghostKarts();
  ShockwavePowerupComponent* wave = waveAt(karts[0], kFar);
  ASSERT_NE(wave, nullptr);
  auto deliver = [&](float x) {
    PowerupNetMessage message(34);
    // The receiver finds the wave by this pair of owner peer and sequence, so both are copied from
    // the live wave.
    message.ownerPeer = wave->ownerPeerId;
    message.ownerSequence = wave->ownerSequence;
    message.vectors[0][0] = x;
    message.vectors[0][2] = 2.0f;
    NetworkMessage received;
    received.id = 34;
    received.sender = 7;
    received.payload = NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(34));
    (void)NetworkMessaging::get().router().dispatch(received);
  };
  KtCaptureLog log;
  // The refused message goes first: moving still at 0 then shows that nothing of it was taken,
  // before the valid one sets it to 1.
  deliver(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(wave->moving, 0);
  EXPECT_TRUE(log.contains("not a number")) << log.text();
  deliver(3.0f);
  EXPECT_EQ(wave->moving, 1);
  EXPECT_FLOAT_EQ(wave->velocity.x, 3.0f);
  EXPECT_FLOAT_EQ(wave->velocity.z, 2.0f);
}
} // namespace

namespace {
// Its launch cue on its own sound object (the finished owner's other one), its spawn effect at
// launch, and the impact on every kart it hits.
TEST_F(ShockwaveTest, ItsLaunchCueTellsAFinishedOwnerAndEachHitShowsTheImpact) {
  ActiveAudioPlayer audio;  // before the pool: every wave makes its sound object
  buildPools();
  ghostKarts();
  using S = ShockwavePowerupComponent;
  const struct Case {
    const char* name;
    bool finished;
    int32_t cue;
  } kCases[] = {{"racing", false, S::kCueLaunch}, {"finished", true, S::kCueLaunchFinished}};
  for (const Case& c : kCases) {
    karts[0]->setFinished(c.finished);
    // The call count is taken just before the spawn, so cuesSince returns this launch's cues
    // alone, and comparing with a one-element vector also rules out a second cue.
    const uint32_t calls = audio.player.getCallCount();
    auto* wave = static_cast<S*>(weapons->spawnWeapon(kWeaponShockwave, use(karts[0], kBounce)));
    ASSERT_NE(wave, nullptr) << c.name;
    ASSERT_NE(wave->soundObject, nullptr);
    EXPECT_STREQ(wave->soundObject->name, "ShockwavePowerup");
    EXPECT_EQ(audio.cuesSince(calls), std::vector<int32_t>{c.cue}) << c.name;
    EXPECT_EQ(wave->effectPlays[S::kSpawn], 1u) << c.name;
    EXPECT_EQ(wave->hitKart(*karts[1]), 1) << c.name;
    EXPECT_EQ(wave->effectPlays[S::kImpact], 1u) << c.name << ": message 22 came back here";
    EXPECT_EQ(wave->effectPlays[S::kRicochet], 0u) << c.name << ": made, never played";
    wave->despawn();
  }
  karts[0]->setFinished(false);
}
} // namespace

// The drawn wave's colour: the colour words' low byte is red, each channel runs from the start to
// the end colour over the life and is taken to the power 2.2.
TEST(ShockwaveColour, RunsFromTheStartToTheEndColourInTheDisplaysGamma) {
  // 0x99 is 153 of 255, or 0.6, and 0.6 to the power 2.2 is 0.3250. The third row settles the
  // order of the steps: red goes from 1 to 0, is 0.5 halfway and comes out as 0.2176. Raising the
  // ends first and mixing afterwards would give 0.5.
  const struct {
    uint32_t start, end;
    float t;
    float r, g, b;
  } kCases[] = {
      {0xFF336699u, 0xFF000000u, 0.0f, 0.3250f, 0.1332f, 0.0290f},  // red 0x99, green 0x66, blue 0x33
      {0xFF000000u, 0xFF336699u, 1.0f, 0.3250f, 0.1332f, 0.0290f},
      {0xFF0000FFu, 0xFFFF0000u, 0.5f, 0.2176f, 0.0f, 0.2176f},     // red fading out as blue comes in
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0.3f, 1.0f, 1.0f, 1.0f},
  };
  for (const auto& c : kCases) {
    const KtVector4 colour = ShockwavePowerupComponent::waveColour(c.start, c.end, c.t);
    EXPECT_NEAR(colour.x, c.r, 1e-3f) << c.t;
    EXPECT_NEAR(colour.y, c.g, 1e-3f) << c.t;
    EXPECT_NEAR(colour.z, c.b, 1e-3f) << c.t;
    EXPECT_EQ(colour.w, 1.0f);
  }
}
