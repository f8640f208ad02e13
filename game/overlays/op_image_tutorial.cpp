// op_image_tutorial: shown until tapped.
#include "overlays/op_image_tutorial.h"

OVERLAY_DEFINE_TYPE(OP_ImageTutorial);

void OP_ImageTutorial::update(float dt) {
  OverlayPage::update(dt);
  if (m_closePressed && getState() == kActive) transitionOff(-1, 0);
  m_closePressed = false;
}
