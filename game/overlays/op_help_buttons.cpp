// op_help_buttons: the positions' tabs, the kinds waiting for a tab to close, the presses and the
// countdown tab.
#include "overlays/op_help_buttons.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "framework/network/network_messaging.h"
#include "network/network_race_setup.h"
#include "overlays/op_results_reels.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"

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
// Menu pages that have no countdown: the main menu, the lobby and the shop.
constexpr int32_t kMainMenuPage = 7, kLobbyPage = 13, kShopPage = 20;
} // namespace

UiControlHelpTimer::UiControlHelpTimer(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<3>(provider, typeCode, kHelpTimerChildren) {}

void UiControlHelpTimer::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  step(frame.frameTime);
}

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
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kChildCount, m_controls, kHelpButtonsChildren);
}

void OP_HelpButtons::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlHelpTimer>(*this); code != 0)
    KtLog::warning("GAME", "op_help_buttons: control class CHBT not registered (code %d)\n", static_cast<int>(code));
}

void OP_HelpButtons::loadTweakables() {
  m_tabStart = GameValueDatabase::findValue("ui.root_transitions.tabIntroStartFrame");
  m_tabEnd = GameValueDatabase::findValue("ui.root_transitions.tabIntroEndFrame");
  m_tabSpeed = GameValueDatabase::findValue("ui.root_transitions.tabIntroSpeed");
}

float OP_HelpButtons::startFrame() const { return GameValueFloat::readEntryNumber(m_tabStart) / 60.0f; }
float OP_HelpButtons::endFrame() const { return GameValueFloat::readEntryNumber(m_tabEnd) / 60.0f; }

void OP_HelpButtons::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  ui_children::show(m_controls[kSpecialEventTimerTutorialPoint], true);
}

void OP_HelpButtons::deactivate(int32_t nextPage, uint8_t parameter) {
  ui_children::show(m_controls[kSpecialEventTimerTutorialPoint], false);
  const float start = startFrame();
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    m_tabState[i] = kClosed, m_tabFrame[i] = start;
    m_current[i] = m_pending[i] = kNone;
    ui_children::show(m_controls[kButton0 + i], false);
    ui_children::frame(m_controls[kButton0 + i], start);
  }
  m_pressed = m_pressPending = -1;
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_HelpButtons::openTab(int32_t slot, int32_t kind) {
  m_current[slot] = kind, m_pending[slot] = kNone;
  m_tabState[slot] = kOpening, m_tabFrame[slot] = startFrame();
  ui_children::show(m_controls[kButton0 + slot], true);
  ui_children::frame(m_controls[kButton0 + slot], m_tabFrame[slot]);
}

void OP_HelpButtons::closeTab(int32_t slot) {
  m_tabState[slot] = kClosing, m_tabFrame[slot] = endFrame();
  ui_children::frame(m_controls[kButton0 + slot], m_tabFrame[slot]);
}

void OP_HelpButtons::setButtons(const int32_t* ids, int32_t count) {
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    const int32_t requested = ids != nullptr && i < count ? ids[i] : kNone;
    m_enabled[i] = true;
    if (requested == m_current[i]) {
      m_pending[i] = kNone;
    } else if (m_tabState[i] != kClosed) {
      // the new kind waits until this tab has closed; a later request replaces it
      closeTab(i);
      m_pending[i] = requested;
    } else if (requested != kNone) {
      openTab(i, requested);
    } else {
      m_current[i] = kNone;
    }
  }
  m_pressed = m_pressPending = -1;
}

void OP_HelpButtons::updateTab(int32_t slot, float dt) {
  const float speed = GameValueFloat::readEntryNumber(m_tabSpeed);
  UiControl* control = m_controls[kButton0 + slot];
  if (m_tabState[slot] == kOpening) {
    const float end = endFrame();
    m_tabFrame[slot] += speed * dt;
    if (m_tabFrame[slot] >= end) m_tabFrame[slot] = end, m_tabState[slot] = kOpen;
    ui_children::frame(control, m_tabFrame[slot]);
  } else if (m_tabState[slot] == kClosing) {
    const float start = startFrame();
    m_tabFrame[slot] -= speed * dt;
    if (m_tabFrame[slot] <= start) {
      m_tabFrame[slot] = start, m_tabState[slot] = kClosed;
      ui_children::show(control, false);
    }
    ui_children::frame(control, m_tabFrame[slot]);
  }
}

void OP_HelpButtons::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kIdle) {
    m_pressed = m_pressPending = -1;
    return;
  }
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    updateTab(i, dt);
    if (m_pending[i] != kNone) {
      if (m_tabState[i] == kClosed) openTab(i, m_pending[i]);
      else if (m_tabState[i] == kOpen) closeTab(i);
    } else if (m_tabState[i] == kClosed) {
      m_current[i] = kNone;
    }
  }
  // a press lasts one frame of the pages that follow the overlays, and counts on an open tab only
  const int32_t slot = slotOf(m_pressPending);
  m_pressed = getState() == kActive && slot >= 0 && m_tabState[slot] == kOpen && m_enabled[slot] ? m_pressPending : -1;
  m_pressPending = -1;
  updateCountdown();
  ui_children::show(m_controls[kSpecialEventTimerPanel], false);
}

int32_t OP_HelpButtons::slotOf(int32_t id) const {
  for (int32_t i = 0; id > kNone && i < kMaxButtons; ++i)
    if (m_current[i] == id) return i;
  return -1;
}

void OP_HelpButtons::setAllEnabled(bool enabled) {
  for (bool& e : m_enabled) e = enabled;
}

void OP_HelpButtons::setEnabled(int32_t id, bool enabled) {
  for (int32_t i = 0; i < kMaxButtons; ++i)
    if (m_current[i] == id) m_enabled[i] = enabled;
}

bool OP_HelpButtons::isEnabled(int32_t id) const {
  const int32_t slot = slotOf(id);
  return slot >= 0 && m_enabled[slot];
}

const KtVector4* OP_HelpButtons::getAnchor(int32_t id, int32_t node) const {
  const int32_t slot = slotOf(id);
  return &m_anchors[slot >= 0 ? slot : 0][node & 1];
}

int32_t OP_HelpButtons::getTimerState() const {
  const UiControl* control = m_controls[kTabTimer];
  return control != nullptr && control->getTypeCode() == UiControlHelpTimer::kTypeCode
             ? static_cast<const UiControlHelpTimer*>(control)->tabState
             : UiControlHelpTimer::kClosed;
}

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
  tab.setRampFrame(ramp * kRampFrames);
}
