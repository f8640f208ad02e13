// Projectile bodies on the test circuit: one steered by the route line laps at 40 units per
// second, one that adds the chase closes on a scripted kart, and one driven by the racing-line
// tracker keeps to the line. The bodies move by their velocities each 1/60 s frame.
#include "race_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "kt_kart_circuit.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/utils/utils.h"
#include "weapons/steering/ai_spline_tracker.h"
#include "weapons/steering/projectile_steering.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <string>

namespace {
// Yaw only, measured from +z: v = (1, 0, 0) gives heading pi/2 and about (0, 0.707, 0, 0.707).
// Climb is ignored, and a zero v gives the identity.
KtQuaternion facing(const KtVector4& v) {
  const float heading = std::atan2(v.x, v.z);
  return KtQuaternion{0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)};
}
KtVector4 centreAt(float s, float lift) {
  const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
  return KtVector4{f.x, f.y + lift, f.z, 1.0f};
}
KtVector4 forwardAt(float s) {
  const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
  return KtVector4{f.fx, 0.0f, f.fz, 0.0f};
}
} // namespace

class ProjectileBodies : public RaceTestWorld {
protected:
  // The steering values are loaded through static calls, so they would outlive this fixture if
  // they were not dropped here.
  void TearDown() override {
    ProjectileSteeringValues::forget();
    RaceTestWorld::TearDown();
  }
  // The slot's bit joins those set by earlier calls, and the whole mask is written out again:
  // slots 0, 1 and 2 in turn give 1, 3 and 7.
  void law(const char* name, int slot, float time, float minimum, float maximum) {
    const std::string base = std::string("weapon_debug.homingprojectile.SteeringVelocity_") + std::to_string(slot) + ".";
    mask |= 1u << slot;
    setMask("weapon_debug.homingprojectile._SteeringVelocity_instancebitmask0_", mask);
    setTyped((base + "_metadata_").c_str(), GameValueCode::kString, name);
    setValue((base + "timetoact").c_str(), std::to_string(time).c_str());
    setValue((base + "smoothingblend").c_str(), "1.0");
    setValue((base + "limitmin").c_str(), std::to_string(minimum).c_str());
    setValue((base + "limitmax").c_str(), std::to_string(maximum).c_str());
  }
  // The route laws at exactly 40, the chase up to 45, a look-ahead of 10.
  void useProjectileTuning() {
    // Equal limits pin the speed, which lets the lap test ask for a length of 40 in every frame.
    law("SplineSteering", 0, 0.1f, 40.0f, 40.0f);
    law("ShortcutSplineSteering", 1, 0.1f, 40.0f, 40.0f);
    law("TargetSteering", 2, 0.1f, 0.0f, 45.0f);
    setValue("weapon_debug.homingprojectile.lookahead", "10.0");
    setValue("weapon_debug.homingprojectile.closingspeed", "1.0");
  }
  uint32_t mask = 0;
};

TEST_F(ProjectileBodies, ABodyOnTheRouteLineLapsAt40) {
  useProjectileTuning();
  publishValues();
  ProjectileSteeringValues::load(values.get());
  buildCircuitRoute();
  buildCircuitLine();
  TrackSpace* space = trackSpaces->getTrackSpace(0);
  SplineSteering steering;
  steering.trackSpace = space;
  KtVector4 p = centreAt(10.0f, 0.5f);
  KtVector4 v = Utils::scale(forwardAt(10.0f), 40.0f);
  const float lap = KtKartCircuit::length();
  KtMatrix4 at;
  at.col[3] = p;
  float previous = space->getTrackDistance(at, nullptr), travelled = 0.0f;
  int frames = 0;
  // The limit is a lap's time at 40 plus 5%: a lap of 400 takes 10 s or 600 frames, so a stuck
  // body stops the loop at about 630.
  for (; frames < static_cast<int>(lap / 40.0f * 60.0f * 1.05f) && travelled < lap; ++frames) {
    steering.update(kStep, p, facing(v), v, nullptr, nullptr, 0);
    v = steering.velocity;
    ASSERT_NEAR(Utils::length(v), 40.0f, 1e-3f) << "frame " << frames;
    p = Utils::add(p, Utils::scale(v, kStep));
    p.w = 1.0f;
    at.col[3] = p;
    ASSERT_NE(space->findVolumeAt(p, steering.volume, 0), nullptr) << "left the route at frame " << frames;
    const float now = space->getTrackDistance(at, steering.volume);
    float step = now - previous;
    // With a lap of 400, going from 399.5 to 0.2 gives -399.3, below -200, and adding the lap
    // makes it 0.7. A small step backwards is left alone and takes away from travelled.
    if (step < -0.5f * lap) step += lap;  // over the start line
    travelled += step;
    previous = now;
  }
  EXPECT_GE(travelled, lap) << "a lap within 5% of its time at 40";
  // the lap is the same run to run: its last position and velocity (bumped only with a reason
  // given in the commit: the law, the route steering or the test circuit moved)
  uint64_t hash = 1469598103934665603ull;
  // The raw bytes of p and then v are mixed in, w included, so even a last-bit difference in one
  // float changes the hash.
  for (const KtVector4* q : {&p, &v}) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(q);
    for (size_t i = 0; i < sizeof(KtVector4); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  EXPECT_EQ(hash, 0x9a55192c6158ce00ull) << std::hex << hash;
  // travelled counts distance along the route, not the body's own path, so cutting the inside of
  // bends would finish early; for a lap of 400 the floor is about 570 frames.
  EXPECT_GT(frames, static_cast<int>(lap / 40.0f * 60.0f * 0.95f)) << "and not faster than 40 along the route";
}

TEST_F(ProjectileBodies, ABodyChasingAScriptedKartClosesOnIt) {
  useProjectileTuning();
  useDrivingTuning();
  ProjectileSteeringValues::load(values.get());
  buildCircuitRoute();
  buildCircuitLine();
  spawnRace(20261213u);
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  steps(60);  // the field gets going
  Kart* chased = raceKarts[1];
  SplineSteering route;
  route.trackSpace = trackSpaces->getTrackSpace(0);
  TargetSteering chase;
  chase.target = chased;
  const KtMatrix4 kart = chased->getPhysics().getTransform();
  KtVector4 p = Utils::sub(kart.col[3], Utils::scale(kart.col[2], 30.0f));
  p.y += 0.5f, p.w = 1.0f;
  KtVector4 v = Utils::scale(kart.col[2], 40.0f);
  float nearest = 1e9f;
  for (int frame = 0; frame < 60 * 6 && nearest > 3.0f; ++frame) {
    // Both laws get the same p and v before either result is used. closeness then weighs them: 1
    // is all route, 0 all chase, 0.25 a quarter route and three quarters chase.
    route.update(kStep, p, facing(v), v, nullptr, chased, 0);
    chase.update(kStep, p, facing(v), v, nullptr);
    // far off the route's line leads; near, the chase
    v = Utils::add(Utils::scale(route.velocity, chase.closeness), Utils::scale(chase.velocity, 1.0f - chase.closeness));
    p = Utils::add(p, Utils::scale(v, kStep));
    p.w = 1.0f;
    // The body has already moved, so the world steps here to bring the kart to the end of the same
    // frame before the gap is measured.
    step();
    nearest = std::fmin(nearest, Utils::length(Utils::sub(chased->getPhysics().getTransform().col[3], p)));
  }
  EXPECT_LE(nearest, 3.0f) << "within 3 m of the kart it chases";
}

TEST_F(ProjectileBodies, ATrackerDrivenBodyKeepsToTheRacingLine) {
  setValue("weapon.utilities.ai_spline_tracker.joinLookahead", "10.0");
  setValue("weapon.utilities.ai_spline_tracker.velocityLookahead", "6.0");
  setValue("weapon.utilities.ai_spline_tracker.feelerDepth", "2.0");
  setValue("weapon.utilities.ai_spline_tracker.targetAboveGroundDist", "0.5");
  setValue("weapon.utilities.ai_spline_tracker.onSplineThreshold", "1.5");
  useDrivingTuning();
  buildCircuitRoute();
  buildCircuitLine();
  AiSplineTracker tracker(world.get());
  tracker.trackSpaceSystem = trackSpaces.get();
  KtMatrix4 at;
  const KtKartCircuit::Frame f = KtKartCircuit::centre(50.0f);
  at.col[0] = {f.fz, 0.0f, -f.fx, 0.0f};
  at.col[2] = forwardAt(50.0f);
  // The body starts 3 to the side of the centre, twice the onSplineThreshold of 1.5, so that the
  // tracker has a line to join.
  at.col[3] = Utils::add(centreAt(50.0f, 0.5f), Utils::scale(at.col[0], 3.0f));
  at.col[3].w = 1.0f;
  tracker.join(at);
  ASSERT_EQ(tracker.joined, 1);
  int onLineFrames = 0;
  float worst = 0.0f;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    tracker.step(at, 30.0f);
    ASSERT_NEAR(Utils::length(tracker.velocity), 30.0f, 1e-3f) << "frame " << frame;
    at.col[3] = Utils::add(at.col[3], Utils::scale(tracker.velocity, kStep));
    at.col[3].w = 1.0f;
    at.col[2] = Utils::normalise(KtVector4{tracker.velocity.x, 0.0f, tracker.velocity.z, 0.0f});
    at.col[0] = KtVector4{at.col[2].z, 0.0f, -at.col[2].x, 0.0f};
    // The count goes up only on the spline and does not restart after a gap. Its first 60 frames
    // are left out of worst, so settling onto the line is not measured.
    if (tracker.onSpline != 0 && ++onLineFrames > 60) worst = std::fmax(worst, std::sqrt(tracker.lateralDistanceSquared));
  }
  // Of 720 frames at least 601 must be on the line, which also proves that worst was measured and
  // is not just its starting 0.
  EXPECT_GT(onLineFrames, 60 * 10) << "on the line within two seconds";
  EXPECT_LT(worst, 1.5f) << "and within 1.5 m of it over straights and bends";
}

TEST_F(ProjectileBodies, WithTheGroundProbeTheAimSitsAboveTheRoadUnderTheLine) {
  useProjectileTuning();
  setValue("weapon_debug.ricochetprojectile.stickytargetheight", "0.75");
  useDrivingTuning();
  ProjectileSteeringValues::load(values.get());
  buildCircuitRoute();
  buildCircuitLine();
  const struct Case {
    const char* what;
    const char* depth;  // of the probe below the line
    uint8_t onGround;
  } kCases[] = {{"the probe reaches the road", "4.0", 1}, {"too short a probe: on along the velocity", "0.0", 0}};
  for (const Case& c : kCases) {
    setValue("weapon_debug.homingprojectile.contactsplinedepth", c.depth);
    // Each case publishes and loads again after its setValue, and its own SplineSteering below
    // starts with nothing kept from the case before.
    publishValues();
    ProjectileSteeringValues::load(values.get());
    SplineSteering steering;
    steering.trackSpace = trackSpaces->getTrackSpace(0);
    const KtVector4 p = centreAt(20.0f, 2.0f);
    const KtVector4 v = Utils::scale(forwardAt(20.0f), 40.0f);
    steering.update(kStep, p, facing(v), v, world.get(), nullptr, 1);
    EXPECT_EQ(steering.onGround, c.onGround) << c.what;
    if (c.onGround != 0) {
      // The body is at 20 and the look-ahead is 10, so the road is compared with the centre at 30.
      EXPECT_NEAR(steering.groundPoint.y, centreAt(30.0f, 0.0f).y, 0.3f) << c.what << ": the road under the look-ahead";
      EXPECT_NEAR(steering.targetPoint.y, steering.groundPoint.y + 0.75f, 0.05f) << c.what;
    } else {
      // With no ground found the aim is one frame's travel ahead, about 0.67 at 40; its height is
      // not checked.
      EXPECT_NEAR(steering.targetPoint.x, p.x + v.x * kStep, 1e-4f) << c.what;
      EXPECT_NEAR(steering.targetPoint.z, p.z + v.z * kStep, 1e-4f) << c.what;
    }
  }
}
