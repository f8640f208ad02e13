// op_backing_fade: the dimming backdrop.
#include "overlays/op_backing_fade.h"

#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/framework/ui_control.h"

// Fades a single background control by dividing the page's state time by a tweakable length,
// upwards while the state is kOn and downwards while it is kOff. activate shows the control at
// alpha 0 for update to raise, and deactivate hides it. The control may be null; the state still
// advances then, so the page does not get stuck in a transition.
OVERLAY_DEFINE_TYPE(OP_BackingFade);

namespace {
const UiPageName kBackingChildren[1] = {{"background", KtHash::djb2("background")}};
} // namespace

OP_BackingFade::OP_BackingFade(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                               const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setTransition(0, 0);
  setChildTable(1, m_controls, kBackingChildren);
}

void OP_BackingFade::loadTweakables() { m_transitionTime = GameValueDatabase::findValue("ui.tutorial.boxTransitionTime"); }

void OP_BackingFade::setLayer(int32_t layer) {
  if (m_controls[0] != nullptr) m_controls[0]->setDrawLayer(layer);
}

void OP_BackingFade::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (m_controls[0] != nullptr) m_controls[0]->setShown(1), m_controls[0]->setAlpha(0.0f);
}

void OP_BackingFade::deactivate(int32_t nextPage, uint8_t parameter) {
  if (m_controls[0] != nullptr) m_controls[0]->setShown(0);
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_BackingFade::update(float dt) {
  OverlayPage::update(dt);
  // A missing tweakable gives length 0, which ends the fade on the first update: the >= tests come
  // before the divisions, so 0 is not divided by.
  const float length = m_transitionTime != nullptr && m_transitionTime->value != nullptr
                           ? GameValueFloat::readNumber(m_transitionTime->value, 0.0f)
                           : 0.0f;
  UiControl* background = m_controls[0];
  if (getState() == kOn) {
    addStateTime(dt);
    if (getStateTime() >= length) {
      if (background != nullptr) background->setAlpha(1.0f);
      setState(kActive);
    } else if (background != nullptr) {
      // With length 0.5 and 0.2 s elapsed the alpha is 0.4; the fade out gives 0.6 at the same
      // time.
      background->setAlpha(getStateTime() / length);
    }
  } else if (getState() == kOff) {
    addStateTime(dt);
    if (getStateTime() >= length) {
      if (background != nullptr) background->setAlpha(0.0f);
      onTransitionOffComplete();
    } else if (background != nullptr) {
      background->setAlpha(1.0f - getStateTime() / length);
    }
  }
}
