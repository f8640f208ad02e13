// op_image_tutorial under a finger: a picture stage is finished by a tap and stays up until its
// opener hides it; the control-method chooser takes a choice before its continue button answers,
// and a game pad in use greys the touch choices and lets the player go on at once.
#include "popup_test_world.h"

#include "framework/analytics/analytics_tree.h"
#include "framework/analytics_events.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlays/op_image_tutorial.h"
#include "ui/system/ui_tutorial_flags.h"

#include <string>
#include <vector>

namespace {
// Runs the tutorial overlay through the overlay manager with simulated taps: show a stage, let it
// settle, tap, poll, hide. A poll answers -1 while there is nothing to report and 0 once the stage
// is finished; finishing does not take the page down, so each showing ends with a hide. The
// fixture supplies a lead player whose profile receives the control choices, and bound recording
// controls reveal what the page shows. A second fixture adds an analytics node that records posted
// triggers.
constexpr int32_t kTutorial = OverlayPageManager::kImageTutorial;

// Owns the profile that the chooser writes to. A test starts the UI with startWithInput(), then
// binds the controls it wants to inspect, then shows a stage.
class OpImageTutorialTest : public PopupTestWorld {
protected:
  void SetUp() override {
    PopupTestWorld::SetUp();
    setNumber("ui.tutorial.imageTutorialTransitionTime", "0.2");
    setNumber("ui.mp_my_stuff.controls_disabled_alpha", "0.5");
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
  }
  // The lead player is a member of this fixture, so it is withdrawn before the base world is taken
  // down and before the member itself is destroyed.
  void TearDown() override {
    players.setLeadPlayer(nullptr);
    PopupTestWorld::TearDown();
  }
  OP_ImageTutorial& tutorial() { return *overlay<OP_ImageTutorial>(kTutorial); }
  // The chooser's six buttons side by side on the screen's lower band, in button id order.
  void bindChooser() {
    // The index in this list is the button id used by tapButton(), so the order must match the
    // button constants of OP_ImageTutorial.
    const char* names[] = {"button_controls_tilt",    "button_controls_analogue_flip", "button_controls_analogue",
                           "button_controls_digital_flip", "button_controls_digital",  "button_continue"};
    for (int32_t i = 0; i < 6; ++i) buttons[i] = &bindButton(names[i], {0.15f * float(i), 0.8f, 0.15f * float(i) + 0.1f, 0.9f}, kTutorial);
  }
  // Taps button id and answers the poll of that frame.
  int32_t tapButton(int32_t id) {
    // Hits the middle of the rectangle given by bindChooser(): id 5 spans 0.75 to 0.85 across and
    // 0.8 to 0.9 down, and the tap lands at 0.80, 0.85.
    tap(0.15f * float(id) + 0.05f, 0.85f);
    return overlays().pollImageTutorial();
  }
  // Waits until the page is active, since taps made while it is coming on are not answered. The
  // assertion needs a void function, and its failure leaves this helper only, not the calling
  // test.
  void show(int32_t stage) {
    overlays().showImageTutorial(stage);
    settle();
    ASSERT_EQ(tutorial().getState(), UiPage::kActive);
  }
  ProfileGameOptions& options() { return profile.gameOptions; }

  // Declared before the profile, which takes its address on construction; members are destroyed in
  // reverse order, so the tables also outlive it.
  ProfileTables tables;
  PlayerProfile profile{&tables};
  Player lead;
  PlayersSystem players;
  // Null until bindChooser() fills it.
  RecordingButton* buttons[6] = {};
};

TEST_F(OpImageTutorialTest, APictureStageIsFinishedByATapAndStaysUpUntilHidden) {
  startWithInput();
  RecordingControl& text = bind(kTutorial, "bottom_tutorial_text");
  RecordingControl& image = bind(kTutorial, "tutorial_image");
  RecordingControl& line = bind(kTutorial, "continue_text");
  RecordingControl& chooser = bind(kTutorial, "controls_container");
  for (const int32_t stage : {2, 9, 12}) {
    SCOPED_TRACE(stage);
    overlays().showImageTutorial(stage);
    // A single step leaves the page inside its 0.2 s transition, so the tap that follows arrives
    // too early.
    step();
    tap(0.5f, 0.5f);
    EXPECT_EQ(overlays().pollImageTutorial(), -1) << "coming on: nothing is answered yet";
    settle();
    EXPECT_EQ(text.text, OP_ImageTutorial::hintText(stage));
    EXPECT_EQ(image.image, OP_ImageTutorial::imageFile(stage));
    EXPECT_EQ(line.text, "lng_tap_to_continue");
    EXPECT_TRUE(image.getShown() != 0 && line.getShown() != 0 && chooser.getShown() == 0);
    // Also shows that the early tap was dropped and not kept until the page became active.
    EXPECT_EQ(overlays().pollImageTutorial(), -1) << "no tap";
    tap(0.5f, 0.5f);
    EXPECT_EQ(overlays().pollImageTutorial(), 0);
    // Time passes after the stage is finished, to show that the page does not leave by itself.
    settle();
    EXPECT_TRUE(overlays().isImageTutorialShown()) << "up until its opener hides it";
    overlays().hideImageTutorial();
    settle();
    EXPECT_FALSE(overlays().isImageTutorialShown());
    EXPECT_EQ(overlays().pollImageTutorial(), -1) << "gone";
    EXPECT_EQ(image.getShown(), 0);
  }
  // Stages 1 and 13 have no hint, so callers must be ready for a null text at both ends of the
  // picture stages.
  EXPECT_EQ(OP_ImageTutorial::hintText(1), nullptr);
  EXPECT_EQ(OP_ImageTutorial::hintText(13), nullptr);
}

TEST_F(OpImageTutorialTest, TheChooserTakesAChoiceBeforeContinueAnswers) {
  startWithInput();
  bindChooser();
  RecordingControl& top = bind(kTutorial, "top_tutorial_text");
  // Type 1 is the value a tap on tilt writes. Having it in the profile already does not count as a
  // choice, so continue starts disabled.
  options().controlType = 1;
  show(OP_ImageTutorial::kChooser);
  EXPECT_EQ(top.text, "lng_tutorial_set_control_method");
  EXPECT_FALSE(tutorial().button(OP_ImageTutorial::kContinueButton).isEnabled()) << "no default switch";
  EXPECT_EQ(tapButton(OP_ImageTutorial::kContinueButton), -1) << "disabled";
  // Each row holds the complete options expected after its tap, and the rows build on one another.
  // Flip analogue sets its flag to 1 while analogue is chosen; the tap on flip digital then
  // changes nothing because that button is hidden. After digital is chosen the roles swap. Tilt
  // changes the type to 1 and leaves both flip flags at 1.
  const struct {
    const char* name;
    int32_t button;
    uint32_t type;
    uint8_t analogueFlip, digitalFlip;
  } cases[] = {{"analogue", OP_ImageTutorial::kAnalogueButton, 0, 0, 0},
               {"flip analogue", OP_ImageTutorial::kAnalogueFlipButton, 0, 1, 0},
               {"flip digital, shown only once digital is chosen", OP_ImageTutorial::kDigitalFlipButton, 0, 1, 0},
               {"digital", OP_ImageTutorial::kDigitalButton, 3, 1, 0},
               {"flip analogue, hidden now", OP_ImageTutorial::kAnalogueFlipButton, 3, 1, 0},
               {"flip digital", OP_ImageTutorial::kDigitalFlipButton, 3, 1, 1},
               {"tilt", OP_ImageTutorial::kTiltButton, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tapButton(c.button), -1) << "a choice never finishes the stage";
    EXPECT_EQ(options().controlType, c.type);
    EXPECT_EQ(options().flip[ProfileGameOptions::kTouchStaticFlip], c.analogueFlip);
    EXPECT_EQ(options().flip[ProfileGameOptions::kDigitalFlip], c.digitalFlip);
    // Holds from the first row on: one choice is enough to enable continue, and later choices do
    // not disable it again.
    EXPECT_TRUE(tutorial().button(OP_ImageTutorial::kContinueButton).isEnabled());
  }
  // Gives the page one more update after the tilt tap before the visibility of the flip buttons is
  // read.
  step();
  EXPECT_FALSE(tutorial().button(OP_ImageTutorial::kAnalogueFlipButton).isShown()) << "tilt chosen: no flips";
  EXPECT_FALSE(tutorial().button(OP_ImageTutorial::kDigitalFlipButton).isShown());
  EXPECT_EQ(tapButton(OP_ImageTutorial::kContinueButton), 0);
  EXPECT_TRUE(overlays().isImageTutorialShown());
  overlays().hideImageTutorial();
  settle();
  EXPECT_EQ(tutorial().getState(), UiPage::kIdle);
  EXPECT_FALSE(tutorial().button(OP_ImageTutorial::kContinueButton).isShown());
}

TEST_F(OpImageTutorialTest, TheDefaultSwitchOrAGamePadLetsThePlayerGoOnAtOnce) {
  // Two separate reasons for continue to be enabled without a choice. Only the pad row, scheme 5,
  // also greys the touch buttons and shows the notice.
  const struct {
    const char* name;
    bool defaultSwitch;
    uint32_t scheme;
  } cases[] = {{"default switch", true, 1}, {"game pad", false, 5}};
  setNumber("tutorials.defaultControls.selectDefaultOnTutorialMessage", "0");
  startWithInput();
  bindChooser();
  RecordingControl& notice = bind(kTutorial, "gamepad_text");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setNumber("tutorials.defaultControls.selectDefaultOnTutorialMessage", c.defaultSwitch ? "1" : "0");
    // The UI is already running, so a changed value has to be reloaded before the page is shown.
    reloadTweakables();
    options().controlType = c.scheme;
    show(OP_ImageTutorial::kChooser);
    const bool pad = c.scheme == 5;
    EXPECT_TRUE(tutorial().button(OP_ImageTutorial::kContinueButton).isEnabled());
    EXPECT_EQ(tutorial().button(OP_ImageTutorial::kAnalogueButton).isEnabled(), !pad);
    EXPECT_EQ(tutorial().button(OP_ImageTutorial::kDigitalButton).isEnabled(), !pad);
    EXPECT_EQ(notice.getShown() != 0, pad);
    EXPECT_EQ(notice.text, pad ? "lng_controls_gamepad_active" : "");
    EXPECT_EQ(tapButton(OP_ImageTutorial::kContinueButton), 0);
    // The same page serves both rows, so it must be gone before the next row changes the options
    // and shows it again.
    overlays().hideImageTutorial();
    settle();
  }
}
} // namespace

namespace {
// Counts the posts of a trigger.
class TutorialTriggerLog : public AnalyticsNode {
public:
  // Keeps a reference to the caller's vector, which therefore has to outlive the node.
  explicit TutorialTriggerLog(std::vector<int32_t>& out) : m_out(out) {}
  bool wantsTrigger(int32_t, const void*) const override { return true; }
  // The comma expression records the id and then returns the unchanged state; none of the methods
  // here alters it, so the node goes on taking triggers after the first one.
  State onTrigger(int32_t trigger, const void*) override { return m_out.push_back(trigger), state; }
  State cancel() override { return state; }
  State close(bool) override { return state; }
  State start() override { return state; }
  void reset() override {}
  State restore() override { return state; }

private:
  std::vector<int32_t>& m_out;
};

// Adds a trigger recorder to the tutorial world, for tests that check what the page posts as well
// as what it shows.
class OpImageTutorialStagesTest : public OpImageTutorialTest {
protected:
  void SetUp() override {
    OpImageTutorialTest::SetUp();
    // The node comes from the same memory system as the dispatcher that receives it. A failed
    // assertion in SetUp keeps the test body from running, so an empty list cannot be mistaken for
    // a page that posted nothing.
    ASSERT_EQ(triggers.addRoot(ktPoolNew<TutorialTriggerLog>(&KtMemorySystem::getDefault(), posted)), 0);
  }
  // Must stay declared before the dispatcher: it is then destroyed after it, and the node's
  // reference stays valid for the dispatcher's whole life.
  std::vector<int32_t> posted;
  AnalyticsTriggerDispatcher triggers{&KtMemorySystem::getDefault()};
};

TEST_F(OpImageTutorialStagesTest, ContinueStartsDisabledUnlessTheSwitchIsSetOrPrompt25IsDue) {
  startWithInput();
  bindChooser();
  RecordingControl& top = bind(kTutorial, "top_tutorial_text");
  // The switch and the due prompt each enable continue, but only the prompt changes the heading to
  // the second text.
  const struct {
    const char* name;
    bool defaultSwitch, promptDue;
    bool enabled;
    const char* text;
  } cases[] = {{"neither", false, false, false, "lng_tutorial_set_control_method"},
               {"the switch", true, false, true, "lng_tutorial_set_control_method"},
               {"prompt 25 due", false, true, true, "lng_tutorial_set_control_method_2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setNumber("tutorials.defaultControls.selectDefaultOnTutorialMessage", c.defaultSwitch ? "1" : "0");
    reloadTweakables();
    // Written in both directions so that no row inherits a due prompt. Continue is never tapped in
    // this test, so the prompt is not marked done along the way.
    profile.tutorials.completeNoofEvents = c.promptDue ? 1 : 0;
    options().controlType = 1;
    show(OP_ImageTutorial::kChooser);
    EXPECT_EQ(tutorial().button(OP_ImageTutorial::kContinueButton).isEnabled(), c.enabled);
    EXPECT_EQ(top.text, c.text);
    EXPECT_EQ(tapButton(OP_ImageTutorial::kTiltButton), -1);
    EXPECT_TRUE(tutorial().button(OP_ImageTutorial::kContinueButton).isEnabled()) << "any choice enables it";
    overlays().hideImageTutorial();
    settle();
  }
}

TEST_F(OpImageTutorialStagesTest, ContinuePostsTrigger3AndReportsTheSchemeOncePerProfile) {
  // Created before the UI starts, so that it is in place for every line logged during both
  // showings.
  KtCaptureLog log;
  startWithInput();
  bindChooser();
  profile.tutorials.completeNoofEvents = 1;  // prompt 25 due: continue is enabled at once
  // The first showing can continue at once because the prompt is due. That marks the prompt done,
  // so the second showing needs a choice before continue answers.
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    show(OP_ImageTutorial::kChooser);
    EXPECT_EQ(overlays().pollImageTutorial(), -1) << "nothing pressed";
    if (showing == 1) {
      EXPECT_EQ(tapButton(OP_ImageTutorial::kTiltButton), -1);
    }
    EXPECT_EQ(tapButton(OP_ImageTutorial::kContinueButton), 0) << "the stage is done";
    overlays().hideImageTutorial();
    settle();
  }
  // The trigger is posted on both showings, unlike the scheme report, which the profile's done bit
  // holds to one.
  EXPECT_EQ(posted, (std::vector<int32_t>{3, 3}));
  EXPECT_NE(profile.analytics.eventDone & (1u << AnalyticsEvents::kControlsSelected), 0u);
  size_t reports = 0;
  // Counts lines, not occurrences: a line that names the scheme adds one however often the word
  // appears in it.
  for (const KtLogLine& line : log.lines()) reports += line.text.find("ControlScheme") != std::string::npos ? 1 : 0;
  EXPECT_EQ(reports, 1u) << "the scheme is reported once per profile";
  EXPECT_EQ(UiTutorials::shouldShow(OP_ImageTutorial::kControlsAgainPrompt), 0) << "prompt 25 marked done";
}

TEST_F(OpImageTutorialStagesTest, TheDriverStagesAlwaysAskForATapAndStage13ShowsOnlyTheTransition) {
  startWithInput();
  RecordingControl& line = bind(kTutorial, "continue_text");
  RecordingControl& anim = bind(kTutorial, "transition_anim");
  RecordingControl& image = bind(kTutorial, "tutorial_image");
  RecordingControl& top = bind(kTutorial, "top_tutorial_bubble");
  RecordingControl& bottom = bind(kTutorial, "bottom_tutorial_bubble");
  RecordingControl& chooser = bind(kTutorial, "controls_container");
  GamePadState connected;
  connected.connected = 1;
  // The connected state is stored as live input, then taken up by an update of zero length, and
  // only then is the pad given to the UI.
  pad.live().store(connected);
  (void)pad.update(0.0f);
  ui.getInput().setGamePad(&pad);
  // With a pad connected, stages 2 and 13 ask for its button while 10 and 11 still ask for a tap.
  // The transition is shown in all four; stage 13 lacks the picture and the bottom bubble.
  const struct {
    int32_t stage;
    const char* line;
    bool picture;
  } cases[] = {{2, "lng_press_a_to_continue", true},
               {10, "lng_tap_to_continue", true},
               {11, "lng_tap_to_continue", true},
               {13, "lng_press_a_to_continue", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    show(c.stage);
    EXPECT_EQ(line.text, c.line);
    EXPECT_NE(anim.getShown(), 0);
    EXPECT_EQ(image.getShown() != 0, c.picture);
    EXPECT_EQ(bottom.getShown() != 0, c.picture);
    EXPECT_EQ(top.getShown(), 0);
    EXPECT_EQ(chooser.getShown(), 0);
    overlays().hideImageTutorial();
    settle();
  }
  // Takes the pad away from the input again, so that it is not used during teardown.
  ui.getInput().setGamePad(nullptr);
}

} // namespace
