// Trackside camera zones: entering karts get the zone's camera on their own viewport once, the
// cameras end by time, distance or leaving the zone and the zone says so once; the standing and
// travelling cameras' poses; the parameter zone's set-up.
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_param_trigger_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/cameras/camera_trigger_component.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "kart/kart.h"
#include "kart_test_access.h"
#include "physics/components/kt_static_physics_component.h"
#include "progression/entrants/entrant.h"
#include "world/events/kt_event_component.h"
#include "../camera_audio/camera_test_values.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "support/kt_capture_log.h"
#include "world/kt_component_init_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// The tests run a trigger zone against two players' chase cameras and watch which camera logics it
// pushes. A kart leads to its entrant, the entrant's viewport mask to a viewport, and the viewport
// to the chase camera that receives the zone's logic. build() must come first, as it makes and
// activates the logics; frame() or startForViewport() then starts them. An ending travels back
// through the event component's output watcher into the finished count. The last test stands apart
// and only reads a parameter zone's properties.
constexpr float kTriggerDt = 0.1f;

// Two local players, each with a kart, an entrant and a chase camera on its viewport, and a zone.
class CameraZoneWorld : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(system.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
    for (uint32_t i = 0; i < 2; ++i) {
      karts[i] = std::make_unique<Kart>(nullptr);
      // The first key byte becomes 1 or 2, giving the two karts different object keys.
      KartTestAccess::objectKey(*karts[i])[0] = static_cast<uint8_t>(i + 1);
      karts[i]->placeAt(withPosition(*karts[i], {10.0f * i, 0.0f, 0.0f, 1.0f}));
      entrants[i].kart = karts[i].get();
      // One bit for each viewport: entrant 0 has mask 1 and entrant 1 has mask 2, matching the
      // index its rig is registered under below.
      entrants[i].viewportMask = 1u << i;
      karts[i]->setEntrant(&entrants[i], false, false);
      EntrantIterator::add(&entrants[i]);
      chase[i].setUp(nullptr, 2);
      chase[i].setTarget(karts[i].get());
      rigs[i] = std::make_unique<ChaseCameraRig>(chase[i]);
      ASSERT_EQ(system.setViewportCamera(rigs[i].get(), i), 0);
      ASSERT_EQ(system.addChaseComponent(&chase[i]), 0);
    }
    trigger.zone = &shape;
    trigger.events = &events;
    events.setOutputWatcher(KtEventComponent::OutputWatcher::fromMember(this, &CameraZoneWorld::onOutput));
  }
  void TearDown() override {
    // The iterator's list is static and holds pointers to this fixture's entrants, so they must
    // leave it before the fixture is destroyed.
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
    // The entrants are declared after the karts and are destroyed first, so each kart drops its
    // pointer while its entrant still exists.
    for (auto& kart : karts) kart->setEntrant(nullptr, false, false);
  }
  void build(const CameraTriggerSettings& settings, const SplineAnimationComponent* path = nullptr) {
    ASSERT_EQ(trigger.buildLogics(settings, path), 0);
    ASSERT_EQ(trigger.activate(), 0);
  }
  // One frame: the chase cameras step, then the zone with the karts inside it.
  void frame(std::initializer_list<int> inside, float dt = kTriggerDt) {
    // The rigs step before the zone, so a camera pushed by the zone in this frame gets its first
    // update in the next one. The frame counts expected below depend on this order.
    for (ChaseCameraRig* rig : {rigs[0].get(), rigs[1].get()}) (void)rig->update(dt);
    Kart* in[2];
    uint32_t n = 0;
    for (int k : inside) in[n++] = karts[k].get();
    // The test itself says which karts are inside; where they stand plays no part in the list
    // passed here.
    trigger.step(in, n);
  }
  bool showing(uint32_t viewport) const {
    // The search starts at slot 1, where a first pushed logic goes. A logic that is blending out
    // still holds its slot and counts as showing. Call build() first: a null logic would match an
    // empty slot.
    for (uint32_t s = 1; s < CameraChaseComponent::kSlots; ++s)
      if (chase[viewport].getLogic(s) == trigger.getLogic(viewport)) return true;
    return false;
  }
  void onOutput(uint32_t name) {
    if (name == CameraTriggerComponent::kFinishedOutput) ++finished;
  }

  CameraSystem system;
  std::unique_ptr<Kart> karts[2];
  Entrant entrants[2];
  CameraChaseComponent chase[2];
  std::unique_ptr<ChaseCameraRig> rigs[2];
  KtStaticPhysicsComponent shape{nullptr};
  KtEventComponent events;
  // Declared last and so destroyed first, while the system, cameras, events and shape it points to
  // are still there.
  CameraTriggerComponent trigger{&system, &KtMemorySystem::getDefault()};
  int finished = 0;
};

// A camera 5 up and 10 back, aimed at the origin. The blend time of 0 lets an ended logic leave
// its slot without a long fade, which the checks on showing() rely on. The exit text is copied
// into the settings' own array and would be cut to fit.
CameraTriggerSettings shot(float duration, const char* exit = "time") {
  CameraTriggerSettings s;
  s.cameraPosition = {0.0f, 5.0f, -10.0f, 1.0f};
  s.lookAtPosition = {0.0f, 0.0f, 0.0f, 1.0f};
  s.duration = duration;
  s.blendTime = 0.0f;
  std::snprintf(s.exitCondition, sizeof(s.exitCondition), "%s", exit);
  return s;
}
} // namespace

TEST_F(CameraZoneWorld, AKartInTheZoneGetsTheCameraOnceUntilItLeavesForAFrame) {
  build(shot(0.5f));
  frame({0});
  EXPECT_TRUE(showing(0));
  EXPECT_FALSE(showing(1));
  // Ten more frames give 1 s of updates, enough for the 0.5 s shot to end and leave its slot.
  for (int i = 0; i < 10; ++i) frame({0});
  EXPECT_FALSE(showing(0)) << "ended by time and blended out while the kart stays";
  EXPECT_EQ(finished, 1) << "the finished output fires once per ending";
  for (int i = 0; i < 5; ++i) frame({0});
  EXPECT_FALSE(showing(0)) << "staying in does not restart it";
  // One frame with nobody inside is enough to let the same kart start the camera again.
  frame({});
  frame({0});
  EXPECT_TRUE(showing(0)) << "after a frame outside it starts again";
}

TEST_F(CameraZoneWorld, TwoPlayersEnteringTogetherEachGetTheirOwnCamera) {
  build(shot(5.0f));
  frame({0, 1});
  ASSERT_TRUE(showing(0));
  ASSERT_TRUE(showing(1));
  // Each viewport has its own logic object, so one player's clock and pose cannot disturb the
  // other's.
  EXPECT_NE(trigger.getLogic(0), trigger.getLogic(1));
  EXPECT_EQ(trigger.getLogic(0)->owner, &chase[0]);
  EXPECT_EQ(trigger.getLogic(1)->owner, &chase[1]);
}

TEST_F(CameraZoneWorld, EachExitConditionEndsTheCameraWhenItSays) {
  const struct Case {
    const char* what;
    const char* exit;
    float duration;
    int framesInside;  // then outside
    // Frame 1 only pushes the camera, so frame f brings update f - 1. For 0.45 s the fifth update
    // reaches 0.5 s, in frame 6; for 0 s the first update already ends it, in frame 2. With "exit
    // zone" the kart is first missing in frame 3, and the zone ends it there. For 5 s, ten frames
    // reach only 0.9 s.
    int framesToEnd;   // frames from entry until the finished output (-1: not within 10)
  } kCases[] = {
      {"leaving the zone ends it before its time", "exit zone", 5.0f, 2, 3},
      {"by time, leaving changes nothing", "time", 0.45f, 2, 6},
      {"a duration of 0 ends it on its first update", "time", 0.0f, 3, 2},
      {"time keeps it up outside", "time", 5.0f, 1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so slots are emptied before build() makes new logics; a camera
    // from the previous case must not remain. The inner c hides the case's c in this line only.
    for (CameraChaseComponent& c : chase) c.clearLogics();
    finished = 0;
    build(shot(c.duration, c.exit));
    int endedAt = -1;
    // The loop stops at the first ending, so the later check for at most one output covers that
    // same frame.
    for (int f = 1; f <= 10 && endedAt < 0; ++f) {
      if (f <= c.framesInside) frame({0});
      else frame({});
      if (finished > 0) endedAt = f;
    }
    EXPECT_EQ(endedAt, c.framesToEnd);
    EXPECT_LE(finished, 1);
  }
}

TEST_F(CameraZoneWorld, TheStandingCameraLooksAtTheKartAndEndsWhenTheKartIsTooFar) {
  CameraTriggerSettings s = shot(10.0f);
  s.relativePosition = true;
  s.maximumDistance = 20.0f;
  build(s);
  karts[0]->placeAt(withPosition(*karts[0], {100.0f, 0.0f, 0.0f, 1.0f}));
  // Starts the camera directly, without a frame. The offset (0, 5, -10) is added in the frame of
  // the kart at x 100, giving (100, 5, -10).
  trigger.startForViewport(0);
  CameraLogicTriggerShot* logic = trigger.getLogic(0);
  // placed in the kart's frame, aimed at the kart (no fixed target: the aim is in its frame)
  EXPECT_EQ(logic->transform.col[3].x, 100.0f);
  EXPECT_EQ(logic->transform.col[3].z, -10.0f);
  EXPECT_EQ(logic->fieldOfView, 30.0f);
  // From (100, 5, -10) the kart is now 15 away (the root of 100 + 25 + 100), inside the limit of
  // 20. At x 130 below it is about 32 away, which ends the shot.
  karts[0]->placeAt(withPosition(*karts[0], {110.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(logic->update(kTriggerDt));
  EXPECT_EQ(logic->transform.col[3].x, 100.0f) << "it stands";
  const KtVector4 back = logic->transform.col[2];
  EXPECT_LT(back.x, 0.0f) << "and turns to follow the kart (its -Z points at it)";
  karts[0]->placeAt(withPosition(*karts[0], {130.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_FALSE(logic->update(kTriggerDt)) << "farther than the maximum distance";
}

TEST_F(CameraZoneWorld, WithoutATargetTheCameraKeepsItsBeginPoseAndOnlyItsClockRuns) {
  build(shot(0.25f));
  chase[0].setTarget(nullptr);
  trigger.startForViewport(0);
  CameraLogicTriggerShot* logic = trigger.getLogic(0);
  const KtMatrix4 begun = logic->transform;
  EXPECT_TRUE(logic->update(kTriggerDt));
  EXPECT_TRUE(logic->update(kTriggerDt));
  // Compared byte for byte: without a target the updates must not even recompute the pose with a
  // rounding difference.
  EXPECT_EQ(std::memcmp(&logic->transform, &begun, sizeof(begun)), 0);
  // The clock reads about 0.3 s after this third update, past the 0.25 s duration; after two it
  // stood at 0.2.
  EXPECT_FALSE(logic->update(kTriggerDt)) << "the clock still runs";
}

TEST_F(CameraZoneWorld, TheTravellingCameraRunsAlongThePathOverItsDuration) {
  SplineAnimationComponent path;
  const KtVector4 knots[] = {{0.0f, 2.0f, 0.0f, 1.0f}, {10.0f, 2.0f, 0.0f, 1.0f}, {20.0f, 2.0f, 0.0f, 1.0f}};
  ASSERT_EQ(path.setKnots(knots, 3), 0);
  CameraTriggerSettings s = shot(2.0f);
  s.fixedTarget = true;
  s.lookAtPosition = {10.0f, 0.0f, 10.0f, 1.0f};
  build(s, &path);
  // Passing a path to buildLogics is what selects the travelling logic.
  ASSERT_EQ(trigger.getLogic(0)->getType(), &CameraLogicAnimated::s_typeInfo);
  trigger.startForViewport(0);
  CameraLogicTriggerShot* logic = trigger.getLogic(0);
  EXPECT_EQ(logic->transform.col[3].x, 0.0f) << "begins at the path's start";
  for (int i = 0; i < 10; ++i) (void)logic->update(kTriggerDt);
  KtVector4 expected;
  // A step places the camera before adding its own time: the tenth uses the 0.9 s of the nine
  // before it, and 0.9 / 2 = 0.45. On evenly spaced knots 20 long that is about x = 9.
  ASSERT_TRUE(path.evaluate(0.45f, expected));
  EXPECT_NEAR(logic->transform.col[3].x, expected.x, 1e-4f) << "the tenth step is at progress 0.45";
  EXPECT_NEAR(expected.x, 9.0f, 0.1f);
  EXPECT_EQ(logic->aimPoint.z, 10.0f) << "a fixed aim stays in the world";
}

TEST(CameraParamTrigger, ReadsItsSetsInOrderAndStopsAtAnEmptyOrMissingName) {
  CameraTestValues values;
  values.setInstances("zone_sets", "chaseparams2", {"wide"});
  // Every named field gets a value, so a set that fails to load does so because of the zone's
  // properties and not a gap in the data.
  for (const char* field : ChaseCameraParams::kFieldNames) values.chaseSet("zone_sets", 0, field, "float", "1");
  const GameValueDatabase* db = values.publish();
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> properties;
    KtErrorCode code;
    bool normalLoaded, boostLoaded;
  };
  // An empty value and an absent property differ: an empty boost name ends the reading with 0,
  // while a name without its root and template is an error. A wrong template for the normal set
  // still lets the boost set load, but its kFailed is the code returned.
  const Case kCases[] = {
      {"another template loads no normal set but reads the boost one",
       {{"GDVParamsName", "wide"}, {"GDVParamsRoot", "zone_sets"}, {"GDVParamsTemplate", "other"},
        {"BoostGDVParamsName", "wide"}, {"BoostGDVParamsRoot", "zone_sets"}, {"BoostGDVParamsTemplate", "chaseparams2"}},
       KtErr::kFailed, false, true},
      {"an empty boost name: the normal set, 0, no zone",
       {{"GDVParamsName", "wide"}, {"GDVParamsRoot", "zone_sets"}, {"GDVParamsTemplate", "chaseparams2"}, {"BoostGDVParamsName", ""}},
       0, true, false},
      {"a missing name is 87", {{"GDVParamsName", "wide"}}, KtErr::kBadNumber, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    KtValueList set(&KtMemorySystem::getDefault());
    for (const auto& [name, value] : c.properties)
      ASSERT_EQ(set.addValueFromText(KtShortName(name), *KtValueType::findByName(KtShortName("dstring")), value), 0);
    KtComponentPropertySources sources;
    sources.instanceSet = &set;
    CameraParamTriggerComponent zone(nullptr, nullptr);
    KtCaptureLog log;
    EXPECT_EQ(zone.readSets(sources, db, 2), c.code);
    EXPECT_EQ(zone.params.isLoaded(), c.normalLoaded);
    EXPECT_EQ(zone.boostParams.isLoaded(), c.boostLoaded);
    // readSets handles only the parameter sets; the zone pointer stays null in each case.
    EXPECT_EQ(zone.zone, nullptr);
  }
}
