// op_help_buttons: the positions' tabs, the kinds waiting for a tab to close, the presses and the
// countdown tab.
#include "overlays/op_help_buttons.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "framework/network/network_messaging.h"
#include "framework/store_catalogue.h"
#include "network/network_race_setup.h"
#include "overlays/op_results_reels.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"

// Runs a row of tabs that pages fill by id, changing a tab's kind by closing it and opening it
// again. setButtons records what each position should hold; update then moves the tabs, brings in
// waiting kinds, sets up a tab once it is open and turns touches into the id of the pressed kind.
// A press is replaced on the next update, so it has to be read before that. m_current holds the
// kind on a tab, m_pending the one waiting for it to close. A countdown tab with its own animation
// runs beside them in multiplayer sessions.
OVERLAY_DEFINE_TYPE(OP_HelpButtons);

namespace {
const char* const kHelpTimerChildren[UiControlHelpTimer::kChildren] = {"tab_anim", "tab_text", "tab_ramp"};

const UiPageName kHelpButtonsChildren[OP_HelpButtons::kChildCount] = {
    uiPageName("button0"), uiPageName("button1"), uiPageName("button2"), uiPageName("button3"),
    uiPageName("button4"), uiPageName("button5"), uiPageName("button6"), uiPageName("tab_timer"),
    uiPageName("special_event_timer"), uiPageName("special_event_timer_header"),
    uiPageName("special_event_timer_pulse_text_anim"), uiPageName("special_event_timer_pulse_text_text"),
    uiPageName("special_event_timer_timer"), uiPageName("special_event_timer_text"),
    uiPageName("special_event_timer_sparkles"), uiPageName("special_event_timer_tutorial_point")};

// The ramp's last frame: a full stage left.
constexpr float kRampFrames = 1.6666667f;
// The override names of the kinds' images (kind 6 is the placeholder picture).
const char* const kKindTextures[OP_HelpButtons::kPlaceholder] = {nullptr, "HelpButton.Back", "HelpButton.Shop", "HelpButton.Goals",
                                                                 "HelpButton.Settings", "HelpButton.Driver"};
constexpr const char* kPlaceholderImage = "debug_construction.tga";
// Every pack category.
constexpr int32_t kAllPacks = 13;

bool shopHasNewPacks() {
  const Player* lead = UiCommon::getLeadPlayer();
  const StoreCatalogue store;
  return lead != nullptr && store.hasNewPacks(lead, kAllPacks);
}

// Menu pages that have no countdown: the main menu, the lobby and the shop.
constexpr int32_t kMainMenuPage = 7, kLobbyPage = 13, kShopPage = 20;
} // namespace

UiControlHelpTimer::UiControlHelpTimer(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<3>(provider, typeCode, kHelpTimerChildren) {}

void UiControlHelpTimer::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  step(frame.frameTime);
}

// Runs on the frame time alone, apart from updateTab and its tweakables: opening counts tabFrame
// up to kOpenFrame, closing counts it back to 0, and both ends are clamped.
void UiControlHelpTimer::step(float dt) {
  if (tabState == kOpening) {
    tabFrame += dt;
    if (tabFrame >= kOpenFrame) tabState = kOpen, tabFrame = kOpenFrame, setShown(1);
  } else if (tabState == kClosing) {
    tabFrame -= dt;
    if (tabFrame <= 0.0f) tabState = kClosed, tabFrame = 0.0f, setShown(0);
  }
  if (tabState == kOpening || tabState == kClosing) setAnimationFrame(tabFrame);
}

void UiControlHelpTimer::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
}

void UiControlHelpTimer::setAnimationFrame(float frame) { ui_children::frame(m_children[kTabAnim], frame); }
void UiControlHelpTimer::setText(const char* text, bool localise) { ui_children::text(m_children[kTabText], text, localise); }
void UiControlHelpTimer::setRampFrame(float frame) { ui_children::frame(m_children[kTabRamp], frame); }

OP_HelpButtons::OP_HelpButtons(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_buttons{{this, 0}, {this, 1}, {this, 2}, {this, 3}, {this, 4}, {this, 5}, {this, 6}} {
  setChildTable(kChildCount, m_controls, kHelpButtonsChildren);
}

void OP_HelpButtons::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlHelpButton>(*this); code != 0)
    KtLog::warning("GAME", "op_help_buttons: control class CBHB not registered (code %d)\n", static_cast<int>(code));
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlHelpTimer>(*this); code != 0)
    KtLog::warning("GAME", "op_help_buttons: control class CHBT not registered (code %d)\n", static_cast<int>(code));
}

void OP_HelpButtons::loadTweakables() {
  m_tabStart = GameValueDatabase::findValue("ui.root_transitions.tabIntroStartFrame");
  m_tabEnd = GameValueDatabase::findValue("ui.root_transitions.tabIntroEndFrame");
  m_tabSpeed = GameValueDatabase::findValue("ui.root_transitions.tabIntroSpeed");
}

// The tweakables are divided by 60 before they reach the animation, so a value of 30 becomes 0.5.
// updateTab adds its steps in the divided unit.
float OP_HelpButtons::startFrame() const { return GameValueFloat::readEntryNumber(m_tabStart) / 60.0f; }
float OP_HelpButtons::endFrame() const { return GameValueFloat::readEntryNumber(m_tabEnd) / 60.0f; }

UiControlButton* OP_HelpButtons::buttonControl(int32_t slot) const {
  // Counts on the button controls being consecutive from kButton0. The cast gives null for a
  // missing control or one of another class, and activate then leaves that button without a
  // control.
  return dynamic_cast<UiControlButton*>(m_controls[kButton0 + slot]);
}

void OP_HelpButtons::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    UiControlButton* control = buttonControl(i);
    if (control == nullptr) continue;
    m_buttons[i].setControl(control);
    // a closed tab stays out of sight: the sample's tabs have no intro animation to hide them at
    // its start frame, so a position no page asked for drew as an open tab with its old label
    m_buttons[i].setShown(m_buttons[i].tabState != kClosed);
    m_buttons[i].configured = 0;
  }
  ui_children::show(m_controls[kSpecialEventTimerTutorialPoint], true);
}

void OP_HelpButtons::deactivate(int32_t nextPage, uint8_t parameter) {
  ui_children::show(m_controls[kSpecialEventTimerTutorialPoint], false);
  const float start = startFrame();
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    UiButtonHelp& button = m_buttons[i];
    // The button is put back to closed while it still has its control, which is let go last.
    // Clearing m_current matters too: with a kind left there, setButtons could take the same
    // request as already met and open nothing.
    button.tabState = kClosed;
    button.setShown(false);
    button.setNew(false);
    button.setAnimationFrame(start);
    button.setControl(nullptr);
    m_current[i] = m_pending[i] = kNone;
  }
  m_pressed = m_pressPending = -1;
  m_specialEventArmed = false;
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_HelpButtons::openTab(int32_t slot, int32_t kind) {
  UiButtonHelp& button = m_buttons[slot];
  m_current[slot] = kind, m_pending[slot] = kNone;
  button.tabState = kOpening;
  button.setShown(true);
  button.setAnimationFrame(startFrame());
}

void OP_HelpButtons::closeTab(int32_t slot) {
  UiButtonHelp& button = m_buttons[slot];
  button.tabState = kClosing;
  button.setShown(true);
  button.setAnimationFrame(endFrame());
}

void OP_HelpButtons::configure(int32_t slot, bool fromUpdate) {
  UiButtonHelp& button = m_buttons[slot];
  const int32_t kind = m_current[slot];
  // An empty position has nothing to set up. The range also keeps the kKindTextures index within
  // the table, since kind 6, one past its end, takes the placeholder branch.
  if (kind < kBack || kind > kPlaceholder) return;
  if (kind == kPlaceholder) {
    button.setTextureName(UiCommon::getDefaultDummyName());
    button.setTextureParams(UiCommon::getSilhouetteName(0), UiCommon::getImageFolder(0), kPlaceholderImage);
  } else {
    button.setTextureName(kKindTextures[kind]);
  }
  // The shop's mark follows the store on both kinds of call. The other pictured kinds lose theirs
  // when setButtons opens them. The goals lock is applied just on the call from update, when the
  // tab is open.
  if (kind == kShop) {
    button.setNew(shopHasNewPacks());
  } else if (!fromUpdate && kind != kPlaceholder) {
    button.setNew(false);
  } else if (fromUpdate && kind == kGoals && !UiCommon::isFirstTutorialDone()) {
    // goals open once the first tutorial is done
    button.setEnabled(false);
    button.setNew(false);
  }
}

void OP_HelpButtons::setButtons(const int32_t* ids, int32_t count) {
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    // Positions from count on, or the whole row for a null list, ask for kNone, so a shorter list
    // closes the rest. With back open on position 0 and shop requested, closeTab starts and shop
    // goes to m_pending; update finishes the close, opens the tab with shop and configures it once
    // open.
    const int32_t requested = ids != nullptr && i < count ? ids[i] : kNone;
    // Undoes earlier disabling on the whole row, so setButtonEnabled has to be called after
    // setButtons to have a lasting effect.
    m_buttons[i].setEnabled(true);
    if (requested == m_current[i]) {
      m_pending[i] = kNone;
    } else if (m_buttons[i].tabState != kClosed) {
      // the new kind waits until this tab has closed; a later request replaces it
      closeTab(i);
      m_pending[i] = requested;
    } else if (requested != kNone) {
      openTab(i, requested);
      configure(i, false);
      m_buttons[i].configured = 1;
    } else {
      m_current[i] = kNone;
    }
  }
  m_pressed = m_pressPending = -1;
}

void OP_HelpButtons::updateTab(int32_t slot, float dt) {
  const float speed = GameValueFloat::readEntryNumber(m_tabSpeed);
  UiButtonHelp& button = m_buttons[slot];
  if (button.tabState == kOpening) {
    const float end = endFrame();
    const float frame = button.getAnimationFrame() + speed * dt;
    // A step that reaches or passes the end is set to the end, so a long frame cannot overshoot.
    // With end 0.5, speed 1 and dt 0.1, a frame of 0.45 would become 0.55 and is set to 0.5.
    // Closing does the same at the start frame.
    if (frame < end) return button.setAnimationFrame(frame);
    button.tabState = kOpen;
    button.setShown(true);
    button.setAnimationFrame(end);
  } else if (button.tabState == kClosing) {
    const float start = startFrame();
    const float frame = button.getAnimationFrame() - speed * dt;
    if (frame > start) return button.setAnimationFrame(frame);
    button.tabState = kClosed;
    button.setShown(false);
    button.setNew(false);
    button.setAnimationFrame(start);
  }
}

void OP_HelpButtons::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kIdle) {
    m_pressed = m_pressPending = -1;
    return;
  }
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    UiButtonHelp& button = m_buttons[i];
    updateTab(i, dt);
    if (m_pending[i] != kNone) {
      if (button.tabState == kClosed) openTab(i, m_pending[i]);
      else if (button.tabState == kOpen) closeTab(i);
    } else if (button.tabState == kClosed) {
      // With nothing waiting, the kind is forgotten once its tab has closed. slotOf then no longer
      // finds it, and a later request for it opens the tab instead of matching m_current.
      m_current[i] = kNone;
    }
    // setButtons marks a tab as configured when it opens it, but the mark is cleared here until
    // isOpen holds. Such a tab is therefore set up again when open, and a kind brought in from
    // m_pending is set up then for the first time.
    if (!button.isOpen()) {
      button.configured = 0;
    } else if (button.configured == 0) {
      button.configured = 1;
      configure(i, true);
    }
  }
  // a press lasts one frame of the pages that follow the overlays
  m_pressed = getState() == kActive ? pollPresses() : -1;
  // Dropped whether or not it was used, so a press requested while the page is not active is lost
  // rather than reported later.
  m_pressPending = -1;
  updateCountdown();
  ui_children::show(m_controls[kSpecialEventTimerPanel], false);
}

int32_t OP_HelpButtons::pollPresses() {
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    UiButtonHelp& button = m_buttons[i];
    // The order of the tests matters: button.update runs just for open, enabled tabs that have a
    // control. The first pressed tab ends the search, so one press is reported per update. Touches
    // on tabs come before m_pressPending, and that before the special event panel.
    if (button.isOpen() && button.isEnabled() && button.getControl() != nullptr && button.update() != -1) return m_current[i];
  }
  const int32_t slot = slotOf(m_pressPending);
  if (slot >= 0 && m_buttons[slot].isOpen() && m_buttons[slot].isEnabled()) return m_pressPending;
  return pollSpecialEventPanel();
}

int32_t OP_HelpButtons::pollSpecialEventPanel() {
  static const int32_t kPhases[] = {UiInput::kPressing, UiInput::kHeld, UiInput::kTap, UiInput::kDoubleTap,
                                    UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};
  UiControl* panel = m_controls[kSpecialEventTimerPanel];
  const UiInput* input = getInput();
  UiTouch touch;
  if (panel == nullptr || input == nullptr || !input->findTouchOfPhases(kPhases, 7, touch, false)) return -1;
  if (!panel->hitTest(touch.position.x, touch.position.y)) return -1;
  const int32_t phase = touch.phase;
  // Sliding off the panel disarms it, so the release after the slide reports nothing, while a
  // release after a press held on the panel returns its id. Holding and panning themselves return
  // -1.
  if (phase == UiInput::kPanning && !panel->hitTest(touch.position.x + touch.movement.x, touch.position.y + touch.movement.y))
    m_specialEventArmed = false;
  else if (phase == UiInput::kPressing || phase == UiInput::kTap || phase == UiInput::kDoubleTap)
    m_specialEventArmed = true;
  if (!m_specialEventArmed || phase == UiInput::kHeld || phase == UiInput::kPanning) return -1;
  return kSpecialEventTimer;
}

int32_t OP_HelpButtons::slotOf(int32_t id) const {
  // Empty positions hold kNone, so ids up to kNone are refused; otherwise a search for kNone would
  // return the first empty position as a match.
  for (int32_t i = 0; id > kNone && i < kMaxButtons; ++i)
    if (m_current[i] == id) return i;
  return -1;
}

void OP_HelpButtons::setAllButtonsEnabled(bool enabled) {
  for (UiButtonHelp& button : m_buttons) button.setEnabled(enabled);
}

void OP_HelpButtons::setButtonEnabled(int32_t id, bool enabled) {
  for (int32_t i = 0; i < kMaxButtons; ++i)
    if (m_current[i] == id) m_buttons[i].setEnabled(enabled);
}

bool OP_HelpButtons::isEnabled(int32_t id) const {
  const int32_t slot = slotOf(id);
  return slot >= 0 && m_buttons[slot].isEnabled();
}

const KtVector4* OP_HelpButtons::getButtonScreenPosition(int32_t id, int32_t display) const {
  UiControl* point = nullptr;
  // The panel is not one of the tabs, so it is handled before slotOf. The result is null for an id
  // that is on no tab and for a tab without a tutorial point.
  if (id == kSpecialEventTimer) {
    point = m_controls[kSpecialEventTimerTutorialPoint];
  } else if (const int32_t slot = slotOf(id); slot >= 0) {
    const auto* control = dynamic_cast<const UiControlHelpButton*>(m_controls[kButton0 + slot]);
    point = control != nullptr ? control->getTutorialPoint() : nullptr;
  }
  return point != nullptr ? point->getNodeScreenPosition(display, false) : nullptr;
}

int32_t OP_HelpButtons::getTimerState() const {
  const UiControl* control = m_controls[kTabTimer];
  // The type code is compared before the static_cast, which checks nothing itself. A missing
  // control or one of another class counts as closed.
  return control != nullptr && control->getTypeCode() == UiControlHelpTimer::kTypeCode
             ? static_cast<const UiControlHelpTimer*>(control)->tabState
             : UiControlHelpTimer::kClosed;
}

// updateCountdown relies on a true result: UiSystem exists, and in the race phase so do the
// overlay manager and the reels page, which it then uses without testing. In the front end three
// pages are left out; in a race the tab is wanted as long as the reels page is not idle.
bool OP_HelpButtons::countdownWanted() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  const UiSystem* ui = UiSystem::instance();
  if (flow == nullptr || ui == nullptr || flow->eventKind != UiFlowManager::kMultiplayer ||
      !NetworkMessaging::get().isSessionActive())
    return false;
  const uint32_t phase = ui->getUiPhase();
  if (phase == UiSystem::kFrontEnd) {
    const int32_t page = MenuPageHistory::instance().getCurrentPageIndex();
    return page != kMainMenuPage && page != kLobbyPage && page != kShopPage;
  }
  const OverlayPage* reels = getOverlayManager() != nullptr ? getOverlayManager()->getOverlay(OverlayPageManager::kResultsReels) : nullptr;
  return phase == UiSystem::kRace && reels != nullptr && reels->getState() != kIdle;
}

void OP_HelpButtons::updateCountdown() {
  UiControl* control = m_controls[kTabTimer];
  if (control == nullptr || control->getTypeCode() != UiControlHelpTimer::kTypeCode) return;
  UiControlHelpTimer& tab = *static_cast<UiControlHelpTimer*>(control);
  if (!countdownWanted()) {
    // Closing starts from a fully open tab; one still opening finishes first and is closed by a
    // later update. Likewise a tab wanted again while it closes has to reach kClosed before it
    // reopens.
    if (tab.tabState == UiControlHelpTimer::kOpen) tab.tabState = UiControlHelpTimer::kClosing, tab.tabFrame = UiControlHelpTimer::kOpenFrame, tab.setShown(1);
    return;
  }
  if (tab.tabState == UiControlHelpTimer::kClosed) tab.tabState = UiControlHelpTimer::kOpening, tab.setAnimationFrame(0.0f), tab.setShown(1);
  float ramp;
  if (UiSystem::instance()->getUiPhase() == UiSystem::kFrontEnd) {
    const NetworkRaceSetup* setup = NetworkRaceSetup::get();
    const int32_t seconds = setup != nullptr ? setup->getSecondsRemaining() : 0;
    (void)KtString::format(m_timerText, sizeof(m_timerText), "%u", static_cast<unsigned>(seconds > 0 ? seconds : 0));
    ramp = setup != nullptr ? setup->getTimeRemainingFraction() : 0.0f;
  } else {
    const OP_ResultsReels* reels = static_cast<const OP_ResultsReels*>(getOverlayManager()->getOverlay(OverlayPageManager::kResultsReels));
    (void)KtString::format(m_timerText, sizeof(m_timerText), "%d", static_cast<int>(reels->getTimeOutLeft()));
    ramp = reels->getTimeOutFraction();
  }
  tab.setText(m_timerText, false);
  // The fraction is scaled to the ramp's length: 0.5 gives frame 0.8333, and 1 gives the last
  // frame.
  tab.setRampFrame(ramp * kRampFrames);
}
