// op_image_tutorial: the stage's children, the chooser's buttons, the transition and the poll.
#include "overlays/op_image_tutorial.h"

#include "base/core/kt_log.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "overlays/overlay_page_manager.h"
#include "platform/host/kt_touch_replay.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_pause_blur.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

// Runs one tutorial stage as a fading overlay. The opener calls setStage before activation,
// because activate reads m_stage to choose between the control chooser and a picture with its
// hint. update then moves the fade from kOn to kActive, or through kOff to its end, and keeps the
// chooser's look in step with the profile, game pad and second display. pollResult answers -1
// until the overlay is active, so a press during the fade cannot finish a stage. In the chooser a
// press writes the lead profile's options, and the next update reads them back to show the choice.
OVERLAY_DEFINE_TYPE(OP_ImageTutorial);

namespace {
// The order must be that of the Child enum, since child() looks controls up by that number:
// "tutorial_image" stands at position 6, which is kImage. A name added here needs its enum value
// at the same place.
const UiPageName kTutorialChildren[OP_ImageTutorial::kChildren] = {
    uiPageName("transition_anim"),       uiPageName("top_tutorial_bubble"),      uiPageName("top_tutorial_text"),
    uiPageName("bottom_tutorial_bubble"), uiPageName("bottom_tutorial_marshal"), uiPageName("bottom_tutorial_text"),
    uiPageName("tutorial_image"),         uiPageName("continue_text"),           uiPageName("controls_container"),
    uiPageName("button_controls_tilt"),   uiPageName("button_controls_analogue"), uiPageName("button_controls_analogue_flip"),
    uiPageName("button_controls_digital"), uiPageName("button_controls_digital_flip"), uiPageName("button_continue"),
    uiPageName("gamepad_base"),           uiPageName("gamepad_panel"),           uiPageName("gamepad_icon"),
    uiPageName("gamepad_text")};

// Per picture stage 2-12: its picture and the marshal's line.
struct HintStage {
  const char* image;
  const char* text;
};
// Indexed by stage minus kFirstHint: stage 7 reads row 5, the elimination picture, and stage 12
// reads row 10, the last. Rows and the range kFirstHint to kLastHint must change together, or the
// lookups below would run past the table. The two driver stages are also known by number, so
// moving their rows means changing those constants.
constexpr HintStage kHintStages[] = {
    {"boost.tga", "lng_tutorial_charge_boost_hint"},
    {"purchase_gates.tga", "lng_tutorial_purchasegate_hint"},
    {"pits.tga", "lng_tutorial_pitlane_hint"},
    {"screen_sessions.tga", "lng_fe_tutorial_explain_sessions"},
    {"gates_mode.tga", "lng_fe_tutorial_gates"},
    {"elimination_mode.tga", "lng_fe_tutorial_elimination"},
    {"refuel_mode.tga", "lng_fe_tutorial_refuel"},
    {"poleposition_mode.tga", "lng_fe_tutorial_pole_position"},
    {"driveroutfit.tga", "lng_fe_tutorial_update_sessions_3"},
    {"tutorialfinish.tga", "lng_fe_tutorial_custom_avatar_finish"},
    {"first_event.tga", "lng_tutorial_first_event_congratulations"}};
// The driver pages' two stages sit on their own backing layer and always ask for a tap.
constexpr int32_t kDriverOutfitStage = 10, kDriverFinishStage = 11;
// Control types of the game options.
constexpr uint32_t kAnalogueType = 0, kTiltType = 1, kTouchType = 2, kDigitalType = 3;
// The same category supplies both the silhouette and the folder of a hint picture, so the two
// belong together.
constexpr int32_t kImageCategory = 16;
constexpr float kTransitionFrames = 20.0f / 60.0f;

bool isDriverStage(int32_t stage) { return stage == kDriverOutfitStage || stage == kDriverFinishStage; }

// Tells whether a pad is attached, whatever the player steers with; it chooses the wording of the
// continue line. The chooser asks gamePadInUse instead, so a connected pad alone does not grey its
// options.
bool gamePadConnected() {
  UiSystem* ui = UiSystem::instance();
  const GamePadInputHandler* pad = ui != nullptr ? ui->getInput().getGamePad() : nullptr;
  return pad != nullptr && pad->getCurrent().connected != 0;
}

// Goes by the lead player's control scheme. With no lead player the scheme counts as 0 and the
// answer is false.
bool gamePadInUse() {
  const Player* lead = UiCommon::getLeadPlayer();
  const int32_t scheme = lead != nullptr ? lead->getControlScheme() : 0;
  return scheme == 4 || scheme == 5;
}

bool secondDisplay() {
  const UiSystem* ui = UiSystem::instance();
  return ui != nullptr && ui->isSecondDisplayConnected();
}

// False when the flags do not exist yet, so the chooser then shows its first-time text.
bool controlsAgainDue() {
  UiTutorialFlags* flags = UiTutorialFlags::instance();
  return flags != nullptr && flags->shouldShow(OP_ImageTutorial::kControlsAgainPrompt) != 0;
}

// Takes a pointer to the cue's member function, so callers need no null check of their own;
// without a cue object nothing plays.
void playCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}
} // namespace

// The buttons get their ids here and no controls yet: activateChooser binds those. The ids must
// match the cases in button(), because pollChooser takes what a button's update returns as the id
// pressed.
OP_ImageTutorial::OP_ImageTutorial(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                   const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_tilt(this, kTiltButton, "lng_fe_controls_tilt", "Settings.Controls", "Settings.ControlsTilt", false),
      m_analogueFlip(this, kAnalogueFlipButton, "lng_fe_flip", true),
      m_analogue(this, kAnalogueButton, "lng_fe_controls_analogue", "Settings.Controls", "Settings.ControlsAnalogue", false),
      m_digitalFlip(this, kDigitalFlipButton, "lng_fe_flip", true),
      m_digital(this, kDigitalButton, "lng_fe_controls_digital", "Settings.Controls", "Settings.ControlsDigital", false),
      m_continue(this, kContinueButton, 5, "lng_continue", true, true, false) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kTutorialChildren);
  // The casts give the list a single element type, which a braced list in a range-for needs. The
  // buttons start hidden, and a picture stage leaves them so.
  for (UiButton* b : {static_cast<UiButton*>(&m_tilt), &m_analogueFlip, static_cast<UiButton*>(&m_analogue), &m_digitalFlip,
                      static_cast<UiButton*>(&m_digital), static_cast<UiButton*>(&m_continue)})
    b->setShown(false);
}

// An id outside the list falls to the continue button, so the reference is valid for every value.
UiButton& OP_ImageTutorial::button(int32_t id) {
  switch (id) {
  case kTiltButton: return m_tilt;
  case kAnalogueFlipButton: return m_analogueFlip;
  case kAnalogueButton: return m_analogue;
  case kDigitalFlipButton: return m_digitalFlip;
  case kDigitalButton: return m_digital;
  default: return m_continue;
  }
}

// Null for the chooser and for kNoStage. The range test comes before the subtraction, as stage 1
// would otherwise index row -1.
const char* OP_ImageTutorial::hintText(int32_t stage) {
  return stage >= kFirstHint && stage <= kLastHint ? kHintStages[stage - kFirstHint].text : nullptr;
}

const char* OP_ImageTutorial::imageFile(int32_t stage) {
  return stage >= kFirstHint && stage <= kLastHint ? kHintStages[stage - kFirstHint].image : nullptr;
}

// Keeps the entries, not their numbers: the values are read at each use, so the fade length can
// differ from one frame to the next.
void OP_ImageTutorial::loadTweakables() {
  m_transitionTime = GameValueDatabase::findValue("ui.tutorial.imageTutorialTransitionTime");
  m_selectDefault = GameValueDatabase::findValue("tutorials.defaultControls.selectDefaultOnTutorialMessage");
  m_disabledAlpha = GameValueDatabase::findValue("ui.mp_my_stuff.controls_disabled_alpha");
}

// A layout without the child is accepted and the call does nothing. A negative layer, the default,
// leaves the draw layer as it is.
void OP_ImageTutorial::showChild(int32_t index, bool shown, int32_t layer) {
  UiControl* control = child(index);
  if (control == nullptr) return;
  control->setShown(shown ? 1 : 0);
  if (layer >= 0) control->setDrawLayer(layer);
}

// Called on activation and again on each active frame, so connecting or removing a pad changes the
// line while the stage is up. The driver stages ask for a tap even with a pad connected.
void OP_ImageTutorial::setContinueLine() {
  UiControl* line = child(kContinueText);
  if (line == nullptr) return;
  const bool pad = !isDriverStage(m_stage) && gamePadConnected();
  line->setText(pad ? "lng_press_a_to_continue" : "lng_tap_to_continue", true);
}

// Builds the marked-up text in a local buffer, then stores it in m_bubbleText and hands the
// control that string, which outlives this call. The member is shared by the top and bottom
// bubbles, which works because a stage fills just one of them. The text is already localised,
// hence the false passed to setText. A null key is looked up as an empty one.
void OP_ImageTutorial::setBubbleText(int32_t index, const char* key) {
  UiControl* text = child(index);
  if (text == nullptr) return;
  char marked[UiCommon::kWorkBuffer];
  UiCommon::applyBoldMarkup(UiCommon::localised(key != nullptr ? key : ""), marked, sizeof(marked), "{s:tutorial_text}",
                            "{s:tutorial_highlight_text}");
  (void)m_bubbleText.assign(marked);
  text->setText(m_bubbleText.c_str(), false);
}

// The fraction runs from 0, hidden, to 1, fully on, and drives the frame and the alpha together.
// At 0.5 the animation stands at 10/60 and the alpha is 0.5.
void OP_ImageTutorial::setTransitionLook(float fraction) {
  UiControl* anim = child(kTransitionAnim);
  if (anim == nullptr) return;
  anim->setAnimationFrame(fraction * kTransitionFrames);
  anim->setAlpha(fraction);
}

// The fade starts from nothing here, before the first update, so no frame shows the overlay at
// full strength. With a stage outside 1 to 12, such as kNoStage, neither content branch runs.
void OP_ImageTutorial::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (OverlayPageManager* overlays = getOverlayManager()) overlays->showBackingFade(isDriverStage(m_stage) ? 9 : 0);
  showChild(kTransitionAnim, true);
  setTransitionLook(0.0f);
  setContinueLine();
  // a replay held for the first tutorial (a first run's race) counts its frames from here
  if (KtTouchReplay* replay = KtTouchReplay::active(); replay != nullptr && replay->isHeld()) {
    replay->restart();
    KtLog::outputArgs("GAME", "op_image_tutorial: the touch replay starts\n");
  }
  if (m_stage == kChooser) activateChooser();
  else if (m_stage >= kFirstHint && m_stage <= kLastHint) activateHint();
}

void OP_ImageTutorial::activateChooser() {
  showChild(kContinueText, false), showChild(kImage, false);
  showChild(kTopBubble, true), showChild(kTopText, true);
  showChild(kBottomMarshal, false), showChild(kBottomBubble, false), showChild(kBottomText, false);
  // Read once, so that the text and the continue button agree. The prompt stays due until the
  // continue button is pressed in pollChooser, so closing the chooser earlier brings the same
  // wording next time.
  const bool again = controlsAgainDue();
  setBubbleText(kTopText, again ? "lng_tutorial_set_control_method_2" : "lng_tutorial_set_control_method");
  showChild(kControlsContainer, true);
  const struct {
    UiButton* button;
    int32_t child;
    uint8_t layer;
  } binds[] = {{&m_tilt, kTilt, 11},           {&m_analogue, kAnalogue, 11},         {&m_digital, kDigital, 11},
               {&m_analogueFlip, kAnalogueFlip, 12}, {&m_digitalFlip, kDigitalFlip, 12}, {&m_continue, kContinue, 12}};
  // The cast gives null if the child is missing or is not a button control, and the button then
  // has no control. The flip and continue buttons are drawn on layer 12, above the options on 11.
  for (const auto& bind : binds) {
    bind.button->setControl(dynamic_cast<UiControlButton*>(child(bind.child)));
    bind.button->setShown(true);
    bind.button->setDrawLayer(bind.layer);
  }
  // Unless a default choice is allowed or the player is choosing again, the continue button starts
  // disabled. A choice in pollChooser enables it, and so does a pad in use in refreshChooser.
  // Elsewhere its enabled state also stands for "a choice has been made".
  m_continue.setEnabled(GameValueFloat::readEntryNumber(m_selectDefault) != 0.0f || again);
}

void OP_ImageTutorial::activateHint() {
  if (m_stage == kFirstHint) {
    // the boost picture pauses the race behind it
    if (UiSystem* ui = UiSystem::instance()) ui->fireUiEvent("RacePause", 0);
    // and blurs it: fully at once in the front end, where nothing else drives the blur
    if (UiPauseBlur* blur = UiCommon::instance() != nullptr ? UiCommon::instance()->getEnvironment() : nullptr) blur->startPauseBlur();
  }
  showChild(kContinueText, true), showChild(kImage, true);
  // m_stage lies between kFirstHint and kLastHint here, so imageFile cannot return null: stage 4
  // gives pits.tga.
  if (UiControl* image = child(kImage)) {
    image->setOverrideName(UiCommon::getDefaultDummyName());
    image->setTextureParams(UiCommon::getSilhouetteName(kImageCategory), UiCommon::getImageFolder(kImageCategory), imageFile(m_stage));
  }
  showChild(kTopBubble, false), showChild(kTopText, false);
  showChild(kBottomBubble, true), showChild(kBottomMarshal, true), showChild(kBottomText, true);
  setBubbleText(kBottomText, hintText(m_stage));
  showChild(kControlsContainer, false), showChild(kContinue, false);
}

void OP_ImageTutorial::update(float dt) {
  OverlayPage::update(dt);
  const float length = GameValueFloat::readEntryNumber(m_transitionTime);
  // The time is tested against the length before dividing, so a length of 0 goes straight to
  // kActive with no division by zero. With a length of 0.5, 0.1 seconds in gives a fraction of
  // 0.2.
  if (getState() == kOn) {
    addStateTime(dt);
    if (getStateTime() < length) {
      setTransitionLook(getStateTime() / length);
    } else {
      setTransitionLook(1.0f);
      setState(kActive);
    }
  } else if (getState() == kOff) {
    addStateTime(dt);
    if (getStateTime() < length) {
      setTransitionLook(1.0f - getStateTime() / length);
    } else {
      setTransitionLook(0.0f);
      onTransitionOffComplete();
      // Leaves at once, so the chooser is not refreshed after its closing has been completed.
      return;
    }
  } else if (getState() == kActive) {
    setContinueLine();
  }
  // Runs during the fades too, so the options already look right while they come on.
  if (m_stage == kChooser && getState() != kIdle) refreshChooser();
}

void OP_ImageTutorial::refreshChooser() {
  const bool second = secondDisplay(), pad = gamePadInUse();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  uint32_t type = profile != nullptr ? profile->gameOptions.getControlType(false) : kAnalogueType;
  // The touch type has no button of its own here and is shown as analogue. Only this local copy
  // changes; the profile keeps what it had.
  if (type == kTouchType) type = kAnalogueType;
  // With a pad in use the options are greyed, so the player must be able to go on without
  // choosing. This comes before continueOn is read, so the rest of the refresh sees the new state.
  if (pad && !m_continue.isEnabled()) m_continue.setEnabled(true);
  const bool continueOn = m_continue.isEnabled();
  m_analogue.setEnabled(!pad && !second), m_digital.setEnabled(!pad && !second);
  // A flip button appears only beside the option in force, once that choice can be confirmed. A
  // pad or a second display hides both.
  m_analogueFlip.setShown(!pad && !second && continueOn && type == kAnalogueType);
  m_digitalFlip.setShown(!pad && !second && continueOn && type == kDigitalType);
  // Relies on the four gamepad parts being consecutive in the Child enum. The base keeps its own
  // layer, the panel goes to 13, and the icon and text to 14 above it.
  for (int32_t part = kGamepadBase; part <= kGamepadText; ++part)
    showChild(part, pad, part == kGamepadBase ? -1 : (part == kGamepadPanel ? 13 : 14));
  if (pad)
    if (UiControl* text = child(kGamepadText)) text->setText("lng_controls_gamepad_active", true);
  const float disabledAlpha = GameValueFloat::readEntryNumber(m_disabledAlpha);
  const struct {
    UiButtonControls* option;
    uint32_t type;
    bool greyed;
  } choices[] = {{&m_tilt, kTiltType, pad}, {&m_analogue, kAnalogueType, pad || second}, {&m_digital, kDigitalType, pad || second}};
  for (const auto& choice : choices) {
    // Greying changes the look alone; the enabling above decides about presses. A second display
    // greys analogue and digital but leaves tilt as a normal option.
    if (choice.greyed) {
      choice.option->setBackgroundOverride("ShopPanels.SquareDeselected"), choice.option->setIconAlpha(disabledAlpha);
      continue;
    }
    // Before a choice is made no option is lit, even though the profile already holds a type. The
    // stored type lights up when the continue button becomes enabled.
    choice.option->setBackgroundOverride(choice.type == type && continueOn ? "Settings.ControlsOn" : "Settings.Controls");
    choice.option->setIconAlpha(1.0f);
  }
  m_digital.setIconOverride(second ? "Settings.ControlsDigitalNto" : "Settings.ControlsDigital");
  if (profile != nullptr) {
    m_analogue.setFlipped(profile->gameOptions.flip[ProfileGameOptions::kTouchStaticFlip] != 0);
    m_digital.setFlipped(profile->gameOptions.flip[ProfileGameOptions::kDigitalFlip] != 0);
  }
  m_analogue.setNativeTvOutput(second), m_digital.setNativeTvOutput(second);
}

int32_t OP_ImageTutorial::pollResult() {
  if (getState() != kActive) return -1;
  if (m_stage != kChooser) {
    UiSystem* ui = UiSystem::instance();
    if (ui == nullptr) return -1;
    UiTouch touch;
    // Automation finishes a picture on the first active poll, without looking for a touch.
    const bool tapped = UiAutomation::isRunning() || ui->getInput().findTouch(UiInput::kTap, touch, false);
    return tapped || ui->getInput().isActionTriggered(0, -1) ? 0 : -1;
  }
  return pollChooser();
}

int32_t OP_ImageTutorial::pollChooser() {
  // every button is polled so each keeps its pressed look; the first press is acted on
  int32_t pressed = -1;
  // The id order decides when two buttons report in the same frame: each flip button comes before
  // its option, so the flip wins over the option beneath it.
  for (int32_t id = kTiltButton; id <= kContinueButton; ++id) {
    const int32_t result = button(id).update();
    if (result >= 0 && pressed < 0) pressed = result;
  }
  // a race that plays itself keeps the control already chosen, or takes the touch wheel when none is
  if (pressed < 0 && UiAutomation::isRunning()) pressed = m_continue.isEnabled() ? kContinueButton : kAnalogueButton;
  if (pressed < 0) return -1;
  if (pressed == kContinueButton) {
    if (UiTutorialFlags* flags = UiTutorialFlags::instance(); flags != nullptr && flags->shouldShow(kControlsAgainPrompt) != 0)
      flags->markDone(kControlsAgainPrompt);
    AnalyticsEvents::reportTutorialStep(UiCommon::getLeadPlayer(), AnalyticsEvents::kControlsSelected);
    AnalyticsSystem::postTrigger(kControlsSelectedTrigger);
    return 0;
  }
  PlayerProfile* profile = UiCommon::getLeadProfile();
  // Without a profile there is nowhere to store the choice, so the press is dropped and the
  // continue button stays as it was.
  if (profile == nullptr) return -1;
  ProfileGameOptions& options = profile->gameOptions;
  const bool second = secondDisplay();
  // Read before the option is written, as is continueOn; read afterwards, a new choice would look
  // like the old one and play the wrong cue.
  const uint32_t before = options.getControlType(second);
  const bool continueOn = m_continue.isEnabled();
  // the choice already made (and confirmable) ticks; a new one highlights
  auto chosen = [&](uint32_t type) { return continueOn && (before == type || (type == kAnalogueType && before == kTouchType)); };
  switch (pressed) {
  case kTiltButton:
  case kAnalogueButton:
  case kDigitalButton: {
    const uint32_t type = pressed == kTiltButton ? kTiltType : (pressed == kAnalogueButton ? kAnalogueType : kDigitalType);
    // Pressing the option already in force plays no cue from here, though the type is still
    // written again.
    if (!chosen(type)) playCue(&UiAudioCues::playHighlight);
    options.setControlType(type, second);
    break;
  }
  default: {
    const bool analogue = pressed == kAnalogueFlipButton;
    const uint32_t type = analogue ? kAnalogueType : kDigitalType;
    playCue(chosen(type) ? &UiAudioCues::playScrollTick : &UiAudioCues::playHighlight);
    options.setControlType(type, second);
    // A flip press selects its type as well as turning it round, and a second press turns it back:
    // 0 becomes 1, then 0.
    options.flip[analogue ? ProfileGameOptions::kTouchStaticFlip : ProfileGameOptions::kDigitalFlip] ^= 1;
    break;
  }
  }
  m_continue.setEnabled(true);
  return -1;
}

void OP_ImageTutorial::deactivate(int32_t nextPage, uint8_t parameter) {
  for (int32_t i = 0; i < kChildren; ++i) showChild(i, false);
  // Each button is hidden while it still has its control, then lets go of it, so no button keeps a
  // pointer after the page closes. activateChooser binds them again.
  for (int32_t id = kTiltButton; id <= kContinueButton; ++id) button(id).setShown(false), button(id).setControl(nullptr);
  if (OverlayPageManager* overlays = getOverlayManager()) overlays->hideBackingFade();
  OverlayPage::deactivate(nextPage, parameter);
}
