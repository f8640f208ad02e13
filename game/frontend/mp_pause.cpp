// "mp_pause": pausing and resuming the race, restart with its energy rule, quit and settings.
#include "frontend/mp_pause.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_control_children.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

// Holds the race while its menu is up, fades the menu in and out, and turns presses into resume,
// restart, quit or settings. activate binds the buttons to list rows and picks a panel; then
// preUpdate reads input while update runs the fades and changes the state. Restart and quit go
// through pop-ups asked for from PauseServices, whose static answers get the page back as a void
// pointer. m_goalAnimating links the two per-frame methods: preUpdate sets it and takes no input
// until update clears it.
MENU_PAGE_DEFINE_TYPE(MP_Pause);

namespace {
// The order matters: the indices below, the goal loop and the practice panel loop all count into
// m_children by position in this list.
constexpr const char* kPauseChildNames[MP_Pause::kChildren] = {
    "container",          "goal_0",           "goal_1",           "goal_2",           "title",
    "practice_root",      "practice_title",   "practice_body",    "practice_panel_top", "practice_panel_mid",
    "practice_panel_bottom", "practice_image"};
constexpr int32_t kPauseContainer = 0, kPauseFirstGoal = 1, kPauseTitle = 4, kPausePracticeRoot = 5, kPausePracticeTitle = 6,
                  kPausePracticeBody = 7, kPausePracticeImage = 11;
constexpr int32_t kPauseAction = 4;  // "Menu Pause Button"

UiPageName g_pauseChildren[MP_Pause::kChildren];
const UiPageName* pauseChildTable() {
  // Built on first use; the first entry's text being set marks it as done. The storage is static,
  // so the pointer handed out stays valid.
  if (g_pauseChildren[0].text == nullptr)
    for (int32_t i = 0; i < MP_Pause::kChildren; ++i)
      g_pauseChildren[i] = UiPageName{kPauseChildNames[i], KtHash::djb2(kPauseChildNames[i])};
  return g_pauseChildren;
}

PauseServices* g_pauseServices = nullptr;
} // namespace

// set takes no ownership, so a replacement must outlive its use here; set(nullptr) goes back to
// the game's own services.
PauseServices& PauseServices::get() { return g_pauseServices != nullptr ? *g_pauseServices : game(); }

void PauseServices::set(PauseServices* services) { g_pauseServices = services; }

MP_Pause::MP_Pause(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_list(allocator) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, pauseChildTable());
}

void MP_Pause::loadTweakables() { m_boxTime = menu_pages::findTweak("ui.tutorial.boxTransitionTime"); }

// Also runs on the return from a page pushed from here, so the pause event and its cue are kept to
// forward 1.
void MP_Pause::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (forward == 1) {
    // pushed over the race: the race holds until the page is popped
    menu_pages::fireUiEvent("RacePause");
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playPause();
    overlays.showBackingFade(0);
  }
  // Everything is hidden first, because showEventPanel shows only the children of the panel it
  // picks.
  for (UiControl* child : m_children) ui_children::show(child, false);
  ui_children::show(m_children[kPauseContainer], true);
  ui_children::alpha(m_children[kPauseContainer], 0.0f);
  m_goalAnimating = 0, m_goalIndex = -1;
  showEventPanel();
  for (UiButton& button : m_buttons) button.setShown(true);
  m_buttons[kRestart].setEnabled(!PauseServices::get().hasMultiplayerLink());
  for (int32_t row = 0; row < kRows; ++row) m_list.bindItemToRow(&m_buttons[row], row);
  m_list.activate(1, nullptr);
  overlays.showTitle("lng_pausemenu_title");
  overlays.hideHelpButtons();
  overlays.showOverlay(OverlayPageManager::kCurrency);
}

namespace {
// A goal slot's pill; a package that puts another control there shows it without goal steps.
UiControlGoalPill* pausePill(UiControl* child) {
  return child != nullptr && child->getTypeCode() == UiControlGoalPill::kTypeCode ? static_cast<UiControlGoalPill*>(child) : nullptr;
}
} // namespace

// Practice is tested first, so its rules show even while the first tutorial is open. Goals are
// marked as seen only in the last case, where the pills are put on screen.
void MP_Pause::showEventPanel() {
  PauseServices& services = PauseServices::get();
  if (!services.countsForProgression()) {
    // a practice race: its rules, its panels under the texts
    ui_children::show(m_children[kPausePracticeRoot], true);
    for (int32_t child : {kPausePracticeTitle, kPausePracticeBody, kPausePracticeImage}) {
      ui_children::show(m_children[child], true);
      ui_children::layer(m_children[child], 5);
    }
    ui_children::text(m_children[kPausePracticeTitle], "lng_fe_event_practice_race", true);
    ui_children::text(m_children[kPausePracticeBody], "lng_practice_rules", true);
    // Body is 7 and image is 11, so this covers children 8, 9 and 10, the three panel pieces.
    for (int32_t child = kPausePracticeBody + 1; child < kPausePracticeImage; ++child) {
      ui_children::show(m_children[child], true);
      ui_children::layer(m_children[child], 4);
    }
    return;
  }
  if (!services.isFirstTutorialDone() || services.isChallengeRace()) {
    ui_children::show(m_children[kPauseTitle], true);
    ui_children::text(m_children[kPauseTitle], "lng_pausemenu_title", true);
    return;
  }
  services.markGoalsSeen();
  for (int32_t goal = 0; goal < 3; ++goal) {
    UiControl* child = m_children[kPauseFirstGoal + goal];
    if (UiControlGoalPill* pill = pausePill(child)) pill->reset(), pill->setGoalIndex(goal);
    ui_children::show(child, true);
  }
}

// True means the buttons get no input this frame. The first pill whose updateSkip returns true
// wins, and the pills after it are not asked.
bool MP_Pause::updateGoals() {
  if (m_goalAnimating != 0) return true;
  for (int32_t goal = 0; goal < 3; ++goal) {
    UiControlGoalPill* pill = pausePill(m_children[kPauseFirstGoal + goal]);
    if (pill == nullptr || !pill->updateSkip()) continue;
    m_goalAnimating = 1, m_goalIndex = goal;
    return true;
  }
  return false;
}

// The link is tested again, as it may have come up while the pop-up was open. The page is popped
// only from kActive, so a late answer does not pop during a fade.
void MP_Pause::onRestartConfirmed(void* page) {
  auto* pause = static_cast<MP_Pause*>(page);
  PauseServices& services = PauseServices::get();
  if (services.hasMultiplayerLink()) return;
  services.consumeRestartEnergy();
  services.requestRestart();
  if (pause->getState() == kActive) (void)MenuPageHistory::instance().popPage(-1, 1);
}

// The save comes after both changes, so it holds the gems taken and the energy given together.
// With a price of 5, having 3 gems gives a shortfall of 2; exactly 5 gems pay.
void MP_Pause::onRestartPaid(void* page) {
  auto* pause = static_cast<MP_Pause*>(page);
  PauseServices& services = PauseServices::get();
  const int32_t price = services.restartPrice();
  const int32_t gems = services.gems();
  if (gems < price) {
    // too few: only the pop-up for the rest; nothing is spent
    services.showNotEnoughGems(price - gems);
    return;
  }
  services.spendGems(price);
  services.rechargeAndConsumeEnergy();
  services.saveGame();
  services.requestRestart();
  KtLog::outputArgs("GAME", "mp_pause: restart paid with %d gems\n", price);
  if (pause->getState() == kActive) (void)MenuPageHistory::instance().popPage(-1, 1);
}

// Unlike the restart answers, this one also pops while the page is still fading in (kOn).
void MP_Pause::onQuitConfirmed(void* page) {
  auto* pause = static_cast<MP_Pause*>(page);
  menu_pages::fireUiEvent("RaceQuit");
  if (pause->getState() == kOn || pause->getState() == kActive) (void)MenuPageHistory::instance().popPage(-1, 1);
}

// Can be called without a press, which is why restart tests the button's enabled state itself.
void MP_Pause::onRow(int32_t row) {
  PauseServices& services = PauseServices::get();
  switch (row) {
    case kQuit: services.askQuit(&MP_Pause::onQuitConfirmed, this); break;
    case kRestart:
      if (!m_buttons[kRestart].isEnabled()) break;  // no restart with a multiplayer link
      if (services.restartNeedsEnergy()) services.askRestartWithoutEnergy(&MP_Pause::onRestartPaid, this);
      else services.askRestart(&MP_Pause::onRestartConfirmed, this);
      break;
    case kResume: (void)MenuPageHistory::instance().popPage(-1, 1); break;
    case kSettings: (void)MenuPageHistory::instance().pushPage(MenuPageHistory::kControls, 1); break;
    default: break;
  }
}

// The order decides who wins a frame: a goal animation, then the pause action, then the buttons.
// During the fades nothing is read.
void MP_Pause::preUpdate() {
  if (getState() != kActive) return;
  if (updateGoals()) return;
  UiSystem* ui = UiSystem::instance();
  if (ui != nullptr && ui->getInput().isActionTriggered(kPauseAction, -1)) {
    (void)MenuPageHistory::instance().popPage(-1, 0);
    return;
  }
  const int32_t pressed = m_list.update();
  if (pressed >= 0) onRow(pressed);
}

void MP_Pause::update(float dt) {
  MenuPage::update(dt);
  const float length = menu_pages::tweak(m_boxTime);
  UiControl* container = m_children[kPauseContainer];
  if (getState() == kOn) {
    addStateTime(dt);
    // Comparing before dividing lets a length of 0 go straight to full alpha without a division by
    // zero. With a length of 0.4, a state time of 0.1 gives alpha 0.25 here and 0.75 on the way
    // out.
    if (getStateTime() >= length) ui_children::alpha(container, 1.0f), setState(kActive);
    else ui_children::alpha(container, getStateTime() / length);
  } else if (getState() == kOff) {
    addStateTime(dt);
    if (getStateTime() >= length) ui_children::alpha(container, 0.0f), onTransitionOffComplete();
    else ui_children::alpha(container, 1.0f - getStateTime() / length);
  } else if (getState() == kActive && m_goalAnimating != 0) {
    // the pill has exchanged its goal: it starts again from its slot and the buttons take input
    UiControlGoalPill* pill = m_goalIndex >= 0 ? pausePill(m_children[kPauseFirstGoal + m_goalIndex]) : nullptr;
    // A missing pill also ends the wait; otherwise the flag would stay set and the buttons would
    // stay blocked.
    if (pill == nullptr || pill->state == UiControlGoalPill::kExchangedIdle) {
      if (pill != nullptr) pill->reset(), pill->setGoalIndex(m_goalIndex);
      m_goalAnimating = 0;
    }
  }
}

// Pushing another page also lands here, with forward not 0; the backing fade and the held race are
// then left as they are.
void MP_Pause::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  m_list.reset();
  for (UiButton& button : m_buttons) button.setControl(nullptr);
  for (UiControl* child : m_children) ui_children::show(child, false);
  overlays.hideTitle();
  if (forward == 0) {
    // popped: the race goes on
    overlays.hideBackingFade();
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playUnpause();
    menu_pages::fireUiEvent("RaceUnpause");
  }
  // The currency display stays up on the way to the shop and is hidden for any other next page.
  if (nextPage != MenuPageHistory::kShop) overlays.hideOverlay(OverlayPageManager::kCurrency);
  MenuPage::deactivate(nextPage, forward);
}
