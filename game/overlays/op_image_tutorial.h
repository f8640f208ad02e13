// op_image_tutorial: a full-screen tutorial picture that the player closes with a tap.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_ImageTutorial : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  using OverlayPage::OverlayPage;
  void setImage(int32_t image) { m_image = image; }
  int32_t getImage() const { return m_image; }
  // On or coming on.
  bool isShown() const { return getState() == kOn || getState() == kActive; }
  // The closing tap (its control and scripted input land here).
  void pressClose() { m_closePressed = true; }
  void update(float dt) override;

private:
  int32_t m_image = -1;
  bool m_closePressed = false;
};
