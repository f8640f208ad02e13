// The kart network's events on the kart's effects and sound, "look_back" following the kart's
// camera, and the race's driver gestures through the kart.
#include "kart_presentation_events_fixture.h"
#include "kart_test_access.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "kart/presentation/kart_events.h"
#include "kart/vfx/kart_vfx_effects.h"
#include "support/kt_test_step.h"

#include <vector>

namespace {
using Op = KartVFXRecorder::Op;
using namespace KartVFXHandle;
using kt_test::kDt;

// Each row sends one event and reads back what the effect and sound recorders caught. Events 190
// to 192 restart the three damage parts, 154 bursts the bubble in the colour of its kind and posts
// sound 65, and 160 must do nothing at all.
TEST_F(KartPresentationEvents, DamageAndBubbleEventsPlayTheirEffectsAndTheBurstItsSound) {
  struct Case {
    uint32_t event;
    // Picks the burst played: kinds 0 and 7 give kBubbleBurst + 1, kinds 1 and 8 give + 0, and
    // kind 4 gives + 2. The rows with 19 send events that burst nothing.
    int32_t bubbleKind;
    std::vector<uint32_t> played;
    int sound65;
  };
  const std::vector<uint32_t> parts = {kDamageNose, kDamageLeft, kDamageRight};
  const Case cases[] = {
      {190, 19, parts, 0},
      {191, 19, parts, 0},
      {192, 19, parts, 0},
      {154, 0, {kBubbleBurst + 1}, 1},  // ricochet: blue
      {154, 7, {kBubbleBurst + 1}, 1},
      {154, 1, {kBubbleBurst + 0}, 1},  // homing: red
      {154, 8, {kBubbleBurst + 0}, 1},
      {154, 4, {kBubbleBurst + 2}, 1},  // the trap and the rest: purple
      {160, 19, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "event " << c.event << ", bubble kind " << c.bubbleKind);
    // Both recorders accumulate, so without clearing them the second burst row would count two
    // posts of sound 65 instead of one.
    fx.clear();
    sounds.clearCalls();
    KartTestAccess::bubbleKind(*kart) = c.bubbleKind;
    // A burst hides the bubble, so it is shown again for each row; otherwise the final row, event
    // 160, would find it already hidden by the 154 before it.
    KartTestAccess::bubbleVisible(*kart) = true;
    send(c.event);
    EXPECT_EQ(fx.targets(Op::Play), c.played);
    // Plays and stops are compared as separate lists, so this proves one stop for each effect
    // played, not which of the two came first.
    EXPECT_EQ(fx.targets(Op::Stop), c.played) << "each restarted";
    EXPECT_EQ(postsOf(65), c.sound65);
    EXPECT_EQ(kart->isBubbleVisible(), c.event != 154);
  }
}

TEST_F(KartPresentationEvents, TheWheelSpinRunsTheBurnoutUntilItStopsOrEnds) {
  setValue("kart_anim.wheel_spin.spin_up_time", "0.5");
  setValue("kart_anim.wheel_spin.max_spin_rotation", "1.0");
  setValue("kart_anim.wheel_spin.max_spin_time", "1.0");
  publishValues();
  // Read after publishing, so that the controller works with the spin times set above.
  KartSkinningTest::readTweakables();
  struct Case {
    uint32_t event;  // 1: none of the spin's
    float seconds;   // of updates after it
    bool burnout;
  };
  // forwards then stopped; backwards, still on at 1.0 s, over after the spin's 2.0 s
  const Case cases[] = {{301, 0.0f, true}, {302, 0.0f, false}, {303, 1.0f, true}, {1, 1.5f, false}};
  // The rows build on each other: nothing is reset between them. The last one sends an unrelated
  // event and adds 1.5 s to the 1.0 s already run since 303, so 2.5 s have passed and the spin is
  // over.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "event " << c.event << " then " << c.seconds << " s");
    send(c.event);
    // 0.0625 is exact in binary, so the steps add up without rounding: 1.0 s is 16 updates, 1.5 s
    // is 24, and 0 s is none.
    for (float t = 0.0f; t < c.seconds; t += 0.0625f) controller->update(0.0625f);
    EXPECT_EQ(burnoutRequested(), c.burnout);
    // The request becomes effect calls here, so each row needs this update for its change to reach
    // the recorder.
    kart->getVfx().update(kDt, nullptr);
  }
  std::vector<Op> burnout;
  for (const KartVFXRecorder::Call& call : fx.calls)
    if (call.target == kBurnout) burnout.push_back(call.op);
  EXPECT_EQ(burnout, (std::vector<Op>{Op::PlayPersistent, Op::Stop, Op::PlayPersistent, Op::Stop}));
}

// "look_back" is 1 while the chase camera on the kart is active and the entrant's score runs.
TEST_F(KartPresentationEvents, TheDriverLooksBackWhileTheKartsCameraIsActive) {
  CameraSystem cameras;
  ASSERT_EQ(cameras.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  CameraChaseComponent chase;
  chase.setUp(nullptr, 2);
  ChaseCameraRig rig(chase);
  ASSERT_EQ(cameras.addChaseComponent(&chase), 0);
  struct Case {
    bool bound, active, stopped, entrant;
    float lookBack;
  };
  // Only the third row meets every condition. The fourth stops the score and the fifth removes the
  // entrant, each with the camera still bound and active.
  const Case cases[] = {{false, false, false, true, 0.0f}, {true, false, false, true, 0.0f}, {true, true, false, true, 1.0f},
                        {true, true, true, true, 0.0f},    {true, true, false, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bound " << c.bound << ", active " << c.active << ", stopped " << c.stopped
                                    << ", entrant " << c.entrant);
    chase.setTarget(c.bound ? kart : nullptr);
    if (cameras.isCameraActive(&rig) != c.active) {
      ASSERT_EQ(cameras.setCameraActive(&rig, c.active), 0);
    }
    entrant.score.stop = c.stopped ? 1 : 0;
    kart->setEntrant(c.entrant ? &entrant : nullptr, false, false);
    // The control is written during the controller's update, so the row's whole setup has to come
    // before it.
    controller->update(kDt);
    EXPECT_EQ(networkOf(k)->getNetwork()->getControlFloat(KartAnimControl::kLookBack), c.lookBack);
  }
  // The last row left the kart without an entrant, so the attachment is restored before the test
  // ends.
  kart->setEntrant(&entrant, false, false);
  entrant.score.stop = 0;
}

// The kart's gestures reach its controller, unless its driver already plays that mood.
TEST_F(KartPresentationTest, TheKartsGesturesReachTheControllerUnlessTheDriverIsInThatMood) {
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  struct Case {
    bool happy;  // the driver plays its happy gestures
    uint32_t kind;
    // The mood that blocks the request: 1 refuses it while the driver is happy, 2 does not, and -1
    // names no mood.
    int32_t unless;
    bool exclusive;
    bool queued;
  };
  const Case cases[] = {{false, KartGestureKind::kOvertaking, 1, false, true},
                        {true, KartGestureKind::kOvertaking, 1, false, false},
                        {true, KartGestureKind::kOvertaken, 2, false, true},
                        {true, KartGestureKind::kWin, -1, true, true}};
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << t.kind << (t.happy ? " while happy" : ""));
    // Cleared along with the cue, or the gesture queued by the first row would make the refused
    // second one look queued.
    c->gesture = KartSkinningTest::PendingGesture{};
    kart->getCues().gesture = -1;
    c->sendDriverRequest(t.happy ? 20 : 40, 1);  // "gestures" / "ges_end"
    step();
    // Stops the test if the driver did not reach the wanted mood, since the checks below would
    // then prove nothing.
    ASSERT_EQ(driverOf(*driver)->isInState(KartDriverComponent::kHappy), t.happy);
    kart->requestGesture(t.kind, 1, 5.0f, t.exclusive, t.unless);
    EXPECT_EQ(c->gesture.pending, t.queued ? 1 : 0);
    EXPECT_EQ(kart->getCues().gesture, t.queued ? int32_t(t.kind) : -1);
    if (t.queued) {
      EXPECT_EQ(c->gesture.kind, t.kind);
      EXPECT_EQ(c->gesture.side, 1);
      EXPECT_EQ(c->gesture.delay, 0.0f);
      EXPECT_EQ(c->gesture.timeout, 5.0f);
      EXPECT_EQ(c->gesture.exclusive, t.exclusive ? 1 : 0);
    }
  }
}
} // namespace

#include "kart_test_world.h"

namespace {
// Leaving a shortcut for the main route or for a boosting route asks for "takeShortcut".
TEST_F(KartTestWorld, LeavingAShortcutAsksForTheShortcutGesture) {
  spawnGrid();
  struct Case {
    Kart* kart;
    int32_t from, to;
    uint8_t toBoost;
    int32_t gesture;
  };
  // Leaving route type 2 for type 0 asks for gesture 11, but for type 1 only with the boost byte
  // set. Entering type 2 asks for nothing, and a message about karts[2] must leave the cue of
  // karts[1] alone.
  const Case cases[] = {{karts[1], 2, 0, 0, 11}, {karts[1], 2, 1, 1, 11}, {karts[1], 2, 1, 0, -1},
                        {karts[1], 0, 2, 0, -1}, {karts[2], 2, 0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "route " << c.from << " to " << c.to << " (boost " << int(c.toBoost) << ")");
    karts[1]->getCues().gesture = -1;
    KartSwitchedRouteMessage message;
    message.kart = c.kart;
    message.from.type = c.from;
    message.to.type = c.to;
    message.to.flags[0] = c.toBoost;
    bus->post(&message.header, "KARTSWITCHEDROUTE", sizeof(message));
    // No update runs between the post and this check, so the cue has to be set while the message
    // is being posted.
    EXPECT_EQ(karts[1]->getCues().gesture, c.gesture);
    if (c.gesture >= 0) {
      EXPECT_EQ(karts[1]->getCues().gestureSide, 0);
    }
  }
}
} // namespace
