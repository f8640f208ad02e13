// The bare overlays' type records.
#include "overlays/overlay_bare_pages.h"

void OverlaySelfEndingPage::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // The base activation runs first, so the page is ended within the same call.
  onTransitionOffComplete();
}

OVERLAY_DEFINE_TYPE(OP_ResultsXP);
OVERLAY_DEFINE_TYPE(OP_ResultsDaily);
OVERLAY_DEFINE_TYPE(OP_ResultsReels);
