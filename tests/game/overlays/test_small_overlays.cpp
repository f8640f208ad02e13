// The front-end backdrop's phases, the backing fade's own timing, the title and the race set-up
// timer: what their controls show as they are turned on, stepped and turned off.
#include "overlay_test_world.h"

#include "framework/network/network_messaging.h"
#include "overlays/op_fe_background.h"
#include "overlays/op_timer.h"
#include "overlays/op_title.h"

#include <vector>

namespace {

// Adds nothing to the shared world; it only gives these tests a suite name of their own.
class SmallOverlays : public OverlayTestWorld {};

// Each update adds dt times the speed to a phase, then takes off at most one cycle if the phase
// has reached it. With the stars at speed 1 and a cycle of 1, the 2.0 s step goes 0 + 2 - 1 = 1,
// and only the following zero-length step brings it to 0.
TEST_F(SmallOverlays, BackdropPhasesWrapOncePerUpdate) {
  setNumber("ui.op_fe_background.raysSpeed", "2");
  setNumber("ui.op_fe_background.starsSpeed", "1");
  start();
  RecordingControl& rays = bind(OverlayPageManager::kFeBackground, "rays_anim");
  RecordingControl& star = bind(OverlayPageManager::kFeBackground, "star7_anim");
  const float cycle = OP_FE_Background::kRaysCycle;
  overlays().showFeBackground();
  struct Step {
    float dt, rays, stars;
  } steps[] = {
      {0.5f, 1.0f, 0.5f},
      {0.5f, 2.0f - cycle, 0.0f},               // both reach their cycle: one subtraction each
      {2.0f, 6.0f - 2 * cycle, 1.0f},           // a step past a whole cycle: still above it
      {0.0f, 6.0f - 3 * cycle, 0.0f},           // and brought back on the next update
  };
  for (const Step& s : steps) {
    frame(s.dt);
    EXPECT_NEAR(rays.frame, s.rays, 1e-5f);
    EXPECT_NEAR(star.frame, s.stars, 1e-5f);
  }
  EXPECT_EQ(rays.getShown(), 1);
  EXPECT_EQ(star.getShown(), 1);
  overlays().hideFeBackground();
  frame(0.0f);
  overlays().showFeBackground();
  // A zero-length frame adds nothing to the phases, so an exact 0 can be expected. The rays are
  // the ones checked because the star phase had already ended at 0 before the hide.
  frame(0.0f);
  EXPECT_EQ(rays.frame, 0.0f) << "a new showing starts from 0";
}

TEST_F(SmallOverlays, BackingFadeTimesItsOwnFade) {
  struct Case {
    const char* time;
    float dt;
    // One frame of dt per entry, alpha being the time in the state over the fade time: 0.25 / 0.5
    // = 0.5, then 1. Hiding runs 1 minus that.
    std::vector<float> onAlphas;   // updates after being shown
    std::vector<float> offAlphas;  // updates after being hidden
  } cases[] = {
      {"0.5", 0.25f, {0.5f, 1.0f}, {0.5f, 0.0f}},
      {nullptr, 0.25f, {1.0f}, {0.0f}},  // missing: opaque on the first update, gone on the first after hiding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time != nullptr ? c.time : "missing");
    // The old database is destroyed first; assigning alone would build the new one from valuePool
    // while the old one still lived. A new database also keeps the first case's fade time out of
    // the "missing" case.
    values.reset();
    values = std::make_unique<GameValueDatabase>(&valuePool, nullptr);
    forgetLoaded();
    if (c.time != nullptr) setNumber("ui.tutorial.boxTransitionTime", c.time);
    start();
    RecordingControl& background = bind(OverlayPageManager::kBackingFade, "background");
    OverlayPage* backing = overlay(OverlayPageManager::kBackingFade);
    overlays().showBackingFade(9);
    EXPECT_EQ(background.layer, 9);
    EXPECT_EQ(background.getShown(), 1);
    EXPECT_EQ(background.alpha, 0.0f);
    for (float alpha : c.onAlphas) {
      // Checked ahead of each frame: the page stays in kOn until the update that makes it opaque,
      // and is kActive only after that.
      EXPECT_EQ(backing->getState(), UiPage::kOn);
      frame(c.dt);
      EXPECT_FLOAT_EQ(background.alpha, alpha);
    }
    EXPECT_EQ(backing->getState(), UiPage::kActive);
    overlays().hideBackingFade();
    for (float alpha : c.offAlphas) {
      frame(c.dt);
      EXPECT_FLOAT_EQ(background.alpha, alpha);
    }
    EXPECT_EQ(backing->getState(), UiPage::kIdle);
    EXPECT_EQ(background.getShown(), 0);
    // The next case calls start() again, so this one is shut down first, and the allocator and the
    // flag are set afterwards.
    EXPECT_EQ(ui.shutdown(), 0);
    ui.allocator = &pool;
    started = false;
  }
}

// Alpha follows the time in the current state, not the alpha last shown, so a fade cut short jumps
// from 0.25 up to 0.75. Carrying on downwards would have given 0 here.
TEST_F(SmallOverlays, HidingTheBackingFadeMidwayFadesOutFromOpaque) {
  setNumber("ui.tutorial.boxTransitionTime", "1");
  start();
  RecordingControl& background = bind(OverlayPageManager::kBackingFade, "background");
  overlays().showBackingFade(0);
  frame(0.25f);
  EXPECT_FLOAT_EQ(background.alpha, 0.25f);
  overlays().hideBackingFade();
  frame(0.25f);
  EXPECT_FLOAT_EQ(background.alpha, 0.75f) << "the state timer restarts: 1 - 0.25, not down from 0.25";
}

TEST_F(SmallOverlays, TheTitleShowsItsKeyWhileOn) {
  start();
  RecordingControl& title = bind(OverlayPageManager::kTitle, "title");
  overlays().showTitle("lng_fe_lobby_title");
  EXPECT_EQ(title.getShown(), 1);
  EXPECT_EQ(title.text, "lng_fe_lobby_title");
  EXPECT_TRUE(title.localised);
  frame(0.1f);
  // Taken after a frame, so that a second showing which restarted the page's transition would show
  // up as a different state.
  const int32_t state = overlay(OverlayPageManager::kTitle)->getState();
  overlays().showTitle("lng_pausemenu_title");
  EXPECT_EQ(title.text, "lng_pausemenu_title") << "shown again: only the text changes";
  EXPECT_EQ(overlay(OverlayPageManager::kTitle)->getState(), state);
  overlays().hideTitle();
  frame(0.1f);
  EXPECT_EQ(title.getShown(), 0);
  EXPECT_EQ(overlay(OverlayPageManager::kTitle)->getState(), UiPage::kIdle);
}

TEST_F(SmallOverlays, TheTimerTextChangesOnlyInASession) {
  start();
  RecordingControl& text = bind(OverlayPageManager::kTimer, "timer_text");
  overlays().showOverlay(OverlayPageManager::kTimer);
  EXPECT_EQ(text.getShown(), 1);
  // A marker written straight into the control: it survives the two frames only if the page leaves
  // the text alone.
  text.text = "last";
  frames(2, 0.1f);
  EXPECT_EQ(text.text, "last") << "no session: the last text stays";
  // The hub is declared first so that it outlives both messaging objects, which hold its address.
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  NetworkMessaging::install(&local);
  frame(0.1f);
  EXPECT_EQ(text.text, "0") << "no set-up stage runs";
  EXPECT_FALSE(text.localised);
  // Uninstalled before the local object goes out of scope, or the installed pointer would dangle
  // into later tests.
  NetworkMessaging::install(nullptr);
  overlays().hideOverlay(OverlayPageManager::kTimer);
  frame(0.1f);
  EXPECT_EQ(text.getShown(), 0);
}

// No controls are bound here: one frame is enough to finish turning on, and one more to finish
// turning off.
TEST_F(SmallOverlays, PlaceholderPagesOnlyChangeState) {
  start();
  for (int32_t index : {OverlayPageManager::kAchievements, OverlayPageManager::kUnlocks}) {
    overlays().showOverlay(index);
    frame(0.1f);
    EXPECT_EQ(overlay(index)->getState(), UiPage::kActive) << index;
    overlays().hideOverlay(index);
    frame(0.1f);
    EXPECT_EQ(overlay(index)->getState(), UiPage::kIdle) << index;
  }
}
} // namespace
