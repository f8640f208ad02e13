// Kart boosts: requests only in a running race, merged requests (longer time, stronger kind,
// queue kept), the sine ramps, the blend-out held back by a wall and the head-on contact,
// the held start-line boost, the hit that ends a boost, and the active-boost query.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "framework/input/device_input_context.h"
#include "support/kt_test_step.h"

#include <cmath>
#include <string>

namespace {
using kt_test::kDt;
// Requests boosts on a kart in a running race, steps frames until the queued request starts, and
// checks the type, time left, strength and the start and end messages. The fixture writes the
// timings and modifiers before the spawn, lets the kart settle on the ground, and only then
// subscribes its message listener. A request is first queued and later becomes the running boost,
// so tests look at the queued type before startBoost and at the running type after it. Private
// state is read and forced through KartTestAccess.
constexpr uint32_t kPad = 0x8000002;       // speed pad: medium
constexpr uint32_t kLongPad = 0x8000004;   // long, from a pad
constexpr uint32_t kStartLine = 0x40000020;

// Keeps the type and start flag of the latest boost message and counts them all. The delegate
// holds a pointer to this object, so it must stay in place while subscribed.
struct BoostApplied {
  void onPost(MessageRecord* record) {
    // Mirrors the layout of the posted message, header first. The cast below checks nothing, so
    // the fields must keep the sender's order and types.
    struct Payload {
      MessageRecord header;
      uint32_t type;
      Kart* kart;
      uint8_t started;
    };
    const auto* p = reinterpret_cast<const Payload*>(record);
    lastType = p->type;
    lastStarted = p->started;
    ++count;
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &BoostApplied::onPost)};
  uint32_t lastType = 0;
  // -1 means no message yet; afterwards 1 is a start and 0 an end.
  int lastStarted = -1;
  int count = 0;
};

class KartBoost : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    const char* names[] = {"short", "medium", "long", "tiny"};
    // One bit per timing entry: 0xF enables the four names above, as 0x7 does for the three
    // modifiers below.
    setMask("kart_boost._timings_instancebitmask0_", 0xF);
    for (int i = 0; i < 4; ++i) {
      const std::string base = "kart_boost.timings_" + std::to_string(i) + ".";
      setTyped((base + "_metadata_").c_str(), GameValueCode::kString, names[i]);
      // Only index 2, the long boost, lasts 3 s. The difference lets a test tell by the time left
      // which request won.
      setValue((base + "duration").c_str(), i == 2 ? "3.0" : "2.0");
      setValue((base + "blendInDuration").c_str(), "0.2");
      setValue((base + "blendOutDuration").c_str(), "0.5");
      setValue((base + "fullThrottleDuration").c_str(), "1.0");
    }
    setMask("kart_boost.startline._timings_instancebitmask0_", 0x1);
    setTyped("kart_boost.startline.timings_0._metadata_", GameValueCode::kString, "boost");
    setValue("kart_boost.startline.timings_0.duration", "2.0");
    setValue("kart_boost.startline.timings_0.blendInDuration", "0.2");
    setValue("kart_boost.startline.timings_0.blendOutDuration", "0.5");
    setValue("kart_boost.startline.timings_0.fullThrottleDuration", "1.0");
    setMask("kart_modifiers._modifier_instancebitmask0_", 0x7);
    const char* modifiers[][2] = {{"boost_medium", "1.5"}, {"boost_long", "1.6"}, {"boost_startline", "1.4"}};
    for (int i = 0; i < 3; ++i) {
      const std::string base = "kart_modifiers.modifier_" + std::to_string(i) + ".";
      setTyped((base + "_metadata_").c_str(), GameValueCode::kString, modifiers[i][0]);
      setValue((base + "MaxSpeed").c_str(), modifiers[i][1]);
      setValue((base + "Acceleration").c_str(), "2.0");
      setValue((base + "Turning").c_str(), "1.0");
    }
    setValue("_kart.Common_0.boost.KG_kartBoostAnimationStartCooldown", "0.5");
    setValue("_kart.Common_0.boost.KG_kartForceApplyBoostFromAnimTime", "0.1");
    setValue("_kart.Common_0.boost.KG_kartBoostAnimationOutroStart", "5.0");
    setValue("_kart.Common_0.boost.KG_kartBoostAnimationOutroEnd", "6.0");
    useDrivingTuning();
    race.raceFlowState = 4;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    for (int i = 0; i < 60; ++i) drive(kDt);  // onto the ground
    // Subscribing comes after the settling frames, so the counts start with the test's own boosts.
    ASSERT_EQ(bus->subscribe("BOOSTAPPLIED", &applied.delegate), 0);
  }
  // The delegate is taken off the bus before the base class tears its world down and before the
  // listener is destroyed.
  void TearDown() override {
    bus->unsubscribe(applied.delegate.hash, &applied.delegate);
    KartTestWorld::TearDown();
  }
  // Frames until the queued boost starts (the animation's time-out).
  void startBoost() {
    // Gives up after ten frames without reporting anything, so a caller has to check the boost
    // type itself.
    for (int i = 0; i < 10 && kart->getBoostType() == 0; ++i) frame(kDt);
  }

  Kart* kart = nullptr;
  BoostApplied applied;
};

TEST_F(KartBoost, RequestsOutsideARunningRaceAreDropped) {
  race.raceFlowState = 3;
  kart->applyBoost(kPad);
  // Twice the frames startBoost allows, so a request that was merely delayed would have started by
  // now.
  for (int i = 0; i < 20; ++i) frame(kDt);
  EXPECT_EQ(KartTestAccess::queuedBoostType(*kart), 0u);
  EXPECT_EQ(kart->getBoostType(), 0u);
  EXPECT_EQ(applied.count, 0);
  float full = -1.0f, left = -1.0f;
  EXPECT_EQ(kart->getActiveBoost(&full, &left), 0);
  EXPECT_EQ(full, -1.0f) << "outputs untouched without a boost";
}

TEST_F(KartBoost, ASecondPadInsideTheCooldownExtendsToTheLongerTime) {
  kart->applyBoost(kPad);
  EXPECT_EQ(KartTestAccess::queuedBoostType(*kart), kPad);
  startBoost();
  ASSERT_EQ(kart->getBoostType(), kPad);
  EXPECT_EQ(applied.lastStarted, 1);
  EXPECT_EQ(applied.lastType, kPad);
  for (int i = 0; i < 12; ++i) frame(kDt);
  const float remaining = kart->getBoostTimeLeft();
  EXPECT_LT(remaining, 2.0f - 0.15f);
  kart->applyBoost(kPad);  // 0.3 s after the first request
  // The time is raised to the longer of the two and not summed: about 1.8 s left and a new 2 s
  // give 2 s, not 3.8 s.
  EXPECT_FLOAT_EQ(kart->getBoostTimeLeft(), 2.0f);
  EXPECT_EQ(KartTestAccess::queuedBoostType(*kart), 0u) << "merged into the running boost";
  float full = -1.0f, left = -1.0f;
  EXPECT_EQ(kart->getActiveBoost(&full, &left), 1);
  EXPECT_FLOAT_EQ(left, 2.0f);
  EXPECT_EQ(full, 0.0f);
  EXPECT_EQ(kart->getActiveBoost(nullptr, nullptr), 1);
}

TEST_F(KartBoost, AMediumRequestLeavesAQueuedLongOne) {
  kart->applyBoost(kLongPad);
  kart->applyBoost(kPad);
  EXPECT_EQ(KartTestAccess::queuedBoostType(*kart), kLongPad);
  startBoost();
  EXPECT_EQ(kart->getBoostType(), kLongPad);
  // The frame that starts the boost also counts down its first step, hence one kDt less than the
  // full 3 s.
  EXPECT_FLOAT_EQ(kart->getBoostTimeLeft(), 3.0f - kDt) << "the long one's time";
}

// At a standstill against a wall the kart stays below its top speed: after the full-throttle
// time the blend-out starts, and the ramps are quarter sines.
TEST_F(KartBoost, SineRampsAndABlendOutStartedByAWall) {
  kart->applyBoost(kPad);
  startBoost();
  ASSERT_NE(kart->getBoostType(), 0u);
  KartTestAccess::heldBy(*kart) = kart;  // held in place from now on: the handling does not move it
  frame(kDt);
  // A quarter sine over the 0.2 s blend-in: 0 at the start, about 0.71 after 0.1 s and 1 at the
  // end.
  EXPECT_NEAR(KartTestAccess::boostStrength(*kart), std::sin(1.5707964f * KartTestAccess::boostElapsed(*kart) / 0.2f), 1e-6f);
  EXPECT_LT(KartTestAccess::boostStrength(*kart), 1.0f);
  float leftAtFull = 0.0f;
  // A value of 0 in leftAtFull means not found yet. The loop stops at the first frame past 1 s of
  // full throttle, and 120 frames bound it.
  for (int i = 0; i < 120 && leftAtFull == 0.0f; ++i) {
    frame(kDt);
    if (KartTestAccess::boostFullElapsed(*kart) > 1.0f) leftAtFull = kart->getBoostTimeLeft();
  }
  EXPECT_FLOAT_EQ(leftAtFull, 0.5f) << "the blend-out time, long before the 2 s ran out";
  frame(kDt);
  // The same curve runs backwards on the time left: with 0.25 s of the 0.5 s blend-out remaining
  // the strength is about 0.71.
  EXPECT_NEAR(KartTestAccess::boostStrength(*kart), std::sin(1.5707964f * kart->getBoostTimeLeft() / 0.5f), 1e-6f);
  for (int i = 0; i < 40 && kart->getBoostType() != 0; ++i) frame(kDt);
  EXPECT_EQ(kart->getBoostType(), 0u);
  EXPECT_EQ(applied.lastStarted, 0);
  KartTestAccess::heldBy(*kart) = nullptr;
}

TEST_F(KartBoost, AHeadOnContactEndsTheBoost) {
  kart->applyBoost(kPad);
  startBoost();
  ASSERT_NE(kart->getBoostType(), 0u);
  const KtVector4 forward = kart->getPhysics().getTransform().col[2];
  kart->onContact(100.0f, kart->getPhysics().groundNormal);  // from below: the ground, not a wall
  EXPECT_GT(kart->getBoostTimeLeft(), 0.0f);
  // A normal exactly opposite to the kart's forward direction is a wall met head-on.
  kart->onContact(100.0f, KtVector4{-forward.x, -forward.y, -forward.z, 0.0f});
  EXPECT_EQ(kart->getBoostTimeLeft(), 0.0f);
  // The contact only sets the time left to 0. Clearing the type and sending the end message happen
  // in the next frame.
  frame(kDt);
  EXPECT_EQ(kart->getBoostType(), 0u);
  EXPECT_EQ(applied.lastStarted, 0);
}

TEST_F(KartBoost, AHeldStartLineBoostDoesNotRunDownUntilTheThrottleIsReleased) {
  race.boostHold = 1;
  kart->applyBoost(kStartLine);
  // The pedals are set before each frame, which startBoost does not do, so the start is waited for
  // here with the throttle held.
  for (int i = 0; i < 10 && kart->getBoostType() == 0; ++i) {
    pedals(kart, 1.0f, 0.0f, 0.0f);
    frame(kDt);
  }
  ASSERT_EQ(kart->getBoostType(), kStartLine);
  EXPECT_TRUE(KartTestAccess::boostHeld(*kart));
  for (int i = 0; i < 180; ++i) {
    pedals(kart, 1.0f, 0.0f, 0.0f);
    frame(kDt);
  }
  EXPECT_EQ(kart->getBoostType(), kStartLine) << "three seconds held, longer than its 2 s";
  // While held, the time runs down to the 0.5 s blend-out and stops there, so a release still
  // leaves the full fade.
  EXPECT_FLOAT_EQ(kart->getBoostTimeLeft(), 0.5f);
  for (int i = 0; i < 60 && kart->getBoostType() != 0; ++i) {
    pedals(kart, 0.0f, 0.0f, 0.0f);
    frame(kDt);
  }
  EXPECT_EQ(kart->getBoostType(), 0u) << "released, it ran out";
}

TEST_F(KartBoost, AHitReactionEndsTheBoost) {
  kart->applyBoost(kPad);
  startBoost();
  ASSERT_NE(kart->getBoostType(), 0u);
  KartTestAccess::hitReaction(*kart) = 1;
  KartTestAccess::hitReactionTime(*kart) = 1.0f;
  frame(kDt);
  EXPECT_EQ(kart->getBoostType(), 0u);
  EXPECT_EQ(applied.lastStarted, 0);
  // The end message still names the boost that ended, although the kart's own type is already 0.
  EXPECT_EQ(applied.lastType, kPad);
  EXPECT_EQ(kart->getActiveBoost(nullptr, nullptr), 0);
}

TEST_F(KartBoost, ABoostMultipliesTheTopSpeedAndAcceleration) {
  kart->applyBoost(kPad);
  startBoost();
  for (int i = 0; i < 30; ++i) frame(kDt);  // past the blend-in
  EXPECT_FLOAT_EQ(KartTestAccess::boostStrength(*kart), 1.0f);
  // With the strength at 1 the multipliers equal the boost_medium values set up by the fixture:
  // 1.5 for top speed and 2.0 for acceleration.
  EXPECT_FLOAT_EQ(kart->getHandling().previousMultipliers[1], 1.5f);
  EXPECT_FLOAT_EQ(kart->getHandling().previousMultipliers[2], 2.0f);
}
} // namespace

namespace {
TEST_F(KartBoost, AGoodStartRequestsTheStartLineBoost) {
  DeviceInputContext device;  // the player's pad: it feels the boost
  players[0].input = &device;
  kart->getHandling().applyStartOutcome(1);
  EXPECT_EQ(KartTestAccess::queuedBoostType(*kart), kStartLine);
  startBoost();
  EXPECT_EQ(kart->getBoostType(), kStartLine);
  EXPECT_STREQ(kart->getCues().forceFeedback, "boost_startline");
  // The device lives on this test's stack, so the player's pointer is cleared before it goes out
  // of scope.
  players[0].input = nullptr;
}
} // namespace
