// The touch controls overlay: when the joystick and the digital buttons show, where they sit,
// and the pause button's taps, second-display set and "UI.DisablePause".
#include "hud/osd_control_digital.h"
#include "hud/osd_control_joystick.h"
#include "hud/osd_control_pause.h"

#include "osd_control_fixture.h"

#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "ui/system/ui_input.h"

#include <memory>

namespace {

// A hit box covering the left half of the upper half of the screen.
class HitPart : public UiTestPart {
public:
  // Both comparisons are strict, so a point at exactly 0.5 misses. Of the points the tests use,
  // (0.2, 0.2) hits, while (0.8, 0.2) and (0.9, 0.9) miss.
  bool hitTest(float x, float y) const override { return x < 0.5f && y < 0.5f; }
};

// Feeds real touch events through the shared touch buffer and UiInput to the controls, and reads
// the result from the shared page history. Both are singletons, so they are reset before and after
// each test to keep touches and pages from leaking into the next one.
class OsdTouchControlsTest : public OsdControlTest {
protected:
  OsdTouchControlsTest() {
    race.raceFlowState = OsdRaceState::kRaceRunning;
    // Gives the viewed racer a player, whose controlScheme decides which controls show. Tests put
    // null here to stand for a racer without one.
    entrant.player = &player;
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
    input.attach(nullptr, &system);
    // The database has to exist and hold the three gesture times before loadTweakables() below
    // reads them.
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    const char* const gestures[3][2] = {
        {"ui.input.trans_to_held", "0.45"}, {"ui.input.trans_to_pan", "0.1"}, {"ui.input.wait_to_double_tap", "0.25"}};
    for (const auto& g : gestures)
      EXPECT_EQ(values->setValue(GameValueDatabase::hashName(g[0]), GameValueCode::kFloat, g[1], GameValueDatabase::kDynamic), 0);
    input.loadTweakables();
    // The race carries the input to the HUD controls, so a control sees the taps that this fixture
    // sends.
    race.input = &input;
    MenuPageHistory::instance().reset();
  }
  ~OsdTouchControlsTest() override {
    // The entrant belongs to the base fixture and outlives player, a member of this class, so the
    // pointer is cleared before player goes.
    entrant.player = nullptr;
    KtTouchEventBuffer::instance().reset();
    MenuPageHistory::instance().reset();
    values.reset();
  }
  // One finger that goes down and up at (x, y) within one update, then the HUD's frame.
  void tap(OsdControlPauseBase& pause, float x, float y) {
    // Both phases are queued before frame() swaps the buffer, so the input sees the finger go down
    // and up in one update. The tap must be recognised even so.
    touch(KtTouchEvent::kBegan, x, y);
    touch(KtTouchEvent::kEnded, x, y);
    frame(pause);
  }
  void touch(uint32_t phase, float x, float y) {
    // Every event has identity 1, so successive calls describe the same finger. That is what lets
    // a test spread a press, a slide and a release over several frames.
    KtTouchEvent event;
    event.x = x, event.y = y, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  // One HUD frame in the order the controls need: swap in the queued touches, let the input turn
  // them into gestures, then run the pre-update and the update. Updating the input before the swap
  // would leave the new touches for the next frame.
  void frame(OsdControlPauseBase& pause) {
    KtTouchEventBuffer::instance().swapFrame();
    input.update(0.1f);
    pause.onPagePreUpdate();
    pause.onPageUpdate(0.1f);
  }
  // The pause pages pushed so far.
  static int32_t pausePushes() {
    // Counts the pause pages in the whole history, up to and including the top entry. The figure
    // adds up over a test, so a later check must allow for earlier taps.
    int32_t n = 0;
    const MenuPageHistory& pages = MenuPageHistory::instance();
    for (int32_t i = 0; i <= pages.getTop(); ++i) n += pages.getHistoryEntry(i) == MenuPageHistory::kPause ? 1 : 0;
    return n;
  }

  Player player;
  std::unique_ptr<GameValueDatabase> values;
  // Declared before system, which takes its address when it is built.
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem system{&inputPool};
  UiInput input;
};

const std::vector<std::string> kPauseNames = {"base", "icon", "", "nto_base", "nto_icon", "nto_anim", ""};

}  // namespace

TEST_F(OsdTouchControlsTest, JoystickShowsForStickSchemesWithoutPadOrWatermark) {
  OsdControlJoystickBase joystick(&services);
  UiTestParts parts = attach(joystick, {"stick", "base"});
  // Schemes 0 and 2 show the stick, and 1, 3 and 4 do not. A connected pad or the watermark hides
  // it even for a scheme that would show it, and a racer without a player gets it.
  const struct {
    int32_t scheme;  // -1: the viewed racer has no player
    bool pad, watermark;
    bool shown;
  } cases[] = {{0, false, false, true},  {2, false, false, true}, {1, false, false, false}, {3, false, false, false},
               {4, false, false, false}, {0, true, false, false}, {2, false, true, false}, {-1, false, false, true}};
  for (const auto& c : cases) {
    player.controlScheme = c.scheme;
    entrant.player = c.scheme < 0 ? nullptr : &player;
    race.padConnected = c.pad;
    race.watermark = c.watermark;
    // Starts each case from a fresh page, so the stick shown by one row is not still leaving when
    // the next is checked.
    joystick.onPageReset();
    run(joystick, 2, 0.1f);
    EXPECT_EQ(parts["base"].shown(), c.shown) << "scheme " << c.scheme << (c.pad ? " pad" : "") << (c.watermark ? " watermark" : "");
  }
  // The last row left the entrant without a player and the scheme at -1, so both are put back
  // before the position checks.
  player.controlScheme = 0;
  entrant.player = &player;
  race.padConnected = race.watermark = false;
  race.joystickBase = {0.25f, 0.25f, 0};
  race.joystickStick = {0.3f, 0.2f, 0};
  joystick.onPageUpdate(0.1f);
  EXPECT_EQ(parts["base"].overrideName, "Joystick.Position");
  EXPECT_EQ(parts["stick"].overrideName, "Joystick.Position");
  // the matrix moves a child from where its element is laid out (kova's frames show the stick
  // drawn where the touch holds it); a child without an element stays where it is
  for (const char* name : {"base", "stick"}) {
    EXPECT_FLOAT_EQ(parts[name].matrix.col[3].x, 0.0f) << name;
    EXPECT_FLOAT_EQ(parts[name].matrix.col[3].y, 0.0f) << name;
  }
  // Nothing else changes here: scheme, pad and watermark still allow the stick, so finishing the
  // race is what takes it away.
  entrant.score.finished = 1;
  run(joystick, 2, 0.1f);
  EXPECT_FALSE(parts["stick"].shown()) << "the stick leaves when the racer finishes";
}

TEST_F(OsdTouchControlsTest, DigitalButtonsShowTheirPressedIconsAndSecondDisplayBackgrounds) {
  OsdControlDigitalBase digital(&services);
  UiTestParts parts = attach(digital, {"left", "left_icon", "left_background", "right", "right_icon", "right_background"});
  player.controlScheme = 0;
  run(digital, 2, 0.1f);
  EXPECT_FALSE(parts["left"].shown()) << "not the digital scheme";
  // Without a player there is no scheme to rule the buttons out, so they show. The same racer with
  // scheme 0 had them hidden just above.
  entrant.player = nullptr;  // a watched computer racer
  // The third value is the pressed flag: left has 1 and gets the Pressed icon, right has 0 and
  // gets the Std one.
  race.left = {0.1f, 0.1f, 1};
  race.right = {0.9f, 0.1f, 0};
  race.secondDisplay = true;
  digital.onPageUpdate(0.1f);
  EXPECT_TRUE(parts["left"].shown());
  EXPECT_EQ(parts["left_icon"].overrideName, "DigitalButtons.Pressed");
  EXPECT_EQ(parts["right_icon"].overrideName, "DigitalButtons.Std");
  EXPECT_TRUE(parts["right_background"].shown());
  EXPECT_EQ(parts["right"].overrideName, "Joystick.Position");
  // The buttons stay up, but their backgrounds depend on the second display and go with the next
  // update.
  race.secondDisplay = false;
  digital.onPageUpdate(0.1f);
  EXPECT_FALSE(parts["left_background"].shown());
}

TEST_F(OsdTouchControlsTest, ATapOnTheHitboxOpensThePausePageOnceAndOutsideNothing) {
  OsdControlPauseBase pause(&services);
  UiTestParts parts = attach(pause, kPauseNames);
  HitPart hitbox;
  // The hit box needs its own hitTest, so a HitPart is registered under the hashed name in
  // addition to the parts bound by attach.
  pause.registerChild(KtHash::djb2("hitbox"), &hitbox);
  race.raceFlowState = OsdRaceState::kRaceLoaded;
  frame(pause);
  frame(pause);
  EXPECT_TRUE(parts["base"].shown()) << "on the grid from the race's load";
  EXPECT_FALSE(parts["nto_base"].shown());
  tap(pause, 0.8f, 0.2f);
  // Five frames are 0.5 s, longer than the 0.25 s double-tap wait, so a tap that is reported late
  // would still be counted here.
  for (int i = 0; i < 5; ++i) frame(pause);
  EXPECT_EQ(pausePushes(), 0) << "outside the hit box";
  tap(pause, 0.2f, 0.2f);
  for (int i = 0; i < 5; ++i) frame(pause);
  EXPECT_EQ(pausePushes(), 1) << "one tap, one pause page";

  // a finger that goes down on the button and slides off before lifting opens nothing
  touch(KtTouchEvent::kBegan, 0.2f, 0.2f);
  // Each phase gets a frame of its own, so the input sees the press on the button, then the slide,
  // then the release at (0.9, 0.9).
  frame(pause);
  touch(KtTouchEvent::kMoved, 0.9f, 0.9f);
  frame(pause);
  touch(KtTouchEvent::kEnded, 0.9f, 0.9f);
  for (int i = 0; i < 3; ++i) frame(pause);
  // Still the one page from the tap above, because the count covers the whole test.
  EXPECT_EQ(pausePushes(), 1);
}

TEST_F(OsdTouchControlsTest, ThePausedHudIgnoresTapsAndDisablePauseHidesAndIgnoresAll) {
  OsdControlPauseBase pause(&services);
  UiTestParts parts = attach(pause, kPauseNames);
  HitPart hitbox;
  pause.registerChild(KtHash::djb2("hitbox"), &hitbox);
  // Lets the button come up in a running race first, so the tap below is refused because of the
  // pause and not because the button has yet to appear.
  frame(pause);
  race.racePaused = true;
  tap(pause, 0.2f, 0.2f);
  EXPECT_EQ(pausePushes(), 0) << "paused";
  // The pause is lifted before pauseDisabled is set, so the checks that follow rest on that flag
  // alone. One frame is enough to hide the button and bring its state to 0.
  race.racePaused = false;
  race.pauseDisabled = true;
  frame(pause);
  EXPECT_FALSE(parts["base"].shown());
  EXPECT_EQ(pause.getState(), 0);
  tap(pause, 0.2f, 0.2f);
  EXPECT_EQ(pausePushes(), 0) << "UI.DisablePause";
}

TEST_F(OsdTouchControlsTest, ASecondDisplayUsesTheNtoSetAndItsHitbox) {
  OsdControlPauseBase pause(&services);
  UiTestParts parts = attach(pause, kPauseNames);
  HitPart ntoHitbox;
  // Just the nto hit box is registered, so the page pushed at the end has to come from a hit on
  // this one.
  pause.registerChild(KtHash::djb2("nto_hitbox"), &ntoHitbox);
  race.secondDisplay = true;
  frame(pause);
  EXPECT_TRUE(parts["nto_base"].shown());
  EXPECT_TRUE(ntoHitbox.shown());
  EXPECT_FALSE(parts["base"].shown());
  EXPECT_FLOAT_EQ(parts["nto_anim"].frame, 0.0f);
  tap(pause, 0.2f, 0.2f);
  // Checked straight after the tap with no further frames, so the page has to be pushed in the
  // same frame that receives the touch.
  EXPECT_EQ(pausePushes(), 1);
}
