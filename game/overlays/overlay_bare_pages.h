// The overlays whose own behaviour comes later: plain pages of their registered classes, so that
// indices, page names, screens and type records already line up. Those a flow waits on (the
// results screens) turn themselves off as soon as they are shown, so the results sequencer
// never waits on a page that cannot end.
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

OVERLAY_BARE_PAGE(OP_ResultsXP, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsDaily, OverlaySelfEndingPage)
OVERLAY_BARE_PAGE(OP_ResultsReels, OverlaySelfEndingPage)

#undef OVERLAY_BARE_PAGE
