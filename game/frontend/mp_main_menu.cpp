// "mp_fe_main_menu": the buttons' animations in and out, their actions and the backgrounds.
#include "frontend/mp_main_menu.h"

#include "base/core/kt_log.h"
#include "base/math/kt_matrix4.h"
#include "base/text/kt_hash.h"
#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "platform/host/kt_touch_replay.h"
#include "ui/kt_ui_element_base.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_control_children.h"
#include "ui/system/ui_flow_manager.h"

// Runs the front end's hub page as a small set of sub-states laid over the page's own states.
// activate picks the first sub-state from the page the player came from, preUpdate accepts one
// press while the sub-state is kIdleInput, and update moves animations, waits and page changes
// along. A press pushes a page at once, goes through leave so that update pushes the page once the
// buttons are out, or starts an outside flow whose end updateWaits polls. Questions about the
// profile, the prompts and sign-in go through MainMenuServices, which can be swapped with set.
MENU_PAGE_DEFINE_TYPE(MP_MainMenu);

namespace {
// The order must match MainMenuChild below, because the position of a name here is the index under
// which its control is looked up in m_children.
constexpr const char* kMainMenuChildNames[MP_MainMenu::kChildren] = {
    "single_player_button_anim", "single_player_button", "multiplayer_button_anim", "multiplayer_button",
    "debug_button",              "settings_button",      "settings_button_anim",    "credits_button",
    "credits_button_anim",       "facebook_button",      "facebook_button_anim",    "game_center_button",
    "game_center_button_anim",   "button_container",     "facebook_visible_position", "facebook_hidden_position",
    "facebook_gems_icon",        "facebook_gems_string", "facebook_gems_value"};
enum MainMenuChild : int32_t {
  kSingleAnim = 0, kSingleButton, kMultiAnim, kMultiButton, kDebugButton, kSettingsButton, kSettingsAnim,
  kCreditsButton, kCreditsAnim, kSocialButton, kSocialAnim, kGameCentreButton, kGameCentreAnim, kContainer,
  kSocialVisible, kSocialHidden, kGemsIcon, kGemsString, kGemsValue
};
// The wrappers that carry the in and out animation. The debug button has none, so setButtonFrame
// never moves it.
constexpr int32_t kButtonAnims[6] = {kSingleAnim, kMultiAnim, kSettingsAnim, kCreditsAnim, kSocialAnim, kGameCentreAnim};
// The control each button binds to, by button id.
constexpr int32_t kButtonControls[MP_MainMenu::kButtons] = {kSingleButton,   kMultiButton,  kDebugButton,    kSettingsButton,
                                                             kCreditsButton, kSocialButton, kGameCentreButton};
// Background sub-states of the main-menu backdrop.
constexpr int32_t kBackdropIn = 0, kBackdropAtOnce = 3, kBackdropOut = 4;
// The help-buttons overlay's button that leads to "mp_system".
constexpr int32_t kSystemHelpButton = 6;
// Prompt ids handed to isPromptDue. Only the upsell is also marked done on this page; the other
// two are just asked about.
constexpr int32_t kFirstCareerPrompt = 0, kEventSelectPrompt = 1, kEnergyUpsellPrompt = 28;

UiPageName g_mainMenuChildren[MP_MainMenu::kChildren];
// Fills the table on the first call, as the hashes are worked out at run time. The first entry's
// null text doubles as the "not filled yet" mark, so later pages get the same table back.
const UiPageName* mainMenuChildTable() {
  if (g_mainMenuChildren[0].text == nullptr)
    for (int32_t i = 0; i < MP_MainMenu::kChildren; ++i)
      g_mainMenuChildren[i] = UiPageName{kMainMenuChildNames[i], KtHash::djb2(kMainMenuChildNames[i])};
  return g_mainMenuChildren;
}

// Returns false and leaves out untouched when the control or its display element is missing, which
// lets placeSocialButton chain three calls and give up on the first failure.
bool worldMatrixOf(const UiControl* control, KtMatrix4& out) {
  const KtUIElementBase* element = control != nullptr ? control->getDisplayElement(0) : nullptr;
  if (element == nullptr) return false;
  element->getWorldMatrix(out, 0);
  return true;
}

// Pages the main menu leaves for without a screen wipe.
bool leavesWithoutWipe(int32_t page) { return page == 0 || page == 1 || page == 3 || page == 8 || page == 20 || page == 22; }

// Null means that the game's own services are used. The pointer is not owned, so whoever sets it
// keeps the object alive until it is replaced.
MainMenuServices* g_mainMenuServices = nullptr;
} // namespace

MainMenuServices& MainMenuServices::get() { return g_mainMenuServices != nullptr ? *g_mainMenuServices : game(); }

void MainMenuServices::set(MainMenuServices* services) { g_mainMenuServices = services; }

MP_MainMenu::MP_MainMenu(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setTransition(0, 0);
  // Half a second each way. update holds the page in kOn for onDuration only when the buttons do
  // not animate in.
  onDuration = offDuration = 0.5f;
  setChildTable(kChildren, m_children, mainMenuChildTable());
}

void MP_MainMenu::loadTweakables() { m_transitionTime = menu_pages::findTweak("ui.mp_main_menu.transitionTime"); }

void MP_MainMenu::setButtonFrame(float frame) {
  m_buttonFrame = frame;
  for (int32_t child : kButtonAnims) ui_children::frame(m_children[child], frame);
}

// Two kinds of arrival are told apart. From boot, my-stuff, credits, or the shop with the backdrop
// still active, the buttons start at frame 0 and animate in; from anywhere else they start at
// frame 1 and take input as soon as the page is active.
void MP_MainMenu::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  MainMenuServices& services = MainMenuServices::get();
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue340Pair();
  menu_pages::fireUiEvent("OnEnterFrontend");
  // the cup-select page's fantasy switch holds only on the way from there into an event
  if (UiFlowManager* flow = UiFlowManager::instance()) flow->fantasyCups = 0;
  // a replay held for the front end counts its frames from here, however long the boot took
  if (KtTouchReplay* replay = KtTouchReplay::active(); replay != nullptr && replay->isHeld()) {
    replay->restart();
    KtLog::outputArgs("GAME", "mp_fe_main_menu: the touch replay starts\n");
  }
  // Read before anything below touches the overlays, since it tells whether a return from the shop
  // still has the backdrop behind it. With the backdrop gone, that return counts as a plain
  // arrival with frame 1.
  const bool backdropOn = overlays.getOverlay(OverlayPageManager::kMainMenuBackground) != nullptr &&
                          overlays.getOverlay(OverlayPageManager::kMainMenuBackground)->getState() == kActive;
  float start = 1.0f;
  if (from == MenuPageHistory::kLoading) menu_pages::postFade(0.5f, 0, 0, -1.0f);
  else if (from == MenuPageHistory::kBoot || from == MenuPageHistory::kMyStuff || from == MenuPageHistory::kCredits) start = 0.0f;
  else if (from == MenuPageHistory::kShop && backdropOn) start = 0.0f;
  m_cameFromBoot = from == MenuPageHistory::kBoot ? 1 : 0;
  m_cameFromSettingsOrCredits = from == MenuPageHistory::kMyStuff || from == MenuPageHistory::kCredits ||
                                        (from == MenuPageHistory::kShop && backdropOn)
                                    ? 1
                                    : 0;
  for (int32_t child : kButtonAnims) ui_children::show(m_children[child], true);
  setButtonFrame(start);
  if (UiControl* container = m_children[kContainer]) container->setShown(1), container->setOverrideName("DefaultPosition");
  ui_children::show(m_children[kGemsValue], false);
  // deactivate unbinds the buttons, so each visit has to bind them again. A child that is missing
  // or is not a UiControlButton gives a null control, which preUpdate then leaves unpolled. Only
  // the debug button is set to hidden.
  for (int32_t id = 0; id < kButtons; ++id) {
    m_buttons[id].setControl(dynamic_cast<UiControlButton*>(m_children[kButtonControls[id]]));
    m_buttons[id].setShown(id != kDebug);
  }
  const bool animateIn = m_cameFromBoot != 0 || m_cameFromSettingsOrCredits != 0;
  // On an animated arrival the backdrop is left to update, which sets its state on the first kOn
  // frame.
  if (!animateIn) overlays.showMainMenuBackground(0, 1);
  overlays.hideOverlay(OverlayPageManager::kCurrency);
  overlays.hideTitle();
  overlays.hideHelpButtons();
  m_subState = animateIn ? kAnimatingIn : kIdleInput;
  // m_subTimer has to start at zero because the animation in kActive is measured from it, and
  // m_backdropWait because its limit applies to one visit.
  m_subTimer = 0.0f, m_backdropWait = 0.0f, m_jumpedToDriverSelect = 0, m_nextPage = kNoPage;
  if (animateIn)
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue401();
  // Marked done right after the request, so the upsell is not asked for again on the next visit.
  if (services.isPromptDue(kEnergyUpsellPrompt)) {
    services.requestRemoveEnergyUpsell();
    services.markPromptDone(kEnergyUpsellPrompt);
  }
}

// Only starts the departure: the target is kept in m_nextPage and update pushes it once the
// buttons are out. The timer restarts here so that the animation begins at frame 1.
void MP_MainMenu::leave(int32_t page, uint8_t sound) {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue401();
  m_nextPage = page, m_nextSound = sound, m_subTimer = 0.0f;
  OverlayPageManager::get().setMainMenuBackgroundState(kBackdropOut);
  m_subState = kAnimatingOut;
}

void MP_MainMenu::onButton(int32_t id) {
  MainMenuServices& services = MainMenuServices::get();
  UiAudioCues* cues = UiAudioCues::get();
  switch (id) {
    case kSinglePlayer: {
      services.reportButton("Career");
      services.setPlayMode(1);
      // Play mode 1 is already set at this point; the cue, the driver and the page change are what
      // a busy progression system holds back.
      if (services.isUnlockSystemBusy()) return;  // only the analytics while progression works
      // a profile that boots to the main menu has launched nothing yet: without the career the
      // event chosen on the pages after this one would launch no race at all
      services.chooseCareer();
      if (cues != nullptr) cues->playMainMenuCue225();
      services.ensureSelectedDriver();
      // The first career event skips the cup and event pages: the page leaves for loading, the
      // screen fades and the event is launched in the same call. The prompt is not marked done
      // here.
      if (services.isPromptDue(kFirstCareerPrompt)) {
        leave(MenuPageHistory::kLoading, 0);
        menu_pages::postFade(0.5f, 1, 255, -1.0f);
        services.launchEvent();
        return;
      }
      int32_t target = MenuPageHistory::kCupSelect;
      if (services.isPromptDue(kEventSelectPrompt)) {
        // Event select is entered directly, so the pending stack spells out the pages that would
        // normally lead to it, cup select included. It is set before the push below.
        target = MenuPageHistory::kEventSelect;
        const int32_t pending[4] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu, MenuPageHistory::kCupSelect,
                                    MenuPageHistory::kEventSelect};
        (void)MenuPageHistory::instance().setPendingStack(pending, 4);
      }
      if (cues != nullptr) cues->playCue401();
      m_nextPage = target;
      (void)MenuPageHistory::instance().pushPage(target, 0);
      // The push has already happened, without the buttons' way out. kLeft stops preUpdate from
      // taking a second press while the page is still active.
      m_subState = kLeft;
      return;
    }
    case kMultiplayer:
      services.ensureSelectedDriver();
      services.reportButton("Play With Friends");
      // With a name set, the sub-state stays kIdleInput. Without one, updateWaits asks for the
      // same choice when the sign-in flow ends, whatever its result.
      if (services.hasPlayerName()) return services.requestConnectionChoice();
      // a player still under the default name is offered the social network's first
      services.startSignInFlow();
      m_subState = kAwaitSignIn;
      return;
    case kDebug:
      if (cues != nullptr) cues->playConfirm();
      services.setPlayMode(0);
      return leave(MenuPageHistory::kDebug, 0);
    case kSettings:
      if (cues != nullptr) cues->playConfirm();
      services.reportButton("My Stuff");
      return leave(MenuPageHistory::kMyStuff, 0);
    case kCredits:
      if (cues != nullptr) cues->playConfirm();
      return leave(MenuPageHistory::kCredits, 0);
    case kSocial:
      return onSocialButton();
    case kGameCentre:
      return onGameCentreButton();
    default:
      return;
  }
}

void MP_MainMenu::onSocialButton() {
  MainMenuServices& services = MainMenuServices::get();
  if (services.isDemoMode()) return;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playScrollTick();
  services.startConnectFlow();
  m_subState = kAwaitConnect;
}

// A signed-in player gets the achievements at once and the page keeps taking input. Otherwise
// kAwaitGameCentre blocks presses until updateWaits sees the sign-in end.
void MP_MainMenu::onGameCentreButton() {
  MainMenuServices& services = MainMenuServices::get();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playScrollTick();
  services.logAchievementsOpened();
  if (services.isGameCentreSignedIn()) return services.showGameCenterAchievements();
  services.signInGameCentre();
  m_subState = kAwaitGameCentre;
}

// Polled on each kActive frame. A case that is still busy returns and keeps its sub-state; a
// finished one breaks out to the last line, which opens the page to input again. The default case
// returns, so idle and animating sub-states are not overwritten.
void MP_MainMenu::updateWaits() {
  MainMenuServices& services = MainMenuServices::get();
  switch (m_subState) {
    case kAwaitSignIn:
      if (services.isSocialFlowBusy()) return;
      services.requestConnectionChoice();
      break;
    case kAwaitConnect:
      if (services.isSocialFlowBusy()) return;
      // Only this result hides the button; any other leaves it on screen for another try.
      if (services.getSocialFlowResult() == 4) m_buttons[kSocial].setShown(false);
      break;
    case kAwaitGameCentre:
      if (services.isGameCentreSigningIn()) return;
      // The end of the sign-in says nothing about success, so the signed-in state is asked for
      // separately.
      if (services.isGameCentreSignedIn()) {
        services.markGameCentreLinked();
        services.showGameCenterAchievements();
      } else {
        services.requestGameCentreError();
      }
      break;
    default:
      return;
  }
  m_subState = kIdleInput;
}

// Works only when the wanted place differs from m_socialParked. Without that test the parking
// offset would be added again on each frame, because it is measured from where the container is
// now.
void MP_MainMenu::placeSocialButton() {
  MainMenuServices& services = MainMenuServices::get();
  const bool parked = services.isSocialLinked() || services.isDemoMode();
  UiControl* container = m_children[kContainer];
  if (container == nullptr || parked == m_socialParked) return;
  if (!parked) {
    container->setMatrix(KtMatrix4());
    m_socialParked = false;
    return;
  }
  // Leaving early keeps m_socialParked false, so the move is tried again on the next frame.
  KtMatrix4 world, visible, hidden;
  // a package without the two marks keeps the button in place
  if (!worldMatrixOf(container, world) || !worldMatrixOf(m_children[kSocialVisible], visible) ||
      !worldMatrixOf(m_children[kSocialHidden], hidden))
    return;
  // the whole container moves by what separates the two marks, so the other buttons keep their order
  KtMatrix4 target = world;
  // With the container at x 100, the visible mark at 40 and the hidden mark at -60, the target is
  // 100 - 60 - 40 = 0: the container moves by -100, the distance between the marks.
  target.col[3].x += hidden.col[3].x - visible.col[3].x;
  target.col[3].y += hidden.col[3].y - visible.col[3].y;
  target.col[3].z += hidden.col[3].z - visible.col[3].z;
  KtMatrix4 placed;
  // The target was built from world matrices, so it is turned into the container's offset before
  // setMatrix takes it.
  container->getOffsetMatrix(placed, &target);
  container->setMatrix(placed);
  m_socialParked = true;
}

void MP_MainMenu::preUpdate() {
  if (getState() != kActive || m_subState != kIdleInput) return;
  if (OverlayPageManager::get().getPressedHelpButton() == kSystemHelpButton) return leave(MenuPageHistory::kSystem, 1);
  // every button is polled; the first press acts
  int32_t pressed = -1;
  // Stopping at the first press would leave the later buttons without their update for this frame.
  // When two are pressed together the lower id wins: 1 and 3 give multiplayer.
  for (UiButton& button : m_buttons) {
    const int32_t id = button.getControl() != nullptr ? button.update() : -1;
    if (pressed < 0 && id >= 0) pressed = id;
  }
  if (pressed >= 0) onButton(pressed);
}

void MP_MainMenu::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  if (nextPage == MenuPageHistory::kShop) {
    // The shop's page change is already under way here, so leave is not used: update plays the way
    // out in kOff and completes the transition without pushing anything.
    m_nextPage = nextPage, m_nextSound = 1, m_subTimer = 0.0f;
    OverlayPageManager::get().setMainMenuBackgroundState(kBackdropOut);
    m_subState = kAnimatingOut;
  } else if (!leavesWithoutWipe(nextPage)) {
    // update waits in kOff for this wipe to cover the screen, using the same leavesWithoutWipe
    // test. The two must agree, or the page would wait for a wipe that was never started.
    OverlayPageManager::get().showScreenWipe(true);
  }
}

void MP_MainMenu::update(float dt) {
  MenuPage::update(dt);
  const float length = menu_pages::tweak(m_transitionTime);
  switch (getState()) {
    case kOn:
      addStateTime(dt);
      if (m_cameFromBoot != 0 || m_cameFromSettingsOrCredits != 0) {
        OverlayPageManager::get().setMainMenuBackgroundState(kBackdropAtOnce);
        setState(kActive);
      } else if (getStateTime() >= onDuration) {
        // the backdrop is waited for a little only: pictures that never come must not hold the menu
        m_backdropWait += dt;
        // The wait counts only after onDuration, so with 0.5 and 2.0 seconds the page turns active
        // after about 2.5 seconds at the latest.
        if (MainMenuServices::get().isBackgroundReady()) {
          OverlayPageManager::get().setMainMenuBackgroundState(kBackdropIn);
          setState(kActive);
        } else if (m_backdropWait >= kBackdropWait) {
          setState(kActive);  // the backdrop keeps loading behind the buttons
        }
      }
      break;
    case kActive:
      m_subTimer += dt;
      updateWaits();
      if (m_subState == kAnimatingIn) {
        // The end is tested before the division, so a transition time of zero finishes on the
        // first frame and never divides by zero.
        if (m_subTimer >= length) setButtonFrame(1.0f), m_subState = kIdleInput, m_subTimer = 0.0f;
        else setButtonFrame(m_subTimer / length);
      } else if (m_subState == kAnimatingOut) {
        if (m_subTimer >= length) {
          // Frame 0 is set exactly, as the last step can overshoot. Moving to kLeft afterwards
          // makes the push happen once.
          setButtonFrame(0.0f);
          (void)MenuPageHistory::instance().pushPage(m_nextPage, m_nextSound);
          m_subState = kLeft, m_subTimer = 0.0f;
        } else {
          setButtonFrame(1.0f - m_subTimer / length);
        }
      }
      break;
    case kOff:
      if (m_subState == kAnimatingOut) {
        m_subTimer += dt;
        if (m_subTimer < length) {
          // For a length of 0.5 and 0.2 seconds gone, the frame is 1 - 0.4 = 0.6.
          setButtonFrame(1.0f - m_subTimer / length);
          break;
        }
        setButtonFrame(0.0f);
        m_subState = kLeft;
        onTransitionOffComplete();
      } else if (leavesWithoutWipe(UiPage::getNextPage()) || OverlayPageManager::get().isScreenWipeCovered()) {
        onTransitionOffComplete();
      }
      break;
    default:
      break;
  }
  // Checked on each frame outside kIdle, so a link made while the menu is up moves the button
  // without a new visit.
  if (getState() != kIdle) placeSocialButton();
}

void MP_MainMenu::deactivate(int32_t nextPage, uint8_t forward) {
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue341();
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  for (UiControl* child : m_children) ui_children::show(child, false);
  for (UiButton& button : m_buttons) button.setControl(nullptr);
  if (m_jumpedToDriverSelect != 0) {
    const int32_t stack[4] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu, MenuPageHistory::kCupSelect,
                              MenuPageHistory::kEventSelect};
    (void)MenuPageHistory::instance().replaceStack(stack, 4);
    m_jumpedToDriverSelect = 0;
  }
  // Keeping the backdrop for the shop is what lets activate find it active on the way back and
  // animate the buttons in.
  switch (nextPage) {
    case MenuPageHistory::kMyStuff:
    case MenuPageHistory::kShop:
    case MenuPageHistory::kCredits:
      break;  // the backdrop stays behind these
    case MenuPageHistory::kDebug:
    case MenuPageHistory::kSystem:
    case MenuPageHistory::kCupSelect:
    case MenuPageHistory::kEventSelect:
    case MenuPageHistory::kLobby:
    case MenuPageHistory::kDriverSelect:
      overlays.showFeBackground();
      overlays.hideMainMenuBackground();
      break;
    default:
      overlays.hideMainMenuBackground();
      break;
  }
  MenuPage::deactivate(nextPage, forward);
}
