// The projectile steering: the velocity law as a table; thrust off the track and along a
// touched surface; route-line following on a ring (look-ahead wrapping both ways, the corner
// factor, a chased kart's shortcut, a broken result) and the chase of a kart.
#include "kart_test_world.h"

#include "ai/spline.h"
#include "base/core/kt_error.h"
#include "support/kt_capture_log.h"
#include "framework/gamevalues/game_value.h"
#include "game/track/track_space_fixture.h"
#include "support/kt_test_step.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/utils/utils.h"
#include "weapons/steering/projectile_steering.h"
#include "weapons/steering/steering_velocity.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using track_test::onCircle;
using track_test::tangent;

namespace {
constexpr float kPi = 3.14159265f;
using kt_test::kDt;

KtVector4 at(float x, float y, float z) { return KtVector4{x, y, z, 1.0f}; }
KtVector4 dir(float x, float y, float z) { return KtVector4{x, y, z, 0.0f}; }
// A quaternion turning +z (forward) onto the horizontal heading a (atan2(x, z)).
KtQuaternion facing(float heading) { return KtQuaternion{0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)}; }
} // namespace

TEST(SteeringVelocityLaw, HoldsTheChangeBetweenItsLimitsAndBlendsWithTheOldVelocity) {
  // The change is (target - position) / time plus the velocity to match minus the old velocity,
  // cut to the maximum and then raised to the minimum. The result is blend times this change plus
  // (1 - blend) times the old velocity. In the last row the two velocities of 8 cancel, the change
  // is 40 along x, and 0.25 * 40 = 10 with 0.75 * 8 = 6 gives (10, 0, 6). In the first row 1e-8
  // squared is 1e-16, below 2^-46 (about 1.4e-14).
  const struct Case {
    const char* what;
    KtVector4 target, velocity, targetVelocity;
    float time, maximum, minimum, blend;
    KtVector4 expected;
  } kCases[] = {
      {"a change below 2^-46 squared stays zero, the minimum left alone", at(1e-8f, 0, 0), {}, {}, 1, 100, 20, 1, {}},
      {"pulled in the time to act", at(10, 0, 0), {}, {}, 0.5f, 100, 0, 1, dir(20, 0, 0)},
      {"above the maximum: cut to it", at(300, 0, 0), {}, {}, 1, 100, 20, 1, dir(100, 0, 0)},
      {"below the minimum: raised to it", at(5, 0, 0), {}, {}, 1, 100, 20, 1, dir(20, 0, 0)},
      {"both apply (15 is above 10 and below 20): the minimum wins", at(15, 0, 0), {}, {}, 1, 10, 20, 1, dir(20, 0, 0)},
      {"the velocity to match counts", at(0, 0, 0), {}, dir(0, 30, 0), 1, 100, 0, 1, dir(0, 30, 0)},
      {"blended with the old velocity", at(40, 0, 0), dir(0, 0, 8), dir(0, 0, 8), 1, 100, 20, 0.25f, dir(10, 0, 6)},
  };
  for (const Case& c : kCases) {
    KtVector4 velocity = c.velocity;
    velocity.w = 5.0f;  // w of the inputs never reaches the result
    KtVector4 out{9, 9, 9, 9};
    SteeringVelocity::solve(at(0, 0, 0), velocity, c.target, c.targetVelocity, c.time, c.maximum, c.minimum, c.blend, out);
    EXPECT_NEAR(out.x, c.expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(out.y, c.expected.y, 1e-4f) << c.what;
    EXPECT_NEAR(out.z, c.expected.z, 1e-4f) << c.what;
    EXPECT_EQ(out.w, 0.0f) << c.what;
  }
}

TEST(CatmullRom, RunsFromTheSecondPointToTheThird) {
  // The outer two points only shape the curve between the inner ones. Their own coordinates, such
  // as the 7 in z, must not show at the ends, which are hit exactly.
  const KtVector4 p[4] = {at(-10, 0, 0), at(0, 0, 0), at(10, 5, 0), at(20, 0, 7)};
  KtVector4 out;
  evaluateCatmullRom(out, 0.0f, p[0], p[1], p[2], p[3]);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.w, 1.0f);
  evaluateCatmullRom(out, 1.0f, p[0], p[1], p[2], p[3]);
  EXPECT_EQ(out.x, 10.0f);
  EXPECT_EQ(out.y, 5.0f);
  EXPECT_EQ(out.z, 0.0f);
}

// The fixture holds one steering for the route tests, the lines it follows and the tuning's masks.
// A test sets values through law() and value(), makes them count with publish(), and gives the
// steering a track space and line before it calls update().
class ProjectileSteering : public KartTestWorld {
protected:
  static constexpr float kRadius = 50.0f;
  static constexpr uint32_t kVolumes = 32;

  // The loaded tuning is not tied to one steering object, so it is dropped here before it can
  // reach the next test. The lines go before the world, because they are filed in the volumes of
  // its track.
  void TearDown() override {
    ProjectileSteeringValues::forget();
    lines.clear();
    KartTestWorld::TearDown();
  }
  // One law's four values under instance slot of a collection with names.
  void law(const char* path, int slot, const char* name, float time, float blend, float minimum, float maximum) {
    const std::string base = std::string(path) + ".SteeringVelocity_" + std::to_string(slot) + ".";
    // The bits add up per collection: slot 0 and then slot 1 give 1 and then 3, so the second law
    // does not switch off the first.
    masks[path] |= 1u << slot;
    setMask((std::string(path) + "._SteeringVelocity_instancebitmask0_").c_str(), masks[path]);
    // The name tells the laws apart, not the slot: slot 0 holds SplineSteering in some tests and
    // TargetSteering in others.
    setTyped((base + "_metadata_").c_str(), GameValueCode::kString, name);
    setValue((base + "timetoact").c_str(), std::to_string(time).c_str());
    setValue((base + "smoothingblend").c_str(), std::to_string(blend).c_str());
    setValue((base + "limitmin").c_str(), std::to_string(minimum).c_str());
    setValue((base + "limitmax").c_str(), std::to_string(maximum).c_str());
  }
  void value(const char* name, float v) { setValue(name, std::to_string(v).c_str()); }
  void publish() {
    publishValues();
    ProjectileSteeringValues::load(values.get());
  }
  // The ring of buildRing with its line through the volumes' starts (closed on its first),
  // going round with the angle; the steering's track space.
  TrackSpace* ringWithLine() {
    // A side of the 32-sided ring is 2 * 50 * sin(pi / 32), about 9.8, so the whole way round is
    // about 313.7, slightly less than the circle's 314.2.
    TrackSpace* space = buildRing(kVolumes, 2.0f * kRadius * static_cast<float>(kVolumes) * std::sin(kPi / kVolumes));
    TrackSpaceVolumeList* route = space->findVolumeList(TrackSpaceVolumeList::kMain, 0);
    std::vector<KtVector4> points;
    for (TrackSpaceVolume* v : route->volumes) points.push_back(v->getStartTransform().col[3]);
    points.push_back(points.front());
    route->powerupLine = line(*space, points);
    steering.trackSpace = space;
    return space;
  }
  // A line through points filed in the grid of space's volumes.
  Spline* line(TrackSpace& space, const std::vector<KtVector4>& points) {
    // Held by pointer, so that adding a second line can grow the vector without moving the first,
    // whose address a volume list keeps.
    lines.push_back(std::make_unique<Spline>(&KtMemorySystem::getDefault()));
    std::vector<KtVector3> knots;
    for (const KtVector4& p : points) knots.push_back(KtVector3{p.x, p.y, p.z, 0.0f});
    lines.back()->buildSegments(knots.data(), static_cast<uint32_t>(knots.size()));
    EXPECT_TRUE(lines.back()->setVolumeRange(&space, nullptr, nullptr));
    return lines.back().get();
  }
  // The standard tuning of these tests: a look-ahead of 10, laws that pull onto the aim point
  // within 0.1 s at exactly 40 units per second.
  void useSplineTuning() {
    // An equal minimum and maximum give every change that is not close to zero a length of 40, and
    // a blend of 1 drops the old velocity.
    law("weapon_debug.homingprojectile", 0, "SplineSteering", 0.1f, 1.0f, 40.0f, 40.0f);
    law("weapon_debug.homingprojectile", 1, "ShortcutSplineSteering", 0.1f, 1.0f, 40.0f, 40.0f);
    value("weapon_debug.homingprojectile.lookahead", 10.0f);
    publish();
  }

  SplineSteering steering;
  std::vector<std::unique_ptr<Spline>> lines;
  std::map<std::string, uint32_t> masks;
};

TEST_F(ProjectileSteering, WithoutAVolumeItFliesOnAlongItsFacingHeldBetween20And100) {
  // The expected speeds fit ten times the front distance: 3 gives 30, 1 gives 10 and is raised to
  // 20, 50 gives 500 and is cut to 100.
  const struct Case {
    float frontDistance, speed;
  } kCases[] = {{3.0f, 30.0f}, {1.0f, 20.0f}, {50.0f, 100.0f}};
  for (const Case& c : kCases) {
    value("weapon_debug.ricochetprojectile.contactfrontdistance", c.frontDistance);
    publish();
    ThrustSteering thrust;
    // The facing is +x while the old velocity points along +z, so the zero expected in z shows
    // that the facing sets the direction in mode 1.
    thrust.update(0.0f, kDt, at(0, 1, 0), facing(kPi / 2), dir(0, 0, 3), nullptr, 1);
    EXPECT_NEAR(thrust.velocity.x, c.speed, 1e-3f) << c.frontDistance;
    EXPECT_NEAR(thrust.velocity.z, 0.0f, 1e-3f) << c.frontDistance;
    // the same through the route steering, which has no track to follow
    SplineSteering lost;
    lost.update(kDt, at(0, 1, 0), facing(kPi / 2), dir(0, 0, 3), nullptr, nullptr, 0);
    EXPECT_NEAR(lost.velocity.x, c.speed, 1e-3f) << c.frontDistance;
  }
  ThrustSteering still;
  still.update(0.0f, kDt, at(0, 0, 0), facing(0.0f), dir(0, 0, 0), nullptr, 0);
  EXPECT_EQ(Utils::length(still.velocity), 0.0f) << "no velocity in mode 0: no direction, and nothing is raised";
}

TEST_F(ProjectileSteering, InContactThrustRunsAlongTheTouchedSurface) {
  // A maximum of 0 cuts the law's change to nothing, so what the rows measure is the thrust's own
  // speed of 30 along the surface.
  law("weapon_debug.ricochetprojectile", 0, "ThrustSteering", 1000.0f, 1.0f, 0.0f, 0.0f);
  value("weapon_debug.ricochetprojectile.contactfrontdistance", 1.0f);
  publish();
  // The expected direction equals the sideways axis (1, 0, 0) crossed with the normal. For the
  // slope's (0, 0.8, -0.6) that is (0, 0.6, 0.8), so a speed of 30 gives 18 up and 24 ahead; a
  // normal lying on that axis leaves nothing.
  const struct Case {
    const char* what;
    KtVector4 normal, along;
  } kCases[] = {
      {"flat ground: straight on", dir(0, 1, 0), dir(0, 0, 1)},
      {"a slope rising ahead: up it", dir(0, 0.8f, -0.6f), dir(0, 0.6f, 0.8f)},
      {"a wall to the left is followed, its side ignored", dir(1, 0, 0), dir(0, 0, 0)},
  };
  for (const Case& c : kCases) {
    SteeringContact contact{at(0, 0, 0), c.normal, 1};
    ThrustSteering thrust;
    thrust.speed = 30.0f;
    thrust.contact = &contact;
    thrust.update(0.0f, kDt, at(0, 0.5f, 0), facing(0.0f), dir(0, 0, 0), nullptr, 1);
    EXPECT_NEAR(thrust.velocity.x, c.along.x * 30.0f, 0.05f) << c.what;
    EXPECT_NEAR(thrust.velocity.y, c.along.y * 30.0f, 0.05f) << c.what;
    EXPECT_NEAR(thrust.velocity.z, c.along.z * 30.0f, 0.05f) << c.what;
  }
}

TEST_F(ProjectileSteering, TheLookAheadWrapsPastTheEndOfTheRouteAndFromItsStartWhenReversed) {
  useSplineTuning();
  ringWithLine();
  const Spline& ring = *lines.front();
  // With radius 50 and a look-ahead of 10, angle 1 is 50 along the line and the aim is at 60. An
  // angle 0.1 short of the full turn is 5 before the end, so the aim is 5 past the start. Reversed
  // from 5, the aim is 5 before the end.
  const struct Case {
    const char* what;
    float angle;      // where on the ring (radians round from the line's start)
    uint8_t reversed;
    float along;      // the sampled point's distance along the line
  } kCases[] = {
      {"ahead within the line", 1.0f, 0, 1.0f * kRadius + 10.0f},
      {"past the end onto the start", 2.0f * kPi - 0.1f, 0, 10.0f - 0.1f * kRadius},
      {"reversed before the start onto the end", 0.1f, 1, 0.1f * kRadius - 10.0f},
  };
  for (const Case& c : kCases) {
    steering.reset();
    steering.reversed = c.reversed;
    steering.followReversed = 1;
    // The ring's tangent at angle a is (-sin a, cos a) in x and z. Its atan2 gives the heading,
    // and half a turn is added for the flight backwards.
    const float heading = std::atan2(-std::sin(c.angle), std::cos(c.angle)) + (c.reversed ? kPi : 0.0f);
    const KtVector4 flight = Utils::scale(tangent(c.angle), c.reversed ? -40.0f : 40.0f);
    steering.update(kDt, onCircle(kRadius, c.angle, 0.5f), facing(heading), flight, nullptr, nullptr, 0);
    // fmod keeps the sign of its first argument, so the length is added first: -5 becomes about
    // 308.7 instead of staying negative.
    float wrapped = std::fmod(c.along + ring.getLength(), ring.getLength());
    const KtVector4 expected = onCircle(kRadius, wrapped / kRadius);
    // the line cuts the ring's corners: its distances run a little behind the arc's
    EXPECT_NEAR(steering.splinePoint.x, expected.x, 1.5f) << c.what;
    EXPECT_NEAR(steering.splinePoint.z, expected.z, 1.5f) << c.what;
    EXPECT_NEAR(steering.targetPoint.y, 0.5f, 1e-3f) << c.what << ": the aim keeps the projectile's height";
    EXPECT_EQ(steering.onMainRoute, 1) << c.what;
    const KtVector4 way = Utils::scale(tangent(wrapped / kRadius), c.reversed ? -1.0f : 1.0f);
    EXPECT_NEAR(Utils::length(steering.velocity), 40.0f, 1e-3f) << c.what;
    EXPECT_GT(Utils::dot(Utils::normalise(steering.velocity), way), 0.9f) << c.what;
  }
}

TEST_F(ProjectileSteering, TheCornerFactorSlowsForALineTurningAwayFromTheFlight) {
  value("weapon_debug.homingprojectile.Cornering.maximumLookahead", 20.0f);
  value("weapon_debug.homingprojectile.Cornering.subdivideSections", 4.0f);
  value("weapon_debug.homingprojectile.Cornering.maximumSpeedModifier", 0.3f);
  // In the second row 0.2 radians before the end is 10 units, less than the look-ahead of 20, so
  // there is no slow-down even when flying backwards. The last two rows share an offset of 0.05
  // radians, about 2.9 degrees: below the trigger of 10, above that of 0.
  const struct Case {
    const char* what;
    float trigger;     // degrees
    float angle;       // where on the ring
    float offHeading;  // the flight's turn off the line's tangent, radians
    float expectedLow, expectedHigh;
  } kCases[] = {
      {"flying back along the line: the full slow-down", 10.0f, 1.0f, kPi, 0.3f, 0.31f},
      {"the look-ahead reaches the line's end: 1", 10.0f, 2.0f * kPi - 0.2f, kPi, 1.0f, 1.0f},
      {"within the trigger angle: 1", 10.0f, 1.0f, 0.05f, 1.0f, 1.0f},
      {"a trigger angle of 0 checks any difference", 0.0f, 1.0f, 0.05f, 0.8f, 0.9999f},
  };
  for (const Case& c : kCases) {
    value("weapon_debug.homingprojectile.Cornering.subdivideTriggerAngle", c.trigger);
    publish();
    // The ring is built in the first row only, and later rows change just the tuning and the
    // flight.
    if (lines.empty()) ringWithLine();
    steering.referenceSpeed = 40.0f;
    const KtVector4 t = tangent(c.angle);
    const KtVector4 flight = {t.x * std::cos(c.offHeading) + t.z * std::sin(c.offHeading), 0.0f,
                              t.z * std::cos(c.offHeading) - t.x * std::sin(c.offHeading), 0.0f};
    // The flight's heading is not among getCornerFactor()'s arguments; it comes from the
    // steering's own velocity, which is set by hand here because no update() has run.
    steering.velocity = Utils::scale(flight, 40.0f);
    const KtVector4 p = onCircle(kRadius, c.angle, 0.5f);
    TrackSpaceVolume* volume = steering.trackSpace->findVolumeAt(p, nullptr, 0);
    ASSERT_NE(volume, nullptr);
    const float factor = steering.getCornerFactor(p, 40.0f, volume);
    EXPECT_GE(factor, c.expectedLow) << c.what;
    EXPECT_LE(factor, c.expectedHigh) << c.what;
  }
  EXPECT_EQ(steering.getCornerFactor(at(0, 0, 0), 40.0f, nullptr), 1.0f) << "no volume";
}

TEST_F(ProjectileSteering, ABrokenResultGivesBackTheInputVelocity) {
  useSplineTuning();
  ringWithLine();
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite input makes the computed velocity not finite. NaN equals nothing, not even itself,
  // so the check of z for 0 would fail if a partly computed result were kept.
  const KtVector4 wild = dir(inf, 0, 0);
  steering.update(kDt, onCircle(kRadius, 1.0f, 0.5f), facing(0.0f), wild, nullptr, nullptr, 0);
  EXPECT_EQ(steering.velocity.x, inf);
  EXPECT_EQ(steering.velocity.z, 0.0f);
}

// The ring with a shortcut (index 0) and a pit lane (index 1) leaving it at the same place, each
// with its own line; a kart on one of them, a projectile on the main route before they leave.
TEST_F(ProjectileSteering, AChasedKartsShortcutIsFollowedWhenTheRoutesShareTypeAndIndex) {
  useSplineTuning();
  // Built here rather than with ringWithLine(), because the branches have to be added and linked
  // before the lines are filed in the volumes.
  TrackSpace* space = buildRing(kVolumes, 2.0f * kRadius * static_cast<float>(kVolumes) * std::sin(kPi / kVolumes));
  ASSERT_NE(space, nullptr);
  // built before finalising again: the branch is linked onto the main route there
  TrackSpaceVolumeList* shortcut = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kShortcut, 0, kRadius - 0.5f, 1.0f, 2.0f, 6, 0.0f);
  // It has index 0 like the shortcut, so only the type tells the two routes apart.
  TrackSpaceVolumeList* pitLane = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kPitLane, 0, kRadius - 0.5f, 3.0f, 3.6f, 4, 0.0f);
  space->reset();
  ASSERT_EQ(space->finalise(), 0);
  TrackSpaceVolumeList* main = space->findVolumeList(TrackSpaceVolumeList::kMain, 0);
  std::vector<KtVector4> points;
  for (TrackSpaceVolume* v : main->volumes) points.push_back(v->getStartTransform().col[3]);
  points.push_back(points.front());
  main->powerupLine = line(*space, points);
  std::vector<KtVector4> cut;
  for (TrackSpaceVolume* v : shortcut->volumes) cut.push_back(v->getStartTransform().col[3]);
  // The volumes' starts alone would end one volume before the shortcut does, so its end at angle 2
  // is added. Unlike the main line, this one is not closed.
  cut.push_back(onCircle(kRadius - 0.5f, 2.0f));
  shortcut->powerupLine = line(*space, cut);
  steering.trackSpace = space;
  TrackSpaceVolume* leaving = nullptr;
  for (TrackSpaceVolume* v : main->volumes)
    if (!v->branchStarts.isEmpty() && v->branchStarts[0]->list == shortcut) leaving = v;
  ASSERT_NE(leaving, nullptr) << "the shortcut leaves the main route somewhere";
  Kart* kart = spawn(0, nullptr);
  ASSERT_NE(kart, nullptr);
  const KtVector4 p = Utils::add(leaving->getStartTransform().col[3], dir(0, 0.5f, 0));
  const struct Case {
    const char* what;
    TrackSpaceVolume* kartOn;
    int64_t failAt;
    bool follows;
  } kCases[] = {
      {"the kart on the shortcut", shortcut->volumes[2], KtFailingPool::kNever, true},
      {"the kart on the main route", main->volumes[20], KtFailingPool::kNever, false},
      {"the kart on a pit lane of the same index: another type", pitLane->volumes[1], KtFailingPool::kNever, false},
      {"no memory to copy the links: 12 and no check", shortcut->volumes[2], 0, false},
  };
  for (const Case& c : kCases) {
    steering.reset();
    kart->getProgress().currentVolume = c.kartOn;
    KtErrorScope scope;
    // Allocations fail only while update() runs, with 0 meaning from the first request on. The
    // pool works again before the checks.
    failFrom(c.failAt);
    steering.update(kDt, p, facing(0.0f), Utils::scale(leaving->getStartTransform().col[2], 20.0f), nullptr, kart, 0);
    failFrom(KtFailingPool::kNever);
    // In the row without memory the update still completes: it reports kNoMemory and the
    // projectile stays on the main route.
    EXPECT_EQ(steering.onMainRoute, c.follows ? 0 : 1) << c.what;
    EXPECT_EQ(steering.volume != nullptr && steering.volume->list == shortcut, c.follows) << c.what;
    EXPECT_EQ(scope.code, c.failAt == 0 ? KtErr::kNoMemory : 0) << c.what;
  }
  kart->getProgress().currentVolume = nullptr;
}

class TargetSteeringTest : public ProjectileSteering {};

TEST_F(TargetSteeringTest, AimsAtTheKartWithin5UnitsAndAtItsOwnPositionBeyond40) {
  law("weapon_debug.homingprojectile", 0, "TargetSteering", 1000.0f, 1.0f, 0.0f, 100.0f);
  value("weapon_debug.homingprojectile.closingspeed", 1.0f);
  useDrivingTuning();
  Kart* kart = spawn(0, nullptr);
  ASSERT_NE(kart, nullptr);
  KtMatrix4 place;
  place.col[3] = at(0, 1, 0);
  kart->getPhysics().setTransform(place);
  // Closeness runs from 0 at 5 units to 1 at 40 and is held at those ends: (22.5 - 5) / (40 - 5) =
  // 0.5.
  const struct Case {
    const char* what;
    float distance, closeness;
    bool atKart;
  } kCases[] = {{"within 5", 4.0f, 0.0f, true}, {"at 22.5: half", 22.5f, 0.5f, false}, {"beyond 40", 60.0f, 1.0f, false}};
  for (const Case& c : kCases) {
    TargetSteering chase;
    chase.target = kart;
    const KtVector4 p = at(c.distance, 1, 0);
    chase.update(kDt, p, facing(0.0f), dir(-20, 0, 0), nullptr);
    EXPECT_NEAR(chase.closeness, c.closeness, 1e-5f) << c.what;
    const KtVector4 aim = c.atKart ? at(0, 1, 0) : (c.closeness == 1.0f ? p : chase.targetPoint);
    EXPECT_NEAR(chase.targetPoint.x, aim.x, 1e-4f) << c.what;
    EXPECT_NEAR(chase.targetPoint.z, aim.z, 1e-4f) << c.what;
  }
  TargetSteering alone;
  // The aim is one update's flight ahead: 1 + 2 * 0.5 = 2.
  alone.update(0.5f, at(1, 2, 3), facing(0.0f), dir(2, 0, 0), nullptr);
  EXPECT_EQ(alone.targetPoint.x, 2.0f) << "no target: on along the velocity";
}

TEST_F(TargetSteeringTest, ANonPositiveTimeToActIsOneFrameAndLoggedAtLoad) {
  const struct Case {
    const char* time;
    bool logged;
  } kCases[] = {{"0", true}, {"-2.0", true}, {"0.016666668", false}};
  for (const Case& c : kCases) {
    law("weapon_debug.homingprojectile", 0, "TargetSteering", 1.0f, 1.0f, 0.0f, 100.0f);
    // law() writes its numbers through std::to_string, which keeps six decimals. Setting the text
    // directly preserves 0.016666668, one frame at 60 per second, and replaces only the time of
    // the law set above.
    setValue("weapon_debug.homingprojectile.SteeringVelocity_0.timetoact", c.time);
    KtCaptureLog log;
    publish();
    EXPECT_EQ(log.contains("TargetSteering: timetoact"), c.logged) << c.time;
    // without a target the aim is a frame along the velocity: in one frame that is the velocity
    TargetSteering alone;
    alone.update(kDt, at(0, 0, 0), facing(0.0f), dir(0, 0, 12), nullptr);
    // The aim lies 12 * kDt ahead, and dividing by a time of kDt gives 12 back. If a time of 0
    // were used as it stands, x would be 0 / 0, which is not finite.
    EXPECT_NEAR(alone.velocity.z, 12.0f, 1e-3f) << c.time;
    EXPECT_TRUE(std::isfinite(alone.velocity.x)) << c.time;
  }
}
