// The post-event camera: the look behind from the finish for its set time, one cut per trackside
// camera however many route sections link to it, the chase view turning rear then front after
// each cut, and the results on one screen following the better-placed local player.
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/cameras/camera_trigger_component.h"
#include "camera_audio/cameras/post_event_camera_system.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "kart/kart.h"
#include "kart_test_access.h"
#include "progression/entrants/entrant.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/render/kt_renderer_module.h"
#include "../camera_audio/camera_test_values.h"
#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// These tests run the post-event camera system beside a real chase camera and two karts, with
// routeCamera replaced by a callback into the fixture, so a test picks the linked camera by
// setting one pointer. SetUp wires the cameras, karts and entrants together and starts the race.
// Each frame then updates the chase rig first and the post-event system second, so the latter
// works on a view already moved on by the same step. Results are read from the timer, flags and
// cut count of the system and from the state of the shared chase component.
constexpr float kPostEventDt = 0.5f;

class PostEventCamera : public ::testing::Test {
protected:
  void SetUp() override {
    KtRendererModule::Setup setup;
    setup.pool = &KtMemorySystem::getDefault();
    setup.recordCommands = true;
    ASSERT_EQ(renderer.initialiseWith(setup), 0);
    ASSERT_EQ(viewports.initialiseWith(&KtMemorySystem::getDefault(), &renderer, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(cameras.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
    chase.setUp(nullptr, 2);
    ASSERT_EQ(cameras.setViewportCamera(&rig, 0), 0);
    ASSERT_EQ(cameras.addChaseComponent(&chase), 0);
    for (uint32_t i = 0; i < 2; ++i) {
      karts[i] = std::make_unique<Kart>(nullptr);
      // The first key byte becomes 1 and 2, so the two karts do not share a key.
      KartTestAccess::objectKey(*karts[i])[0] = static_cast<uint8_t>(i + 1);
      karts[i]->setEntrant(&entrants[i], false, false);
      entrants[i].kart = karts[i].get();
      // Both entrants point at the one local player, so both places count in the results test
      // until it clears one of the pointers.
      entrants[i].player = &player;
      EntrantIterator::add(&entrants[i]);
    }
    entrants[0].viewportMask = 1;
    chase.setTarget(karts[0].get());
    players.setLeadPlayer(&player);
    // The value has to be set and published before loadTweakables runs below; the step table of
    // the look-behind test is built on these 2 seconds.
    values.setFloat("post_event_camera.initial_look_behind_duration", 2.0f);
    (void)values.publish();
    post.cameras = &cameras;
    post.viewports = &viewports;
    post.players = &players;
    post.multiplayer = &multiplayer;
    post.routeCamera = &PostEventCamera::sectionCamera;
    post.routeCameraContext = this;
    post.loadTweakables();
    post.onRaceActivate();
  }
  // EntrantIterator keeps entrants beyond one test, so they have to be taken out here. The karts
  // let go of their entrants as well, because entrants is declared after karts and is therefore
  // destroyed first.
  void TearDown() override {
    post.onRaceDeactivate();
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
    for (auto& kart : karts) kart->setEntrant(nullptr, false, false);
    players.setLeadPlayer(nullptr);
  }
  // The section kart 0 is in links to camera (null: none).
  static CameraTriggerComponent* sectionCamera(const Kart&, const void** route, void* context) {
    auto* self = static_cast<PostEventCamera*>(context);
    // The address of the camera doubles as the route, so the route changes exactly when the linked
    // camera does. With nothing linked, the caller's route stays untouched.
    if (self->linked != nullptr) *route = self->linked;
    return self->linked;
  }
  // A trackside zone whose camera runs for duration seconds.
  std::unique_ptr<CameraTriggerComponent> zone(float duration) {
    auto made = std::make_unique<CameraTriggerComponent>(&cameras, &KtMemorySystem::getDefault());
    CameraTriggerSettings s;
    s.duration = duration;
    s.blendTime = 0.0f;
    EXPECT_EQ(made->buildLogics(s, nullptr), 0);
    return made;
  }
  void frame(float dt = kPostEventDt) {
    (void)rig.update(dt);
    ASSERT_EQ(post.update(dt), 0);
  }
  // Slot 1 holds the logic of the running trackside camera, the same object as the zone's own
  // getLogic(0); null means that only the chase view is left.
  bool showingTrackside() const { return chase.getLogic(1) != nullptr; }

  KtRendererModule renderer;
  KtViewportManagerModule viewports;
  CameraSystem cameras;
  CameraChaseComponent chase;
  // The rig is built from chase, so it must stay declared after it.
  ChaseCameraRig rig{chase};
  std::unique_ptr<Kart> karts[2];
  Entrant entrants[2];
  Player player;
  PlayersSystem players;
  MultiplayerManagerSystem multiplayer;
  CameraTestValues values;
  PostEventCameraSystem post;
  CameraTriggerComponent* linked = nullptr;
};
} // namespace

TEST_F(PostEventCamera, LooksBehindFromTheFinishUntilItsTimeHasPassed) {
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_FALSE(chase.lookBehind) << "nothing while the player races";
  karts[0]->setRaceOver(true);
  const struct {
    float timerBefore;
    bool done;
  } kSteps[] = {{0.0f, false}, {0.5f, false}, {1.0f, false}, {1.5f, false}, {2.0f, false}, {2.5f, true}};
  // The time is compared before the frame is added: at 2.0 the test 2.0 > 2.0 fails and the timer
  // moves to 2.5, so only the sixth frame reports done. Steps of 0.5 are exact in binary, which
  // allows the equality check.
  for (const auto& step : kSteps) {
    EXPECT_EQ(post.timer[0], step.timerBefore);
    frame();
    EXPECT_TRUE(chase.lookBehind) << step.timerBefore;
    EXPECT_EQ(post.lookBehindDone[0], step.done) << "done once the timer is past 2 s: " << step.timerBefore;
  }
}

TEST_F(PostEventCamera, SectionsLinkedToOneCameraStartItOnceAndTheChaseViewTurnsRearThenFront) {
  auto first = zone(1.0f), second = zone(1.0f);
  karts[0]->setRaceOver(true);
  // Six frames are enough here; the limit of eight ends the loop if the flag is never set.
  for (int i = 0; i < 8 && !post.lookBehindDone[0]; ++i) frame();  // the opening look behind
  ASSERT_TRUE(chase.lookBehind);
  linked = first.get();
  frame();
  ASSERT_TRUE(showingTrackside());
  EXPECT_EQ(chase.getLogic(1), first->getLogic(0));
  // Two quarter-second frames add up to 0.5 s, well inside the zone's 1 s, so a larger elapsed
  // value means the same run went on.
  frame(0.25f);
  const float elapsed = first->getLogic(0)->elapsed;
  frame(0.25f);  // the next section, linked to the same camera
  EXPECT_GT(first->getLogic(0)->elapsed, elapsed) << "not begun again";
  linked = nullptr;
  for (int i = 0; i < 4 && showingTrackside(); ++i) frame();
  ASSERT_FALSE(showingTrackside());
  frame();
  // The opening look behind left this flag true, so false proves that the cut changed it.
  EXPECT_FALSE(chase.lookBehind) << "after the first cut: from the rear";
  EXPECT_EQ(post.tracksideCuts, 1u) << "two sections, one cut played";
  linked = second.get();
  frame();
  ASSERT_TRUE(showingTrackside());
  linked = nullptr;
  for (int i = 0; i < 4 && showingTrackside(); ++i) frame();
  frame();
  EXPECT_TRUE(chase.lookBehind) << "after the second: from the front";
  EXPECT_EQ(post.tracksideCuts, 2u);
}

TEST_F(PostEventCamera, TheResultsShowOneViewOfTheBetterPlacedLocalPlayer) {
  multiplayer.setPlayerCount(2, false);
  ASSERT_NE(multiplayer.getLayout(), 0);
  // A lower number is a better place. SetUp aimed the chase view at kart 0, so finding kart 1 as
  // the target shows a real switch.
  karts[0]->getRacePosition().position = 3;
  karts[1]->getRacePosition().position = 1;
  EXPECT_TRUE(post.onRaceToNext());
  EXPECT_EQ(multiplayer.getLayout(), 0) << "one view";
  EXPECT_EQ(chase.getTarget(), karts[1].get());
  EXPECT_EQ(post.resultsKart, karts[1].get());
  entrants[1].player = nullptr;  // a computer driver's place does not count
  EXPECT_TRUE(post.onRaceToNext());
  EXPECT_EQ(chase.getTarget(), karts[0].get());
}
