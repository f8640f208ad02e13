// op_driver_portrait: transitions, draw layers and taps.
#include "overlays/op_driver_portrait.h"

OVERLAY_DEFINE_TYPE(OP_DriverPortrait);

void OP_DriverPortrait::setDrawLayers(bool low) {
  static constexpr int32_t kLow[kElements] = {4, 5, 5, 5, 6};
  static constexpr int32_t kHigh[kElements] = {12, 13, 13, 13, 14};
  for (int32_t i = 0; i < kElements; ++i) m_layers[i] = low ? kLow[i] : kHigh[i];
}

void OP_DriverPortrait::transitionOn(int32_t a, int32_t b) {
  onDuration = m_animated ? kTransitionTime : 0.0f;
  OverlayPage::transitionOn(a, b);
}

void OP_DriverPortrait::transitionOff(int32_t nextPage, uint8_t parameter) {
  offDuration = m_animated ? kTransitionTime : 0.0f;
  OverlayPage::transitionOff(nextPage, parameter);
}

void OP_DriverPortrait::update(float dt) {
  OverlayPage::update(dt);
  // a tap is seen for exactly one frame of the pages that follow the overlays
  m_tapped = m_tapPending && getState() == kActive;
  m_tapPending = false;
}
