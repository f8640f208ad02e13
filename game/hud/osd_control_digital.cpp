// The digital steering buttons: placed on the touch layout's buttons, pressed icons.
#include "hud/osd_control_digital.h"

#include "hud/osd_control_joystick.h"

namespace {
// Follows the viewed entrant's control scheme and, while the buttons are visible, copies the touch
// layout's left and right button state onto the children. Placement, icon and background are
// refreshed on each shown frame.
const char* const kDigitalChildren[OsdControlDigitalBase::kChildren] = {"left",  "left_icon",  "left_background",
                                                                          "right", "right_icon", "right_background"};
const char* iconName(const OsdTouchButton& button) {
  return button.pressed != 0 ? "DigitalButtons.Pressed" : "DigitalButtons.Std";
}
}  // namespace

OsdControlDigitalBase::OsdControlDigitalBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kDigitalChildren) {}

void OsdControlDigitalBase::onPageUpdate(float) {
  const OsdRaceState& state = race();
  const Entrant* entrant = target();
  osdStepRacingCycle(m_cycle, state, entrant);
  const int32_t scheme = osdSchemeOf(entrant);
  // A negative scheme shows the buttons too: -1 and 3 pass, 0, 1 and 2 do not.
  const bool shown = m_cycle.visible() && (scheme < 0 || scheme == 3);
  setShown(shown ? 1 : 0);
  if (!shown) return;
  osdPlaceOnTouchButton(m_children[kLeft], state.left, "Joystick.Position");
  osdPlaceOnTouchButton(m_children[kRight], state.right, "Joystick.Position");
  name(kLeftIcon, iconName(state.left));
  name(kRightIcon, iconName(state.right));
  // Has to follow setShown(), which switches on the children from kLeft onwards, the backgrounds
  // included.
  show(kLeftBackground, state.secondDisplay);
  show(kRightBackground, state.secondDisplay);
}
