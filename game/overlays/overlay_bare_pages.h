// The overlays whose own behaviour comes later: plain pages of their registered classes, so that
// indices, page names, screens and type records already line up. Those a flow waits on (the
// results screens, the starting grid) turn themselves off as soon as they are shown, so the
// results sequencer and the race flow never wait on a page that cannot end.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

// A bare overlay that ends at once: shown, then straight back to idle.
class OverlaySelfEndingPage : public OverlayPage {
public:
  using OverlayPage::OverlayPage;
  void activate(int32_t a, int32_t b) override;
};

#define OVERLAY_BARE_PAGE(Class, Base) \
  class Class : public Base {          \
    OVERLAY_DECLARE_TYPE()             \
                                       \
  public:                              \
    using Base::Base;                  \
  };

OVERLAY_BARE_PAGE(OP_Help, OverlayPage)
OVERLAY_BARE_PAGE(OP_Results, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsXP, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsListMultiplayer, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsScoreMultiplayer, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsDaily, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsLevel, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsGoals, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsReels, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsWaiting, OverlayPage)
OVERLAY_BARE_PAGE(OP_Globe, OverlayPage)
OVERLAY_BARE_PAGE(OP_HelpButtons, OverlayPage)
OVERLAY_BARE_PAGE(OP_Currency, OverlayPage)
OVERLAY_BARE_PAGE(OP_DriverPanel, OverlayPage)
OVERLAY_BARE_PAGE(OP_ImageTutorial, OverlayPage)
OVERLAY_BARE_PAGE(OP_DriverPortrait, OverlayPage)
OVERLAY_BARE_PAGE(OP_Effects, OverlayPage)
OVERLAY_BARE_PAGE(OP_PowerupsList, OverlayPage)
OVERLAY_BARE_PAGE(OP_Grid, OverlaySelfEndingPage)

#undef OVERLAY_BARE_PAGE

// The main-menu background keeps the sub-state the menu sets and the two option bytes.
class OP_MainMenu_Background : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  using OverlayPage::OverlayPage;
  int32_t subState = 0;  // 1 while the backdrop is still being prepared
  uint8_t options[2] = {};
};
