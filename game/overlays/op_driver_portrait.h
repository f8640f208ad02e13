// op_driver_portrait: the large portrait of the viewed driver beside the driver pages' panel. It
// comes and goes animated or at once, draws above or below the panel, and tells a tap on it.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_DriverPortrait : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr float kTransitionTime = 0.25f;  // seconds of an animated transition
  static constexpr int32_t kElements = 5;

  using OverlayPage::OverlayPage;
  // Chooses the next transition: animated (set) or immediate (clear).
  void setAnimatedTransition(bool animated) { m_animated = animated; }
  bool hasAnimatedTransition() const { return m_animated; }
  // Layers of the five elements: 4, 5, 5, 5, 6 when set (below the panel's pages), else 12-14.
  void setDrawLayers(bool low);
  int32_t getDrawLayer(int32_t element) const { return element >= 0 && element < kElements ? m_layers[element] : -1; }
  // True in the frame a touch ended on the portrait image.
  bool wasTapped() const { return m_tapped; }
  // A touch ending on the image, seen by the pages from the next frame's update on.
  void tap() { m_tapPending = true; }

  void transitionOn(int32_t a, int32_t b) override;
  void transitionOff(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  bool m_animated = true;
  bool m_tapPending = false;
  bool m_tapped = false;
  int32_t m_layers[kElements] = {12, 13, 13, 13, 14};
};
