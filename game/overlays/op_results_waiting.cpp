// op_results_waiting: waiting for the other players.
#include "overlays/op_results_waiting.h"

#include "framework/players_system.h"
#include "ui/controls/ui_control_children.h"

#include <algorithm>

// Shows one centred line and drives its opacity from the page's state and state timer: activate
// picks the text and starts it invisible, update fades it in, holds it and fades it out, and
// deactivate hides both controls.
OVERLAY_DEFINE_TYPE(OP_ResultsWaiting);

namespace {
const UiPageName kWaitingChildren[OP_ResultsWaiting::kControls] = {uiPageName("screen_fade"), uiPageName("centre_text")};
} // namespace

OP_ResultsWaiting::OP_ResultsWaiting(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setTransition(1, 1);
  // The factor of 4 in update is 1 / kFadeSeconds written out, so the two have to change together.
  onDuration = kFadeSeconds, offDuration = kFadeSeconds;
  setChildTable(kControls, m_controls, kWaitingChildren);
}

void OP_ResultsWaiting::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  ui_children::show(m_controls[kScreenFade], false);
  const PlayersSystem* players = PlayersSystem::get();
  // Without a players system the singular line is used. Two players also give the singular, three
  // the plural.
  const bool fewer = players == nullptr || players->getPlayerCount() < 3;
  UiControl* text = m_controls[kCentreText];
  ui_children::show(text, true);
  // Starts at zero so the line does not flash at full strength before the first update.
  ui_children::alpha(text, 0.0f);
  ui_children::text(text, fewer ? "lng_multiplayer_results_waiting_singular" : "lng_multiplayer_results_waiting_plural", true);
}

void OP_ResultsWaiting::deactivate(int32_t nextPage, uint8_t parameter) {
  for (UiControl* control : m_controls) ui_children::show(control, false);
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_ResultsWaiting::update(float dt) {
  OverlayPage::update(dt);
  // four times the page timer: the fade lasts the 0.25 s of the page's transitions
  const float p = std::clamp(4.0f * getStateTime(), 0.0f, 1.0f);
  switch (getState()) {
    case kOn: ui_children::alpha(m_controls[kCentreText], p); break;
    case kActive: ui_children::alpha(m_controls[kCentreText], 1.0f); break;
    // p rises here too, so the fade out is its complement: 0.1 s into the state p is 0.4 and the
    // alpha 0.6.
    case kOff: ui_children::alpha(m_controls[kCentreText], 1.0f - p); break;
    default: break;
  }
}
