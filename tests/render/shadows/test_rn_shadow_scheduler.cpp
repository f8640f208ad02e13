// The spot-shadow scheduler on a test clock with one spot map: priorities from the sample
// points, slots and their flag bits, fades in and out, holds, and lights leaving the view.
#include "kt_shadow_fixture.h"

#include <cmath>

namespace {

// A test sets lights.lights, steps the clock with frame() and then reads the slot, the candidates,
// the free records and the flag words the lights point to. The clock stands still between calls,
// so fades and holds advance only by the steps a test passes in.
class ShadowScheduler : public ::testing::Test {
protected:
  ShadowScheduler() {
    // The members are built before this body runs, so the scheduler already exists when the field
    // of view changes; update() has to come after the change.
    camera.fov = 60.0f;  // at the origin looking down -z
    scheduler.update();
    KtTimer& timer = scheduler.timer();
    timer.pauseStart = timer.start;  // paused at 0: the test moves the clock
  }
  // A light 3 above the sample point at depth z, pointing down with a narrow cone: it holds
  // only that point, so its priority is that point's weight.
  static KtRnVisibleLight over(const void* key, float z, uint32_t* flags) {
    KtRnVisibleLight light;
    light.key = key;
    light.position[0] = 0.0f;
    light.position[1] = 3.0f;
    light.position[2] = z;
    light.range = 5.0f;
    // At 3 units below the light a half-angle of 0.3 rad covers a radius of 3 * tan(0.3), about
    // 0.93, while the points tested at z -5.5, -10 and -15 lie 4.5 or more apart.
    light.halfCone = 0.3f;
    light.flags = flags;
    return light;
  }
  void frame(double dt) {
    KtTimer& timer = scheduler.timer();
    timer.pauseStart += uint64_t(dt * double(timer.ticksPerSecond) + 0.5);
    now += dt;
    scheduler.setBusy();
    scheduler.frameTime();
  }
  // Points into the scheduler's own record, so tests call it again after a frame instead of
  // keeping the pointer; null means slot 0 holds no light.
  const KtRnVisibleLight* slot0() const {
    const KtRnShadowScheduler::Record* r = scheduler.active(0);
    return r != nullptr ? &r->light : nullptr;
  }

  KtRenderPipelineCamera camera;
  KtFakeLightSource lights;
  KtRnFrameInfo info;
  KtRnVisibleLight scratch[16];
  // Declared after the camera, lights, info and scratch it is given pointers to, so they are built
  // before it and destroyed after it.
  KtRnShadowRandomScheduler scheduler{KtRnShadowSchedulerParameters::standard(1), &camera, &lights, &info, scratch, 16};
  int a = 0, b = 0;  // the lights' identities
  uint32_t flagsA = 0, flagsB = 0;
  double now = 0.0;
};

TEST_F(ShadowScheduler, SamplePointsAreTheDistancePointsAndClustersInView) {
  ASSERT_EQ(scheduler.pointCount(), 5u + 10u + 15u);
  EXPECT_EQ(scheduler.point(0).point[2], -5.5f);
  EXPECT_EQ(scheduler.point(4).weight, 0.2f);
  for (uint32_t i = 5; i < scheduler.pointCount(); ++i) {
    const KtRnShadowScheduler::Point& p = scheduler.point(i);
    const bool near = i < 15;
    EXPECT_EQ(p.weight, near ? 1.0f : 0.5f);
    EXPECT_LE(std::fabs(p.point[0]), near ? 5.5f : 5.0f);
    EXPECT_LE(std::fabs(p.point[2] - (near ? -30.0f : -55.0f)), near ? 5.5f : 5.0f);
  }
}

TEST_F(ShadowScheduler, PriorityIsTheMeanWeightOfThePointsInTheCone) {
  lights.lights = {over(&a, -5.5f, &flagsA)};
  frame(0.05);  // the world points follow the camera
  EXPECT_FLOAT_EQ(scheduler.priority(over(&a, -5.5f, nullptr)), 5.5f);
  EXPECT_FLOAT_EQ(scheduler.priority(over(&a, -10.0f, nullptr)), 4.0f);
  KtRnVisibleLight up = over(&b, -5.5f, &flagsB);
  up.direction[1] = 1.0f;
  EXPECT_EQ(scheduler.priority(up), 0.0f) << "a cone holding no point";
  lights.lights = {up};
  for (int i = 0; i < 3; ++i) frame(0.05);
  EXPECT_EQ(scheduler.candidateCount(), 0u) << "priority 0 never waits";
  EXPECT_EQ(slot0(), nullptr);
  EXPECT_EQ(flagsB & 0xFF00u, 0u);
}

TEST_F(ShadowScheduler, TheBetterLightFadesInWhileTheOtherWaitsAndTakesOverWhenItLeaves) {
  // The bits outside 8 to 15 start set so that the checks below also show they are left alone:
  // 0xFFFF00FF becomes 0xFFFF01FF for the light in slot 0.
  flagsA = flagsB = 0xFFFF00FFu;
  lights.lights = {over(&a, -10.0f, &flagsA), over(&b, -5.5f, &flagsB)};
  frame(0.05);
  ASSERT_NE(slot0(), nullptr);
  EXPECT_EQ(slot0()->key, &b);
  EXPECT_EQ(flagsB, 0xFFFF01FFu) << "bit 8 set, slot 0";
  EXPECT_EQ(flagsA, 0xFFFF00FFu) << "waiting: bits 8 to 15 clear";
  EXPECT_EQ(scheduler.candidateCount(), 1u);
  EXPECT_EQ(scheduler.candidate(0)->light.key, &a);
  // Each step adds 0.05 / 0.2 = 0.25 to the fade: 0.75 after the first frame and these two, 1.0
  // after the next.
  for (int i = 0; i < 2; ++i) frame(0.05);
  EXPECT_LT(scheduler.active(0)->fade, 1.0);
  frame(0.05);
  EXPECT_NEAR(scheduler.active(0)->fade, 1.0, 1e-6) << "in over 0.2 s";
  const uint32_t freeBefore = scheduler.freeRecords();
  lights.lights = {over(&a, -10.0f, &flagsA)};
  frame(0.05);
  ASSERT_NE(slot0(), nullptr);
  EXPECT_EQ(slot0()->key, &a) << "the waiting light takes slot 0 in the same frame";
  EXPECT_EQ(flagsA & 0xFF00u, 0x100u);
  EXPECT_EQ(scheduler.candidateCount(), 0u);
  EXPECT_EQ(scheduler.freeRecords(), freeBefore + 1) << "the record of the light that left is free";
}

TEST_F(ShadowScheduler, ALightThatFallsBehindHoldsThenFadesOutForTheCandidate) {
  lights.lights = {over(&a, -5.5f, &flagsA), over(&b, -10.0f, &flagsB)};
  for (int i = 0; i < 4; ++i) frame(0.05);
  ASSERT_EQ(slot0()->key, &a);
  ASSERT_NEAR(scheduler.active(0)->fade, 1.0, 1e-6);
  const double fell = now;
  lights.lights = {over(&a, -15.0f, &flagsA), over(&b, -10.0f, &flagsB)};  // 3.5 now, below 4.0
  // -1 marks an event not seen yet; if the loop runs its full second without one, the lower bounds
  // after it fail.
  double fadeStart = -1.0, takeover = -1.0;
  while (now < fell + 1.0 && takeover < 0.0) {
    frame(0.05);
    const KtRnShadowScheduler::Record* r = scheduler.active(0);
    ASSERT_NE(r, nullptr);
    // Only the first frame with a fade below 1 counts; the limits after the loop leave one 0.05
    // step either way around 0.2 and 0.4.
    if (r->light.key == &a && r->fade < 1.0 && fadeStart < 0.0) fadeStart = now - fell;
    if (r->light.key == &b) {
      takeover = now - fell;
      EXPECT_NEAR(r->fade, 0.25, 1e-6) << "the candidate starts fading in";
      EXPECT_DOUBLE_EQ(r->hold, 0.15) << "with a fresh hold";
    }
  }
  EXPECT_GE(fadeStart, 0.15) << "the slot is held for 0.15 s";
  EXPECT_LE(fadeStart, 0.25);
  EXPECT_GE(takeover, 0.35) << "then a 0.2 s fade-out";
  EXPECT_LE(takeover, 0.45);
  EXPECT_EQ(flagsB & 0xFF00u, 0x100u);
  EXPECT_EQ(flagsA & 0xFF00u, 0u);
}

TEST_F(ShadowScheduler, WithNoLightInViewTheSlotIsEmpty) {
  lights.lights = {over(&a, -5.5f, &flagsA)};
  frame(0.05);
  ASSERT_NE(slot0(), nullptr);
  lights.lights.clear();
  frame(0.05);
  // The place for slot 0 is still counted with nobody in it, while its record has gone back to the
  // free ones.
  EXPECT_EQ(scheduler.activeCount(), 1u) << "the spare place";
  EXPECT_EQ(slot0(), nullptr);
  EXPECT_EQ(scheduler.freeRecords(), KtRnShadowScheduler::kMaxRecords);
}

} // namespace
