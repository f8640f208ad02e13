// The menus' scene camera: its easings, moves queued and eased between shots and reported as they
// start, the view record per screen class, and a full queue.
#include "ui/system/ui_directed_camera.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "ui/kt_ui_resolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Steps a scene camera by hand and checks the shots it queues, eases and reports. A shot is built
// with setters and joins the queue at the next update; the view records are then read back, and
// the listener's ids tell which moves were reported. Time passes only through update, so the
// expected positions can be worked out exactly.
class MoveLog : public UiCameraController::Listener {
public:
  void onCameraMove(int32_t id) override { ids.push_back(id); }
  std::vector<int32_t> ids;
};

// Every class's shot at x, queued as move id.
void shotAt(UiDirectedCamera& camera, float x, int32_t id, float duration, int32_t easing) {
  // Filling the record of each class lets a test read the same x from whichever view it asks for.
  for (uint32_t c = 0; c < UiDirectedCamera::kClasses; ++c) camera.setPosition(c, {x, 1.0f, 0.0f, 1.0f});
  camera.setNextMoveId(id);
  camera.setDuration(duration);
  camera.setEasing(easing);
}
} // namespace

TEST(UiDirectedCamera, EasesBySmootherstepAndItsHalves) {
  const struct Case {
    int32_t kind;
    float u, e;
  } kCases[] = {
      {1, 0.5f, 0.5f}, {1, 0.0f, 0.0f}, {1, 1.0f, 1.0f}, {1, 0.25f, 0.103515625f},
      {2, 0.0f, 0.0f}, {2, 1.0f, 1.0f}, {2, 0.5f, 2.0f * (0.896484375f - 0.5f)},  // the second half: fast, then slow
      {3, 0.0f, 0.0f}, {3, 1.0f, 1.0f}, {3, 0.5f, 2.0f * 0.103515625f},            // the first half: slow, then fast
      {0, 0.3f, 0.3f}, {7, 0.3f, 0.3f},
  };
  // Smootherstep is 6u^5 - 15u^4 + 10u^3: at 0.25 that is 0.00586 - 0.05859 + 0.15625 = 0.1035.
  // Kind 2 stretches the curve's upper half, so u = 0.5 reads it at 0.75 and gives 2 * (0.8965 -
  // 0.5) = 0.793; kind 3 stretches the lower half and gives 0.207. Kinds 0 and 7 return u
  // unchanged.
  for (const Case& c : kCases) EXPECT_FLOAT_EQ(UiDirectedCamera::ease(c.kind, c.u), c.e) << c.kind << " at " << c.u;
  EXPECT_EQ(UiDirectedCamera::ease(1, 0.5f), 0.5f) << "exactly halfway";
}

TEST(UiDirectedCamera, MovesAreQueuedEasedAndReportedAsTheyStart) {
  UiDirectedCamera camera;
  MoveLog log;
  camera.setListener(&log);
  ASSERT_EQ(camera.update(0.1), 0);
  EXPECT_TRUE(log.ids.empty()) << "nothing set, nothing moves";
  EXPECT_EQ(camera.getMoveCount(), 0u);
  shotAt(camera, 10.0f, 7, 0.0f, 0);
  ASSERT_EQ(camera.update(0.1), 0);
  EXPECT_EQ(log.ids, std::vector<int32_t>({7})) << "the first move starts at once";
  EXPECT_EQ(camera.view(2).position.x, 10.0f);
  shotAt(camera, 20.0f, 8, 1.0f, 1);
  ASSERT_EQ(camera.update(0.5), 0);
  EXPECT_EQ(camera.getMoveCount(), 2u);
  EXPECT_EQ(camera.view(0).position.x, 10.0f) << "the move begins where the last shot is";
  // The view is eased with the time from before the step: the first 0.5 showed u = 0, this one
  // shows u = 0.5, and the end position 20 appears an update later, although the move already
  // counts as finished.
  ASSERT_EQ(camera.update(0.5), 0);
  EXPECT_EQ(camera.view(1).position.x, 15.0f) << "halfway by smootherstep at half its time";
  EXPECT_EQ(log.ids, std::vector<int32_t>({7, 8})) << "it finished and is now the first";
  EXPECT_EQ(camera.getMoveCount(), 1u);
  ASSERT_EQ(camera.update(0.5), 0);
  EXPECT_EQ(camera.view(2).position.x, 20.0f);
  camera.setFieldOfView(2, 1.0f);
  camera.setLookAt(0, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f});
  camera.setNextMoveId(9);
  camera.setDuration(0.0f);
  ASSERT_EQ(camera.update(0.1), 0);
  EXPECT_EQ(log.ids.back(), 9) << "a move of no time is done on its first step";
  EXPECT_NEAR(camera.view(2).lens.fieldOfView(), 1.0f, 1e-5f);
  // A half turn about Y is a quaternion with y = sin(90 degrees) = 1, so an unturned camera looks
  // along -Z.
  EXPECT_NEAR(camera.view(0).rotation.y, 1.0f, 1e-5f) << "turned to look along +Z";
}

TEST(UiDirectedCamera, TheViewFollowsTheDisplaysScreenClass) {
  // A display left by another test could select a different record; the wide one is expected only
  // when there is none.
  KtUIResolution::reset();
  UiDirectedCamera camera;
  EXPECT_EQ(camera.getState(0), &camera.view(2)) << "no display: the wide record";
  EXPECT_EQ(KtUIResolution::classOfAspect(16.0f / 9.0f), 2);
  EXPECT_EQ(KtUIResolution::classOfAspect(4.0f / 3.0f), 0);
  EXPECT_EQ(KtUIResolution::classOfAspect(3.0f / 2.0f), 1);
}

// A move committed while 64 are queued would be written past the queue: it waits, logged once.
TEST(UiDirectedCamera, AFullQueueKeepsItsMovesAndTheNewShotWaits) {
  UiDirectedCamera camera;
  // Moves of 100 seconds stepped by zero time never finish, so nothing leaves the queue while it
  // fills. The update inside the loop commits one shot at a time.
  for (int32_t i = 0; i < 64; ++i) {
    shotAt(camera, static_cast<float>(i), i, 100.0f, 0);
    ASSERT_EQ(camera.update(0.0), 0);
  }
  ASSERT_EQ(camera.getMoveCount(), 64u);
  // Capturing starts once the queue is full, so the line count covers only the shot that waits.
  KtCaptureLog log;
  shotAt(camera, 99.0f, 99, 0.0f, 0);
  ASSERT_EQ(camera.update(0.0), 0);
  // This second update meets the same waiting shot again, which is what shows that the message is
  // not repeated.
  ASSERT_EQ(camera.update(0.0), 0);
  EXPECT_EQ(camera.getMoveCount(), 64u);
  EXPECT_EQ(camera.getMove(63).id, 63);
  EXPECT_TRUE(log.contains("64 moves are queued; move 99 waits"));
  EXPECT_EQ(log.lines().size(), 1u) << "logged once while it waits";
}
