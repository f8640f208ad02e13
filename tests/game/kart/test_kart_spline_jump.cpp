// Spline jumps: the path component's walk rules, the trigger's set-up errors, and a kart driven
// over the test track's ramp: it follows the path, lands and ends the jump; the record's
// refresh, hand-back and replica rules; the following step's speed, steering corridor, exit
// velocity and cleared state.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "camera_audio/world_animation/spline_animation_component.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_splinejump_trigger_component.h"
#include "kt_kart_circuit.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_test_step.h"
#include "world/kt_game_object_instances.h"
#include "network/net_message_send_policy.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstring>

namespace {
using kt_test::kDt;

// A straight path 20 m long along +z from the origin, in three knots.
struct StraightPath {
  StraightPath() {
    const KtVector4 knots[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 20.0f, 1.0f}};
    EXPECT_EQ(spline.setKnots(knots, 3), 0);
  }
  SplineAnimationComponent spline;
};

TEST(SplineAnimationComponent, WalksByDistanceAlongThePath) {
  StraightPath path;
  EXPECT_FLOAT_EQ(path.spline.getTotalLength(), 20.0f);
  const struct Case {
    const char* what;
    float from, distance, reached, z;  // z of the point written where it is known (NAN: not checked)
  } kCases[] = {
      {"forward", 0.0f, 5.0f, 0.25f, NAN},
      {"back", 0.5f, -5.0f, 0.25f, NAN},
      {"back past the start: the parameter runs below 0, the point stays at the start", 0.1f, -10.0f, -0.4f, 0.0f},
      {"the remainder runs on past 1; the point stays at the end", 0.9f, 4.0f, 1.1f, 20.0f},
      {"a start at the end writes nothing", 1.0f, 4.0f, 1.0f, -1.0f},
  };
  for (const Case& c : kCases) {
    KtVector4 point{7.0f, 7.0f, 7.0f, 1.0f};
    EXPECT_NEAR(path.spline.advance(c.from, c.distance, point), c.reached, 1e-5f) << c.what;
    if (c.z < 0.0f) {
      EXPECT_EQ(point.z, 7.0f) << c.what;
      continue;
    }
    KtVector4 expected;  // the path's own point at the parameter reached
    (void)path.spline.evaluate(std::fmax(0.0f, std::fmin(1.0f, c.reached)), expected);
    EXPECT_EQ(point.z, expected.z) << c.what;
    if (!std::isnan(c.z)) {
      EXPECT_NEAR(point.z, c.z, 1e-3f) << c.what;
    }
  }
  SplineAnimationComponent single;
  const KtVector4 one{1.0f, 2.0f, 3.0f, 1.0f};
  ASSERT_EQ(single.setKnots(&one, 1), 0);
  EXPECT_EQ(single.getTotalLength(), 0.0f);
  KtVector4 at{7.0f, 7.0f, 7.0f, 1.0f};
  EXPECT_FALSE(single.evaluate(0.5f, at)) << "one knot is no path";
  EXPECT_EQ(single.advance(0.0f, 1.0f, at), 0.0f);
  EXPECT_EQ(at.y, 7.0f);
}

class KartSplineJump : public KartTestWorld {
protected:
  KartSplineJump() { programTrack = true; }
  void SetUp() override {
    KartTestWorld::SetUp();
    useCollisionTuning();
    useDrivingTuning();
    race.raceFlowState = 4;
  }
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    KartTestWorld::TearDown();
  }
  // Kart 0 at rest on the last straight, dz metres from its start line, facing +z.
  Kart* placeOnStraight(float dz) {
    Kart* kart = karts[0] != nullptr ? karts[0] : spawn(0, &entrants[0]);
    if (kart == nullptr) return nullptr;
    KtMatrix4 m;
    m.col[3] = {KtKartCircuit::kRadius, 0.5f, dz, 1.0f};
    kart->reset(m, true);
    return kart;
  }
  static uint32_t sends() { return NetSendLog::get().count; }
  LoopbackNetworkHub hub{1};
  NetworkMessaging host{&hub, 1};
};

TEST_F(KartSplineJump, TheTriggerNeedsItsSiblingsAndItsDuration) {
  const char* const kTemplates =
      "<templates count=\"2\">\n"
      "  <template name=\"NoPath\"><components size=\"3\"><component name=\"root\" type=\"WorldObject\">"
      "<component name=\"zone\" type=\"SplineJmpTrigr\"/><component name=\"path\" type=\"SplineAnimation\"/></component></components>"
      "<defaults><values name=\"path\"><value name=\"knotCount\" type=\"int32\" value=\"1\"/>"
      "<value name=\"knot0\" type=\"vector3\" value=\"0,0,0\"/></values>"
      "<values name=\"zone\"><value name=\"jumpDuration\" type=\"float\" value=\"1.0\"/></values></defaults></template>\n"
      "  <template name=\"NoDuration\"><components size=\"3\"><component name=\"root\" type=\"WorldObject\">"
      "<component name=\"zone\" type=\"SplineJmpTrigr\"/><component name=\"path\" type=\"SplineAnimation\"/></component></components>"
      "<defaults><values name=\"path\"><value name=\"knotCount\" type=\"int32\" value=\"1\"/>"
      "<value name=\"knot0\" type=\"vector3\" value=\"0,0,0\"/></values></defaults></template>\n"
      "</templates>\n";
  KtMemoryReadStream stream(kTemplates, static_cast<uint32_t>(std::strlen(kTemplates)));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  ASSERT_EQ(reader.begin(), 0);
  ASSERT_EQ(defs.readTemplatesXml(reader, added), 0);
  (void)reader.end();
  const char* const kInstances =
      "<instances count=\"2\">\n"
      "  <instance name=\"A\" template=\"NoPath\" uniqueid=\"00000000000000000000000000000301\"><overrides/></instance>\n"
      "  <instance name=\"B\" template=\"NoDuration\" uniqueid=\"00000000000000000000000000000302\"><overrides/></instance>\n"
      "</instances>\n";
  KtGameObjectInstances placed(&KtMemorySystem::getDefault());
  KtMemoryReadStream instances(kInstances, static_cast<uint32_t>(std::strlen(kInstances)));
  KtXmlReader instanceReader(&instances, &KtMemorySystem::getDefault(), 4096);
  ASSERT_EQ(instanceReader.begin(), 0);
  ASSERT_EQ(placed.readXml(instanceReader), 0);
  (void)instanceReader.end();
  ASSERT_EQ(placed.getCount(), 2u);
  // no StaticPhysics sibling in either, and the second lacks "jumpDuration": both refused
  for (uint32_t i = 0; i < 2; ++i) {
    KtGameComponentHierarchy* root = nullptr;
    EXPECT_EQ(defs.createInstance(*placed.getDefinition(i), root), KtErr::kBadNumber) << i;
    if (root != nullptr) objects.push_back(root);
  }
}

// Driven at the ramp, kart 0 meets the trigger at its top and follows the path high over the
// straight: once past the trigger zone, in the air, the jump runs on, and it ends only on the
// ground, past the path's end.
TEST_F(KartSplineJump, AKartRidesThePathAndLands) {
  ASSERT_NE(spawnSplineJump(), nullptr);
  Kart* kart = placeOnStraight(-124.0f);
  ASSERT_NE(kart, nullptr);
  bool started = false, ended = false, leftTheZoneInTheAir = false;
  float highest = -1e9f, landedAt = 0.0f;
  for (int step = 0; step < 600 && !ended; ++step) {
    pedals(kart, 1.0f, 0.0f, 0.0f);
    drive(kDt);
    const KtVector4 p = kart->getPhysics().getTransform().col[3];
    if (!started) {
      started = kart->isOnJumpSpline();
      continue;
    }
    highest = std::fmax(highest, p.y);
    leftTheZoneInTheAir = leftTheZoneInTheAir || (kart->getPhysics().inAir != 0 && p.z > -100.0f);
    if (kart->getPhysics().inAir != 0) {
      EXPECT_TRUE(kart->isSplineJumpActive()) << "in the air at z " << p.z;
    }
    if (!kart->isSplineJumpActive()) {
      ended = true;
      landedAt = p.z;
      EXPECT_EQ(kart->getPhysics().inAir, 0) << "the jump ends on the ground";
    }
  }
  EXPECT_TRUE(started) << "the trigger handed over its path";
  EXPECT_TRUE(leftTheZoneInTheAir);
  EXPECT_TRUE(ended);
  EXPECT_GT(highest, 3.5f) << "the kart flew the arc";
  EXPECT_GT(landedAt, -70.0f) << "and came down at the path's end";
  EXPECT_EQ(kart->getSplineJumpSpline(), nullptr);
  EXPECT_FALSE(kart->isOnJumpSpline());
}

TEST_F(KartSplineJump, TheRecordTellsThePeersOnlyOfChanges) {
  StraightPath path;
  Kart* kart = placeOnStraight(-40.0f);
  ASSERT_NE(kart, nullptr);
  NetworkMessaging::install(&host);
  const uint32_t before = sends();
  kart->startSplineJump(&path.spline, 2.0f, false);
  EXPECT_TRUE(kart->isSplineJumpActive());
  EXPECT_TRUE(kart->isOnJumpSpline());
  EXPECT_EQ(sends(), before + 1);
  EXPECT_EQ(NetSendLog::get().last()->message.category, 20u);
  EXPECT_EQ(NetSendLog::get().last()->message.id, 11u);
  kart->startSplineJump(&path.spline, 3.0f, false);
  EXPECT_EQ(sends(), before + 1) << "touching again only refreshes";
  EXPECT_EQ(KartTestAccess::splineJumpDuration(*kart), 3.0f);
  kart->startSplineJump(nullptr, 0.0f, false);
  EXPECT_TRUE(kart->isSplineJumpActive()) << "handed back: the jump runs on until the landing";
  EXPECT_FALSE(kart->isOnJumpSpline());
  EXPECT_EQ(sends(), before + 2);
  kart->setLocal(false);
  kart->startSplineJump(&path.spline, 2.0f, false);
  EXPECT_FALSE(kart->isOnJumpSpline()) << "a replica ignores the trigger";
  kart->setRemoteInputFlags(true, true);
  EXPECT_TRUE(kart->isOnJumpSpline()) << "its flags come from the network";
  kart->setLocal(true);
}

// The following step on a straight 20 m path along +z, the kart at its start.
class KartSplineFollow : public KartSplineJump {
protected:
  void SetUp() override {
    KartSplineJump::SetUp();
    kart = placeOnStraight(-40.0f);
    ASSERT_NE(kart, nullptr);
    const KtVector4 start = kart->getPhysics().getTransform().col[3];
    const KtVector4 knots[] = {start, Utils::add(start, KtVector4{0.0f, 0.0f, 10.0f, 0.0f}), Utils::add(start, KtVector4{0.0f, 0.0f, 20.0f, 0.0f})};
    KtVector4 points[3];
    for (int i = 0; i < 3; ++i) points[i] = KtVector4{knots[i].x, knots[i].y, knots[i].z, 1.0f};
    ASSERT_EQ(path.setKnots(points, 3), 0);
    kart->getHandling().localVelocity = KtVector4{3.0f, 0.0f, 4.0f, 0.0f};
  }
  Kart* kart = nullptr;
  SplineAnimationComponent path;
};

TEST_F(KartSplineFollow, ADurationSetsTheSpeedAndZeroTakesTheKartsOwn) {
  const struct Case {
    float duration, speed;
  } kCases[] = {{2.0f, 10.0f}, {0.0f, 5.0f}};  // 20 m over 2 s; |(3, 4)| = 5
  for (const Case& c : kCases) {
    kart->clearSplineJump();
    kart->startSplineJump(&path, c.duration, false);
    const KtVector4 from = kart->getPhysics().getTransform().col[3];
    kart->getHandling().stepSplineJump(kDt);
    EXPECT_FLOAT_EQ(kart->getHandling().splineJumpSpeed, c.speed) << c.duration;
    // toward the path's point c.speed * dt on, the offset from the path's start kept
    KtVector4 start, point;
    (void)path.evaluate(0.0f, start);
    (void)path.advance(0.0f, c.speed * kDt, point);
    EXPECT_NEAR(kart->getPhysics().getLinearVelocity().z, (point.z - start.z) / kDt, 1e-2f) << c.duration;
    EXPECT_NEAR(from.z, start.z, 1e-4f);
    EXPECT_EQ(kart->getPhysics().getGravityScale(), 0.0f);
  }
}

// With the fade-off curve 1 at 0 and 0 at the 2 m limit: steering back toward the path goes at
// full speed wherever the kart is; steering away slows with the distance and stops at 2 m.
TEST_F(KartSplineFollow, SteeringAwayFadesAndStopsAtTheLimit) {
  kart->startSplineJump(&path, 2.0f, false);
  kart->getHandling().stepSplineJump(kDt);  // the first step: offset 0, side (-1, 0, 0) for +z
  KartHandling& h = kart->getHandling();
  ASSERT_NEAR(h.splineJumpSide.x, -1.0f, 1e-4f);
  const struct Case {
    const char* what;
    float offset;  // along the side axis before the step
    float steer;
    float moved;   // along the side axis (4 m/s at full speed)
  } kCases[] = {
      {"away from the path at it: full speed", 0.0f, 1.0f, 4.0f * kDt},
      {"away halfway out: half", 1.0f, 1.0f, 2.0f * kDt},
      {"back toward it from halfway: full", 1.0f, -1.0f, -4.0f * kDt},
      {"back toward it from the limit: full", -2.0f, 1.0f, 4.0f * kDt},
  };
  for (const Case& c : kCases) {
    h.splineJumpParameter = 0.2f;
    h.splineJumpOffset = Utils::scale(h.splineJumpSide, c.offset);
    h.steerInput = c.steer;
    h.stepSplineJump(kDt);
    EXPECT_NEAR(Utils::dot(h.splineJumpOffset, h.splineJumpSide) - c.offset, c.moved, 1e-4f) << c.what;
  }
  h.splineJumpParameter = 0.2f;
  h.splineJumpOffset = Utils::scale(h.splineJumpSide, 2.5f);
  h.steerInput = 1.0f;
  h.stepSplineJump(kDt);
  EXPECT_NEAR(Utils::dot(h.splineJumpOffset, h.splineJumpSide), 2.0f, 1e-4f) << "held at the maximum lateral distance";
}

TEST_F(KartSplineFollow, TheEndSetsTheExitVelocityThenHandsThePathBack) {
  kart->startSplineJump(&path, 2.0f, false);
  KartHandling& h = kart->getHandling();
  h.stepSplineJump(kDt);
  h.splineJumpParameter = 0.995f;  // the next step crosses the end
  h.stepSplineJump(kDt);
  EXPECT_GE(h.splineJumpParameter, 1.0f);
  KtVector4 q1, q0;
  (void)path.evaluate(0.999f, q1);
  (void)path.advance(0.999f, -10.0f * kDt, q0);
  EXPECT_NEAR(kart->getPhysics().getLinearVelocity().z, (q1.z - q0.z) / kDt, 1e-3f) << "the path's direction and speed at its end";
  EXPECT_GT(kart->getPhysics().getLinearVelocity().z, 0.0f);
  EXPECT_TRUE(kart->isOnJumpSpline());
  h.stepSplineJump(kDt);
  EXPECT_FALSE(kart->isOnJumpSpline()) << "the next step hands the path back";
  EXPECT_TRUE(kart->isSplineJumpActive());
}

TEST_F(KartSplineFollow, NoPathOrNoTimeClearsTheFollowing) {
  KartHandling& h = kart->getHandling();
  for (int i = 0; i < 2; ++i) {
    kart->startSplineJump(&path, 2.0f, false);
    h.stepSplineJump(kDt);
    ASSERT_GT(h.splineJumpTime, 0.0f);
    if (i == 0) {
      KartTestAccess::splineJumpSpline(*kart) = nullptr;
      h.stepSplineJump(kDt);
    } else {
      h.stepSplineJump(0.0f);
    }
    EXPECT_EQ(h.splineJumpTime, 0.0f);
    EXPECT_EQ(h.splineJumpSpeed, 0.0f);
    EXPECT_EQ(h.splineJumpParameter, 0.0f);
    EXPECT_EQ(Utils::length(h.splineJumpOffset), 0.0f);
  }
}
} // namespace
