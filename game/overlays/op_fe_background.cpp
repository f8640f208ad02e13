// op_fe_background: the front-end backdrop.
#include "overlays/op_fe_background.h"

#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/framework/ui_control.h"

// Animates the front-end backdrop by advancing two looping phases, one for the rays and one shared
// by the stars, and pushing them to the controls as animation frames. The speed entries found by
// loadTweakables are read again in each update, and activate rewinds both phases to 0.
OVERLAY_DEFINE_TYPE(OP_FE_Background);

namespace {
// update relies on this order: slot 0 follows the rays' phase and slots 1 to 7 the stars' phase.
const UiPageName kBackgroundChildren[8] = {uiPageName("rays_anim"),  uiPageName("star1_anim"),
                                           uiPageName("star2_anim"), uiPageName("star3_anim"),
                                           uiPageName("star4_anim"), uiPageName("star5_anim"),
                                           uiPageName("star6_anim"), uiPageName("star7_anim")};

} // namespace

OP_FE_Background::OP_FE_Background(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                   const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(8, m_controls, kBackgroundChildren);
}

void OP_FE_Background::loadTweakables() {
  m_raysSpeed = GameValueDatabase::findValue("ui.op_fe_background.raysSpeed");
  m_starsSpeed = GameValueDatabase::findValue("ui.op_fe_background.starsSpeed");
}

void OP_FE_Background::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  m_raysPhase = m_starsPhase = 0.0f;
}

void OP_FE_Background::update(float dt) {
  OverlayPage::update(dt);
  if (getState() == kIdle) return;
  // one wrap per update: a step past a whole cycle leaves the phase above it for an update
  m_raysPhase += dt * GameValueFloat::readEntryNumber(m_raysSpeed);
  // Subtracting the cycle rather than resetting to 0 keeps the overshoot, so the loop doesn't
  // jerk: a phase of 1.70 goes on at about 0.03.
  if (m_raysPhase >= kRaysCycle) m_raysPhase -= kRaysCycle;
  if (m_controls[0] != nullptr) m_controls[0]->setShown(1), m_controls[0]->setAnimationFrame(m_raysPhase);
  m_starsPhase += dt * GameValueFloat::readEntryNumber(m_starsSpeed);
  if (m_starsPhase >= 1.0f) m_starsPhase -= 1.0f;
  for (uint32_t i = 1; i < 8; ++i)
    if (m_controls[i] != nullptr) m_controls[i]->setShown(1), m_controls[i]->setAnimationFrame(m_starsPhase);
}
