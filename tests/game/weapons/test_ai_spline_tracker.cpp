// The racing-line tracker: unjoined without a line, a join past a shortcut's end carried onto
// the main route, a join point out of sight moved back, the follow offset (first step unsmoothed,
// then blended, a followed object outside the volume pulled in) and the feelers' fallback.
#include "kart_test_world.h"

#include "ai/spline.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "framework/gamevalues/game_value.h"
#include "physics/kt_physics_object.h"
#include "game/track/track_space_fixture.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"
#include "weapons/steering/ai_spline_tracker.h"
#include "weapons/steering/projectile_steering.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using track_test::onCircle;
using track_test::tangent;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kRadius = 50.0f;
constexpr uint32_t kVolumes = 32;

// The frame of a vehicle at angle a round the ring, lateral metres outside the line, facing on.
KtMatrix4 onRing(float a, float lateral = 0.0f, float y = 0.5f) {
  // Lateral only widens the radius. The facing stays the tangent at a, so vehicles at one angle
  // but different laterals are exactly parallel.
  KtMatrix4 m = track_test::frame(onCircle(kRadius + lateral, a, y), tangent(a));
  return m;
}
} // namespace

// Fixture that owns what the trackers and volume lists only point at: the splines in lines and the
// plate in the physics world. Tests publish tuning first, then build the ring, then join a
// tracker, because a join reads both.
class AiSplineTrackerTest : public KartTestWorld {
protected:
  void TearDown() override {
    // The plate goes back through the world that created it, so this has to come before the base
    // class's TearDown.
    if (plate != nullptr) world->destroyObject(plate);
    lines.clear();
    KartTestWorld::TearDown();
  }
  // The ring, its volumes' starts lifted by lift as its line (closed on the first), filed.
  TrackSpace* ring(float lift = 0.0f) {
    // The length is the perimeter of a regular 32-sided polygon inscribed in the circle: each
    // chord is 2 x 50 x sin(pi / 32) = 9.80, about 313.7 in all against 314.2 for the circle. The
    // polygon's corners therefore have radius 50, where onRing places vehicles at lateral 0.
    TrackSpace* space = buildRing(kVolumes, 2.0f * kRadius * static_cast<float>(kVolumes) * std::sin(kPi / kVolumes));
    main = space->findVolumeList(TrackSpaceVolumeList::kMain, 0);
    std::vector<KtVector4> points;
    for (TrackSpaceVolume* v : main->volumes) points.push_back(Utils::add(v->getStartTransform().col[3], KtVector4{0, lift, 0, 0}));
    // Repeating the first point adds the stretch from the last volume back to the first; without
    // it the line would stop one volume short of a full lap.
    points.push_back(points.front());
    main->powerupLine = line(*space, points);
    return space;
  }
  // A line through points filed in the grid of space's volumes (a branch's between its second
  // and last volumes, as the track files them).
  Spline* line(TrackSpace& space, const std::vector<KtVector4>& points, TrackSpaceVolumeList* branch = nullptr) {
    lines.push_back(std::make_unique<Spline>(&KtMemorySystem::getDefault()));
    const uint32_t n = branch != nullptr ? branch->volumes.count() : 0;
    // The n > 1 test guards both reads. The main line, or a branch of a single volume, gets null
    // for both ends; a branch of two gets volume 1 as entry and exit alike.
    TrackSpaceVolume* entry = n > 1 ? branch->volumes[1] : nullptr;
    TrackSpaceVolume* exit = n > 1 ? branch->volumes[n - 1] : nullptr;
    SplinePath path(&KtMemorySystem::getDefault());
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one. The caller gets its line even after a failure here.
    for (const KtVector4& p : points) EXPECT_EQ(path.addPoint(p, KtVector4{0, 1, 0, 0}), 0);
    EXPECT_EQ(lines.back()->buildFromPath(path, "line", branch != nullptr ? kSplineShortcut : kSplineRacingLine, entry, exit), 0);
    EXPECT_TRUE(lines.back()->setVolumeRange(&space, entry, exit));
    return lines.back().get();
  }
  // A plate over the whole ring at height y: rays from above it to the line are blocked.
  void plateAt(float y) {
    // A failed ASSERT below leaves only this function; the calling test carries on without a
    // plate.
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = {200.0f, 0.5f, 200.0f, 1};
    g.rayQueryable = 1;
    g.hasLocalTransform = 1;
    g.localTransform.col[3] = {0.0f, y, 0.0f, 1.0f};
    KtPhysicsFixedObjectDesc fixed;
    fixed.geometries[0] = world->createBoxGeometry(g, nullptr);
    ASSERT_NE(fixed.geometries[0], nullptr);
    fixed.geometryCount = 1;
    plate = world->createFixedObject(fixed);
    ASSERT_NE(plate, nullptr);
  }
  void publish(float joinLookahead, float velocityLookahead = 8.0f, float threshold = 1.0f) {
    setValue("weapon.utilities.ai_spline_tracker.joinLookahead", std::to_string(joinLookahead).c_str());
    setValue("weapon.utilities.ai_spline_tracker.velocityLookahead", std::to_string(velocityLookahead).c_str());
    setValue("weapon.utilities.ai_spline_tracker.onSplineThreshold", std::to_string(threshold).c_str());
    setValue("weapon.utilities.ai_spline_tracker.feelerDepth", "2.0");
    publishValues();
  }
  // A tracker on the ring's line at angle a, past its approach.
  std::unique_ptr<AiSplineTracker> onLine(float a) {
    // No physics world is passed, so nothing can block the sight to the join point or answer a
    // ground feeler. Tests that need rays construct their own tracker.
    auto tracker = std::make_unique<AiSplineTracker>(nullptr);
    tracker->trackSpaceSystem = trackSpaces.get();
    tracker->join(onRing(a));
    EXPECT_EQ(tracker->joined, 1);
    // Set by hand to skip the approach phase, so the first step already follows the line.
    tracker->onSpline = 1;
    return tracker;
  }

  TrackSpaceVolumeList* main = nullptr;
  std::vector<std::unique_ptr<Spline>> lines;
  KtPhysicsFixedObject* plate = nullptr;
};

TEST_F(AiSplineTrackerTest, WithoutAVolumeOrALineItStaysUnjoinedAt70AlongItsFacing) {
  publish(10.0f);
  // Calls buildRing directly instead of ring(), which leaves the main route with no powerupLine
  // for the second case.
  TrackSpace* space = buildRing(kVolumes, 300.0f);
  ASSERT_NE(space, nullptr);
  const struct Case {
    const char* what;
    KtMatrix4 at;
  } kCases[] = {{"far from every volume", onRing(0.0f, 500.0f)}, {"in a volume of a route without a line", onRing(1.0f)}};
  for (const Case& c : kCases) {
    AiSplineTracker tracker(nullptr);
    tracker.trackSpaceSystem = trackSpaces.get();
    tracker.join(c.at);
    EXPECT_EQ(tracker.joined, 0) << c.what;
    EXPECT_EQ(tracker.spline, nullptr) << c.what;
    // The dot product with the facing measures the speed along it, so the check holds whichever
    // way the vehicle points.
    EXPECT_NEAR(Utils::dot(tracker.velocity, c.at.col[2]), 70.0f, 1e-3f) << c.what;
    const KtVector4 before = tracker.velocity;
    // The speed passed in, 30, differs from the 70 set by the join, so a step that rescaled the
    // velocity would not go unnoticed.
    tracker.step(c.at, 30.0f);
    EXPECT_EQ(tracker.velocity.x, before.x) << c.what << ": an unjoined step does nothing";
  }
}

TEST_F(AiSplineTrackerTest, AJoinPastAShortcutsEndGoesOnAlongTheMainRouteByTheOvershoot) {
  publish(20.0f);
  TrackSpace* space = ring();
  TrackSpaceVolumeList* shortcut = track_test::addBranchRoute(*space, TrackSpaceVolumeList::kShortcut, 0, kRadius, 1.0f, 1.6f, 6, 0.0f);
  space->reset();
  ASSERT_EQ(space->finalise(), 0);
  std::vector<KtVector4> cut;
  for (TrackSpaceVolume* v : shortcut->volumes) cut.push_back(v->getStartTransform().col[3]);
  // Each volume supplies only its start, so the end of the last one has to be added from the
  // circle at angle 1.6.
  cut.push_back(onCircle(kRadius, 1.6f));
  shortcut->powerupLine = line(*space, cut, shortcut);
  const Spline& cutLine = *shortcut->powerupLine;
  // on the shortcut's last volume, a few metres before its end
  TrackSpaceVolume* last = shortcut->volumes[shortcut->volumes.count() - 1];
  KtMatrix4 at = last->getStartTransform();
  at.col[3] = Utils::add(at.col[3], KtVector4{0, 0.5f, 0, 0});
  AiSplineTracker tracker(nullptr);
  tracker.trackSpaceSystem = trackSpaces.get();
  // The shortcut lies on the same circle as the main route, so the position alone fits both.
  // Presetting the volume makes the join begin on the shortcut.
  tracker.volume = last;
  tracker.join(at);
  ASSERT_EQ(tracker.joined, 1);
  EXPECT_EQ(tracker.route, main);
  EXPECT_EQ(tracker.spline, main->powerupLine);
  SplinePoint onCut, onMain;
  ASSERT_TRUE(steeringNearest(const_cast<Spline*>(&cutLine), at.col[3], nullptr, onCut));
  ASSERT_TRUE(steeringNearest(main->powerupLine, at.col[3], nullptr, onMain));
  // The shortcut spans 0.6 rad x 50 = 30 m. From about 25 m along it, a lookahead of 20 reaches
  // 45, which is 15 past the end.
  const float overshoot = onCut.distance + 20.0f - cutLine.getLength();
  // Without a positive overshoot the join would stay on the shortcut and the carry would not be
  // exercised.
  ASSERT_GT(overshoot, 0.0f);
  // The overshoot counts from the main line's point nearest the vehicle, not from where the
  // shortcut ends: with 15 left over, the target is 15 past the vehicle's own place on the main
  // line.
  EXPECT_NEAR(tracker.targetDistance, onMain.distance + overshoot, 0.05f);
}

TEST_F(AiSplineTrackerTest, AJoinPointOutOfSightMovesBackAtMostFiveTimes) {
  publish(4.0f);
  ring();
  // The vehicle stands at 0.5, so an offset of 2.5 puts the sight point at 3, under the plate, and
  // one of 40 puts it at 40.5, above it.
  plateAt(20.0f);
  const struct Case {
    const char* what;
    const char* offset;  // the sight point in the vehicle's axes
    float movedBack;
  } kCases[] = {
      {"seen from beside the line", "0,2.5,0", 0.0f},
      {"seen from above the plate: five moves", "0,40,0", 20.0f},
      {"a short list: the missing values are 0", "0", 0.0f},
  };
  for (const Case& c : kCases) {
    setTyped("weapon.bottlerocket.samplePointOffset", GameValueCode::kFloatList, c.offset);
    // Published again after the offset is set and before the tracker is made, so each case joins
    // with its own sight point.
    publish(4.0f);
    AiSplineTracker tracker(world.get());
    tracker.trackSpaceSystem = trackSpaces.get();
    const KtMatrix4 at = onRing(1.0f, 0.0f, 0.5f);
    tracker.join(at);
    ASSERT_EQ(tracker.joined, 1) << c.what;
    SplinePoint n;
    ASSERT_TRUE(steeringNearest(tracker.spline, at.col[3], tracker.volume, n));
    // Five moves add up to 20, so each is 4. The blocked case ends at 4 - 20 = -16, a target
    // behind the vehicle, because the moves stop at five even though the point is still hidden.
    EXPECT_NEAR(tracker.targetDistance, n.distance + 4.0f - c.movedBack, 0.05f) << c.what;
  }
}

TEST_F(AiSplineTrackerTest, TheFollowOffsetIsTakenWholeFirstThenBlendedAndKeptInsideTheVolume) {
  publish(5.0f);
  ring();
  std::unique_ptr<AiSplineTracker> tracker = onLine(1.0f);
  const KtMatrix4 self = onRing(1.0f);
  const struct Case {
    const char* what;
    float lateral, blend, edge;
    float offset;  // the follow offset's length after the step
  } kCases[] = {
      {"the first step takes the offset whole", 3.0f, 0.5f, 0.0f, 3.0f},
      {"then half way to the new one", 5.0f, 0.5f, 0.0f, 4.0f},
      {"a blend above 1 is 1", 1.0f, 7.0f, 0.0f, 1.0f},
      {"a blend below 0 is 0", 6.0f, -3.0f, 0.0f, 1.0f},
      // 2 inside the chord between two of the ring's volumes: a little under 8 from the line
      {"outside the volume: pulled in to the edge distance", 30.0f, 1.0f, 2.0f, 7.8f},
  };
  // One tracker runs through all the rows, so their order matters: 3 is taken whole, 3 + 0.5 x (5
  // - 3) = 4, a full blend gives 1, a zero blend keeps that 1, and the last row replaces it.
  for (const Case& c : kCases) {
    tracker->follow(onRing(1.0f, c.lateral), c.edge, c.blend);
    tracker->step(self, 20.0f);
    EXPECT_NEAR(Utils::length(tracker->followOffset), c.offset, 0.1f) << c.what;
  }
  // the pulled-in object stands the edge distance inside the volume's side
  TrackSpaceVolume* v = tracker->volume;
  const KtVector4 side = v->getPlane(TrackSpaceVolume::kPositiveSide);
  const KtVector4 f = tracker->followTransform.col[3];
  // Signed distance to the side plane, negative inside. Dividing by the length allows for a normal
  // that is not of unit length.
  const float d = (Utils::dot(side, f) - side.w) / Utils::length(side);
  const KtVector4 other = v->getPlane(TrackSpaceVolume::kNegativeSide);
  const float e = (Utils::dot(other, f) - other.w) / Utils::length(other);
  // The larger of the two distances belongs to the nearer side, so the check need not know which
  // side faces outward. The 2 is the edge of the last row.
  EXPECT_NEAR(std::fmax(d, e), -2.0f, 1e-3f);
}

TEST_F(AiSplineTrackerTest, OnTheLineItKeepsItsSpeedAndWithoutGroundAimsOneUnitAhead) {
  publish(5.0f);
  ring();
  std::unique_ptr<AiSplineTracker> tracker = onLine(1.0f);
  const KtMatrix4 self = onRing(1.0f, 2.0f);
  tracker->step(self, 25.0f);
  EXPECT_NEAR(Utils::length(tracker->velocity), 25.0f, 1e-3f);
  // no world: both feelers miss, the target is one unit along the facing
  EXPECT_NEAR(tracker->groundTarget.x, self.col[3].x + self.col[2].x, 1e-4f);
  EXPECT_NEAR(tracker->groundTarget.z, self.col[3].z + self.col[2].z, 1e-4f);
  // The vehicle stands 2 m beside the line, and 2 squared is 4.
  EXPECT_NEAR(tracker->lateralDistanceSquared, 4.0f, 0.1f);
}

TEST_F(AiSplineTrackerTest, TheApproachHeadsForTheJoinPointAndReachesTheLine) {
  publish(6.0f, 8.0f, 1.0f);
  ring();
  AiSplineTracker tracker(nullptr);
  tracker.trackSpaceSystem = trackSpaces.get();
  KtMatrix4 at = onRing(0.5f, 4.0f);
  tracker.join(at);
  ASSERT_EQ(tracker.joined, 1);
  // At 10 units a second, 120 steps of 1/60 s cover 20 m. The join point is roughly 4 across and 6
  // ahead, about 7.2 m away, so the limit only ends a run that never arrives.
  for (int i = 0; i < 120 && tracker.onSpline == 0; ++i) {
    tracker.step(at, 10.0f);
    EXPECT_NEAR(Utils::length(tracker.velocity), 10.0f, 1e-3f);
    // Only the position is integrated; the vehicle keeps its first facing throughout the approach.
    at.col[3] = Utils::add(at.col[3], Utils::scale(tracker.velocity, 1.0f / 60.0f));
  }
  EXPECT_EQ(tracker.onSpline, 1);
  KtMatrix4 frame;
  tracker.getTransformAtDistance(frame, tracker.targetDistance);
  EXPECT_NEAR(frame.col[3].x, tracker.targetPoint.x, 1e-3f);
  // The join point lies 6 m ahead, which is 6 / 50 = 0.12 rad further round. A dot product of 0.99
  // allows about 8 degrees between the two directions.
  EXPECT_GT(Utils::dot(frame.col[2], tangent(0.5f + 6.0f / kRadius)), 0.99f) << "the line's frame faces along the route";
}

TEST_F(AiSplineTrackerTest, AJumpPathSetsTheJumpSpeedUntilTheLinePassesItsEnd) {
  setValue("weapon.bottlerocket.jumpSplineOvershoot", "3.0");
  publish(5.0f);
  ring();
  std::unique_ptr<AiSplineTracker> tracker = onLine(1.0f);
  // a straight 20 m path along the ring's tangent at angle 1
  const KtVector4 from = onCircle(kRadius, 1.0f, 0.5f);
  const KtVector4 knots[] = {from, Utils::add(from, Utils::scale(tangent(1.0f), 20.0f))};
  SplineAnimationComponent path;
  path.setInterpolation("linear");
  ASSERT_EQ(path.setKnots(knots, 2), 0);
  // The tracker keeps the address of path, so path has to outlive the jump.
  tracker->setJumpSpline(&path, 2.0f);
  SplinePoint end;
  KtVector4 last;
  ASSERT_TRUE(path.evaluate(1.0f, last));
  ASSERT_TRUE(steeringNearest(tracker->spline, last, nullptr, end));
  // The path ends 20 m out along the tangent, at an angle of atan(20 / 50) = 0.38 rad past its
  // start. The nearest line point is thus about 19 m on, and the exit 3 m beyond that.
  EXPECT_NEAR(tracker->jumpExitDistance, end.distance + 3.0f, 1e-3f);
  tracker->step(onRing(1.0f), 25.0f);
  EXPECT_NEAR(Utils::length(tracker->jumpVelocity), 10.0f, 1e-3f) << "20 m over 2 s";
  EXPECT_EQ(tracker->jumpSpline, &path);
  EXPECT_NEAR(Utils::length(tracker->velocity), 25.0f, 1e-3f);
  // Distance over radius gives the angle, as the line starts at angle 0. Adding 4 where the exit
  // adds 3 leaves a metre of margin for the line being slightly shorter than the circle.
  const float past = (end.distance + 4.0f) / kRadius;
  tracker->step(onRing(past), 25.0f);
  EXPECT_EQ(tracker->jumpSpline, nullptr) << "past the exit the jump ends";
  EXPECT_NEAR(Utils::length(tracker->jumpVelocity), 10.0f, 1e-3f) << "the step that ends it still jumps";
  // The jump velocity is still set in the step that drops the path, so it takes one more step to
  // see it return to zero.
  tracker->step(onRing(past + 0.05f), 25.0f);
  EXPECT_EQ(Utils::length(tracker->jumpVelocity), 0.0f);
}
