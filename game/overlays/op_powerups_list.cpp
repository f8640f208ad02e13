// op_powerups_list: focus and closing.
#include "overlays/op_powerups_list.h"

OVERLAY_DEFINE_TYPE(OP_PowerupsList);

void OP_PowerupsList::handleInput() {
  if (getState() != kActive) return;
  if (m_closePressed) transitionOff(-1, 0);
  m_closePressed = false;
}
