// op_achievements: a placeholder page without controls; the page base's behaviour only.
#pragma once

#include "overlays/overlay_page.h"

class OP_Achievements : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  using OverlayPage::OverlayPage;
};
