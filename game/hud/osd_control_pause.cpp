// The pause button: the on-grid cycle, the two button sets and the touches that open "mp_pause".
#include "hud/osd_control_pause.h"

#include "base/core/kt_log.h"
#include "framework/game_services.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"

namespace {
// Shows one of two button sets, depending on whether a second display is in use, and follows each
// touch slot to find completed presses. onPageUpdate decides visibility, and onPagePreUpdate reads
// that result before it looks at touches, the pause action and UI automation. Any of the three can
// open the pause page.
const char* const kPauseChildren[OsdControlPauseBase::kChildren] = {"base",     "icon",     "hitbox",    "nto_base",
                                                                      "nto_icon", "nto_anim", "nto_hitbox"};
// Asked in this order; 6 is a moving touch.
constexpr int32_t kPausePhases[] = {UiInput::kPressing, UiInput::kHeld,       UiInput::kTap,       UiInput::kDoubleTap,
                                    UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};
constexpr int32_t kMenuGamePage = 4;
}  // namespace

OsdControlPauseBase::OsdControlPauseBase(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kPauseChildren) {}

void OsdControlPauseBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  for (uint8_t& pressed : m_pressed) pressed = 0;
}

void OsdControlPauseBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  const bool second = race().secondDisplay;
  // Both loops run on every call, so when the second display comes or goes the set no longer in
  // use is hidden as well.
  for (int32_t i = kBase; i <= kHitbox; ++i) show(i, !second && shown != 0);
  for (int32_t i = kNtoBase; i <= kNtoHitbox; ++i) show(i, second && shown != 0);
}

void OsdControlPauseBase::onPageUpdate(float) {
  const OsdRaceState& state = race();
  const int32_t flow = state.raceFlowState;
  const bool onGrid = flow == OsdRaceState::kRaceLoaded || flow == OsdRaceState::kRaceStarting ||
                      flow == OsdRaceState::kRaceRunning;
  m_cycle.step(onGrid, !onGrid);
  // Overrides the step just taken, so a disabled pause hides the button even on the grid.
  if (state.pauseDisabled) m_cycle.state = OsdVisibilityCycle::kHidden;
  setShown(m_cycle.visible() ? 1 : 0);
  if (m_cycle.visible() && state.secondDisplay) frame(kNtoAnim, 0.0f);
}

void OsdControlPauseBase::onPagePreUpdate() {
  const OsdRaceState& state = race();
  if (!m_cycle.visible() || state.pauseDisabled || state.racePaused || state.menuPage != kMenuGamePage) return;
  const UiControl* hitbox = m_children[state.secondDisplay ? kNtoHitbox : kHitbox];
  bool open = false;
  for (int32_t slot = 0; slot < kTouchSlots; ++slot) {
    UiTouch touch;
    if (state.input == nullptr || !state.input->findTouchOfPhasesInSlot(kPausePhases, 7, touch, slot)) {
      // An empty slot forgets its press, so the next finger there starts afresh.
      m_pressed[slot] = 0;
      continue;
    }
    if (hitbox == nullptr || !hitbox->hitTest(touch.position.x, touch.position.y)) continue;
    const int32_t phase = touch.phase;
    if (phase == UiInput::kPanning) {
      // a touch that slides off the button lets it go
      if (!hitbox->hitTest(touch.position.x + touch.movement.x, touch.position.y + touch.movement.y)) m_pressed[slot] = 0;
    } else if (phase == UiInput::kPressing || phase == UiInput::kTap || phase == UiInput::kDoubleTap) {
      // A tap sets the flag and also counts as an end below, so it opens the page in a single
      // update. A finger that slides on from outside and lifts here never set it and opens
      // nothing.
      m_pressed[slot] = 1;
    }
    const bool ends = phase == UiInput::kTap || phase == UiInput::kDoubleTap || phase == UiInput::kHeldReleased ||
                      phase == UiInput::kPanReleased;
    if (m_pressed[slot] != 0 && ends) open = true;
  }
  // The action and the automation press need no hitbox, but the checks at the top still apply to
  // them.
  if (state.input != nullptr && state.input->isActionTriggered(UiInput::kPause, -1)) open = true;
  const UiPage* page = getOwnerPage();
  if (page != nullptr && UiAutomation::isPressed(page->getPageName(), 0) != 0) open = true;
  // Sources only set a flag, so two fingers released in the same update push the page once.
  if (open) openPausePage();
}

void OsdControlPauseBase::openPausePage() {
  KtLog::outputArgs("GAME", "Hud: pause button opens mp_pause\n");
  MenuPageHistory::instance().pushPage(MenuPageHistory::kPause);
}
