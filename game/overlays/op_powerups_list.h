// op_powerups_list: the list of a driver's power-ups that the driver summary opens over the panel.
// While it is on it takes the page's input and closes on its back button or a touch outside.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_PowerupsList : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  using OverlayPage::OverlayPage;
  // The entry scrolled to when shown: -1 none, else a power-up kind.
  void setFocusEntry(int32_t entry) { m_focus = entry; }
  int32_t getFocusEntry() const { return m_focus; }
  // The page's input while the list is on: closes on a back press or a touch outside.
  void handleInput();
  // The back button or a touch outside the list (its controls and scripted input land here).
  void pressClose() { m_closePressed = true; }

private:
  int32_t m_focus = -1;
  bool m_closePressed = false;
};
