/*
 * Checks the crowd animations, the clouds' reaction to wet weather, the lists the environment
 * keeps, and the vertex and index layouts of the simple and rain meshes. A play request becomes a
 * crowd's pending animation and moves into the current one when its delay and the frame timing
 * allow, so most crowd tests alternate requests with fixed time steps. The weather settings and
 * the idle animation come from game values, which must be published, and the returned database
 * held, before they are read. Clouds are listed with the environment from construction, crowds
 * from activation.
 */
#include "base/core/memory/kt_memory_system.h"
#include "track/environment/crowd_system.h"
#include "rendering_game_values.h"
#include "track/environment/environment_system.h"
#include "track/environment/scenery_components.h"
#include "track/environment/simple_mesh.h"
#include "world/events/kt_event_component.h"
#include "world/kt_world_object_component.h"
#include "world/kt_component_init_context.h"

#include <gtest/gtest.h>

#include <vector>

using namespace track_test;

namespace {

// These two replace a crowd's random source. They ignore both arguments, so that a delay is
// exactly 0 or 0.5 seconds and the traces below are repeatable.
float noDelay(float, float) { return 0.0f; }
float fixedDelay(float, float) { return 0.5f; }

CrowdPlayRequest frames(uint32_t from, uint32_t to, bool looping = false) {
  CrowdPlayRequest r;
  r.from = from;
  r.to = to;
  r.repeatable = looping;
  // Shorter than the 0.15 step that shown() uses, so each step outlasts one hold and can change
  // the frame.
  r.holdTime = 0.1f;
  r.frameDuration = 1.0f;
  r.swipeDuration = 1.0f;
  return r;
}

// The frame shown first and after each change, over count steps of dt.
std::vector<uint32_t> shown(CrowdComponent& crowd, int count, float dt = 0.15f) {
  std::vector<uint32_t> out{crowd.current.currentFrame};
  for (int i = 0; i < count; ++i) {
    crowd.update(dt);
    // Repeats are dropped: the result lists changes and not steps, so a crowd that has stopped
    // adds nothing more however large count is.
    if (out.back() != crowd.current.currentFrame) out.push_back(crowd.current.currentFrame);
  }
  return out;
}

TEST(Crowd, NonLoopingAnimationPlaysItsFramesAndStopsOnTheLast) {
  CrowdSystem crowds;
  CrowdComponent crowd(&crowds);
  crowd.random = noDelay;
  // A frame outside 3 to 5 makes it visible that the old picture stays until the first update.
  crowd.current.currentFrame = 9;
  crowd.playAnimation(frames(3, 5), CrowdComponent::kAtOnce);
  EXPECT_FALSE(crowd.pending);
  EXPECT_EQ(crowd.current.currentFrame, 9u) << "adopting keeps the frame shown";
  // Three steps reach frame 5 and the other seventeen change nothing, which shows that the last
  // frame is kept.
  EXPECT_EQ(shown(crowd, 20), (std::vector<uint32_t>{9, 3, 4, 5}));
  EXPECT_FALSE(crowd.current.playing);
  EXPECT_EQ(crowd.current.nextFrame, 5u);
  // An idle crowd tells the crowd system it is free, which shows it an idle animation once the
  // game values name one.
  RenderingGameValues values;
  values.integer("crowds.parameters.idle_number", 1);
  const std::string idle = values.instance("crowds.crowdmessages", "CrowdMessage", 0, "Idle");
  values.integer(idle + "from", 7);
  values.integer(idle + "to", 7);
  values.integer(idle + "force", CrowdComponent::kAtOnce);
  // Published only now, so that the steps above ran without an idle animation to pick up. The next
  // update finds it through the crowd system.
  auto db = values.publish();
  crowd.update(0.15f);
  EXPECT_TRUE(crowd.current.playing);
  EXPECT_EQ(crowd.current.nextFrame, 7u) << "the idle animation's frame";

  CrowdComponent loop(&crowds);
  loop.random = noDelay;
  loop.playAnimation(frames(1, 2, true), CrowdComponent::kAtOnce);
  // Five steps make five changes; after frame 2 the loop goes back to its first frame, 1, and
  // never to the 0 shown before it began.
  EXPECT_EQ(shown(loop, 5), (std::vector<uint32_t>{0, 1, 2, 1, 2, 1}));
  EXPECT_TRUE(loop.current.playing);
}

TEST(Crowd, PendingAnimationWaitsForItsDelayAndAFrameChange) {
  CrowdComponent crowd;
  crowd.random = noDelay;
  crowd.playAnimation(frames(1, 9, true), CrowdComponent::kAtOnce);
  (void)shown(crowd, 2);  // playing frame 1 then 2
  // Changed only after the first request, which therefore started without a delay.
  crowd.random = fixedDelay;
  crowd.playAnimation(frames(20, 22), CrowdComponent::kQueue);
  EXPECT_TRUE(crowd.pending);
  EXPECT_FLOAT_EQ(crowd.delay, 0.5f);
  crowd.update(0.15f);  // a frame change while the delay runs: not taken
  EXPECT_TRUE(crowd.pending);
  EXPECT_LT(crowd.current.currentFrame, 20u);
  // The update above left 0.35 of the 0.5 second delay. Three more steps of 0.15 use it up, and
  // the rest of the twelve are enough to play 20 to 22. The running loop stays within 1 to 9, so a
  // frame of 20 or more can only come from the pending animation.
  std::vector<uint32_t> seen = shown(crowd, 12);
  EXPECT_FALSE(crowd.pending);
  EXPECT_EQ(seen.back(), 22u) << "taken at a frame change once the delay ran out";

  // Nothing plays: the pending one is taken at once after the delay.
  CrowdComponent idle;
  idle.random = noDelay;
  idle.playAnimation(frames(4, 6), CrowdComponent::kQueue);
  // A step of 0.01 is far below the hold time, so this would fail if an idle crowd also waited for
  // a frame change.
  idle.update(0.01f);
  EXPECT_FALSE(idle.pending);
  EXPECT_EQ(idle.current.firstFrame, 4u);
}

TEST(Crowd, WhenIdleModeWaitsForTheOccupyingTime) {
  CrowdComponent crowd;
  crowd.random = noDelay;
  CrowdPlayRequest busy = frames(1, 2);
  busy.occupyingTime = 1.0f;
  crowd.playAnimation(busy, CrowdComponent::kWhenIdle);
  EXPECT_FLOAT_EQ(crowd.idleTime, 1.0f);
  crowd.playAnimation(frames(7, 8), CrowdComponent::kWhenIdle);
  EXPECT_EQ(crowd.next.firstFrame, 1u) << "refused while occupied";
  // The occupying time holds back kWhenIdle requests alone; a queued one still replaces the
  // animation that is waiting. No update runs in between, so the crowd is still occupied.
  crowd.playAnimation(frames(7, 8), CrowdComponent::kQueue);
  EXPECT_EQ(crowd.next.firstFrame, 7u);
}

TEST(Crowd, SwipeVectorIsNormalisedAndScaled) {
  CrowdComponent crowd;
  crowd.random = noDelay;
  CrowdPlayRequest r = frames(0, 1);
  r.vector = {3.0f, 0.0f, 4.0f, 7.0f};
  r.frameDuration = 2.0f;
  r.swipeDuration = 0.5f;
  crowd.playAnimation(r, CrowdComponent::kQueue);
  // The xyz part (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). With these durations q = 2 /
  // (1.1584 x 0.5), about 3.453, so x is about 2.072. w takes no part in either step and stays 7.
  const float q = 2.0f / ((1.0f + 2.0f * 0.132f * 0.6f) * 0.5f);
  EXPECT_FLOAT_EQ(crowd.next.animationVector.x, 0.6f * q);
  EXPECT_FLOAT_EQ(crowd.next.animationVector.z, 0.8f * q);
  EXPECT_FLOAT_EQ(crowd.next.animationVector.w, 7.0f);
  EXPECT_FLOAT_EQ(crowd.next.swipeOffset, -0.132f * 0.6f * q);
  // w is 1 but the xyz length is 0, so normalising by plain division would give NaN.
  r.vector = {0.0f, 0.0f, 0.0f, 1.0f};
  crowd.playAnimation(r, CrowdComponent::kQueue);
  EXPECT_EQ(crowd.next.animationVector.x, 0.0f) << "a zero vector stays zero";
}

TEST(Crowd, MissingDelaysAreReportedWith87) {
  KtComponentInitContext ctx(&KtMemorySystem::getDefault());
  KtComponentAssetResolver assets(nullptr);
  CrowdComponent crowd;
  // Set by hand so that the last check proves the state is cleared even though initialise fails.
  crowd.current.playing = true;
  EXPECT_EQ(crowd.initialise(ctx, assets), KtErr::kBadNumber);
  EXPECT_FALSE(crowd.current.playing) << "initialise still clears the state";
}

TEST(Clouds, WetFactorBlendsScaleAndTint) {
  RenderingGameValues values;
  // The names contain a space and are looked up as written.
  values.number("clouds.wetweather.dry scale", 1.0f);
  values.number("clouds.wetweather.wet scale", 1.5f);
  values.set("clouds.wetweather.wetdryxfrm", GameValueCode::kCurve, "0,0,1,1");
  values.colour("clouds.wetweather.wetcolour", 51, 51, 51);
  values.colour("clouds.wetweather.drycolour", 255, 255, 255);
  auto db = values.publish();
  CloudWeatherSettings settings;
  settings.read();
  const CloudLook dry = CloudLook::at(settings, 0.0f);
  EXPECT_FLOAT_EQ(dry.scale, 1.0f);
  EXPECT_FLOAT_EQ(dry.tint.x, 1.0f);
  const CloudLook wet = CloudLook::at(settings, 1.0f);
  EXPECT_FLOAT_EQ(wet.scale, 1.5f);
  // 51 of 255 is 0.2. The curve is a straight ramp, so a wet factor of 1 gives the wet values
  // unmixed.
  EXPECT_NEAR(wet.tint.y, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(wet.tint.w, 1.0f);
}

} // namespace

namespace {

class CloudsOnTheEnvironment : public ::testing::Test {
protected:
  void SetUp() override {
    values.number("clouds.wetweather.dry scale", 1.0f);
    values.number("clouds.wetweather.wet scale", 2.0f);
    values.set("clouds.wetweather.wetdryxfrm", GameValueCode::kCurve, "0,0,1,1");
    db = values.publish();
    settings.read();
    object.transform.col[3] = {10.0f, 20.0f, 30.0f, 1.0f};
  }
  RenderingGameValues values;
  std::unique_ptr<GameValueDatabase> db;
  CloudWeatherSettings settings;
  EnvironmentSystem environment;
  KtWorldObjectComponent object;
};

TEST_F(CloudsOnTheEnvironment, CloudsScaleAboutTheirBaseUnlessVista) {
  CloudComponent cloud(&environment);
  CloudComponent vista(&environment);
  vista.isVista = true;
  for (CloudComponent* c : {&cloud, &vista}) {
    c->parent = &object;
    // Both clouds share one object, so both are activated before either scales it; the base
    // transform each keeps is then the unscaled one.
    ASSERT_EQ(c->activate(), 0);
  }
  cloud.update(settings, 1.0f);
  EXPECT_FLOAT_EQ(object.transform.col[0].x, 2.0f);
  EXPECT_FLOAT_EQ(object.transform.col[2].z, 2.0f);
  EXPECT_FLOAT_EQ(object.transform.col[3].y, 20.0f) << "the position stays";
  // Scaling starts from the base every time. If it built on the current matrix, the factor of 2
  // from the wet call would still be there.
  cloud.update(settings, 0.0f);
  EXPECT_FLOAT_EQ(object.transform.col[1].y, 1.0f) << "dry gives the dry scale";
  // A base that differs from the object's matrix shows whether the vista cloud writes anything at
  // all: x would become 5 or 10 instead of staying 1.
  vista.baseTransform.col[0].x = 5.0f;
  vista.update(settings, 1.0f);
  EXPECT_FLOAT_EQ(object.transform.col[0].x, 1.0f) << "a vista cloud never scales";
  vista.restartTransition();  // no "Anim": nothing happens
  for (CloudComponent* c : {&cloud, &vista}) c->parent = nullptr;
}

TEST_F(CloudsOnTheEnvironment, CloudsAreListedFromCreationToDestruction) {
  {
    CloudComponent cloud(&environment);
    EXPECT_EQ(environment.cloudCount(), 1u);
    environment.startWetWeather();  // restarts every listed cloud's transition
  }
  EXPECT_EQ(environment.cloudCount(), 0u);
  // Made without an environment, so it was never listed and removing it has to report an error
  // instead of changing the list.
  CloudComponent other(nullptr);
  KtErrorScope scope;
  environment.removeCloud(&other);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  CrowdSystem crowds;
  KtEventComponent events;
  CrowdComponent crowd(&crowds, &environment);
  crowd.events = &events;
  ASSERT_EQ(crowd.activate(), 0);
  EXPECT_EQ(environment.crowdCount(), 1u);
  EXPECT_EQ(events.dispatch(CrowdComponent::kCrowdEventHash, nullptr), 0);
  EXPECT_FALSE(crowd.current.playing || crowd.pending) << "a sender without MessageType shows nothing";
  ASSERT_EQ(crowd.deactivate(), 0);
  EXPECT_EQ(environment.crowdCount(), 0u);
}

} // namespace

namespace {

TEST(SimpleMeshes, StripQuadAndGridFollowTheirLayouts) {
  SimpleMeshData mesh(&KtMemorySystem::getDefault());
  ASSERT_EQ(mesh.buildStrip(2), 0);
  EXPECT_EQ(mesh.vertices.count(), 6u * 3);
  // Three floats per vertex, so vertex 3 starts at 9. Two segments have 2 x 3 = 6 vertices and 2 x
  // 6 = 12 indices.
  EXPECT_EQ(mesh.vertices[3 * 3 + 0], 1.0f);
  EXPECT_EQ(mesh.vertices[3 * 3 + 2], 1.0f) << "vertex 3 is (1, 0, 1)";
  const uint16_t strip[] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
  ASSERT_EQ(mesh.indices.count(), 12u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(mesh.indices[i], strip[i]) << i;

  // The same mesh is built again on purpose: the counts show that a build replaces the previous
  // contents.
  ASSERT_EQ(mesh.buildQuad(), 0);
  EXPECT_EQ(mesh.vertices.count(), 12u);
  const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(mesh.indices[i], quad[i]);

  ASSERT_EQ(mesh.buildGrid(10, 15), 0);
  EXPECT_EQ(mesh.vertices.count(), 11u * 16 * 3);
  EXPECT_EQ(mesh.indices.count(), 6u * 150);
  EXPECT_EQ(mesh.indices[2], 12u) << "cell 0: (0, 1, n + 2)";
  EXPECT_EQ(mesh.indices[5], 11u);
  EXPECT_FLOAT_EQ(mesh.vertices[(11 * 16 - 1) * 3 + 1], 1.0f) << "the last vertex is (1, 1, 0)";
  // 301 x 301 is 90601 vertices, while a 16-bit index reaches 65536.
  EXPECT_EQ(mesh.buildGrid(300, 300), KtErr::kOutOfRange) << "more vertices than 16-bit indices reach";
  EXPECT_EQ(mesh.buildGrid(0, 3), KtErr::kOutOfRange);
}

TEST(SimpleMeshes, EveryRainMeshHasTheSameDropLayout) {
  KtVector<float> a(&KtMemorySystem::getDefault()), b(&KtMemorySystem::getDefault());
  KtVector<uint16_t> ia(&KtMemorySystem::getDefault()), ib(&KtMemorySystem::getDefault());
  ASSERT_EQ(RainDropLayout::build(50, 20.0f, 8.0f, a, ia), 0);
  // A second build with equal arguments must match float for float, so the drop positions may not
  // depend on earlier calls.
  ASSERT_EQ(RainDropLayout::build(50, 20.0f, 8.0f, b, ib), 0);
  ASSERT_EQ(a.count(), 50u * 4 * RainDropLayout::kFloatsPerVertex);
  bool spread = false;
  for (uint32_t i = 0; i < a.count(); ++i) ASSERT_EQ(a[i], b[i]) << i;
  for (uint32_t d = 0; d < 50; ++d) {
    const float* v = &a[d * 4 * RainDropLayout::kFloatsPerVertex];
    EXPECT_GE(v[0], 0.0f);
    // x lies within the first size argument and y equals the second. The spread flag rejects a
    // layout that puts all the drops at the same x.
    EXPECT_LE(v[0], 20.0f);
    EXPECT_EQ(v[1], 8.0f);
    spread = spread || v[0] != a[0];
  }
  EXPECT_TRUE(spread);
  // The second drop: its vertices start at 4 and its indices at 6.
  const uint16_t first[] = {4, 5, 6, 4, 6, 7};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ia[6 + i], first[i]);
  // 20000 drops need 80000 vertices, again beyond 16-bit indices.
  EXPECT_EQ(RainDropLayout::build(20000, 20.0f, 8.0f, a, ia), KtErr::kOutOfRange);
}

} // namespace
