// op_fade: one colour over the whole screen, faded between a start and a target colour over a
// given time; pages, states and the HUD fade the screen through "UiMessageTriggerFade".
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

class OP_Fade : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  using OverlayPage::OverlayPage;

  // Replaces any running fade; no start colour (null) starts from the colour shown now. A
  // duration of 0 or less sets the target at once.
  void startFade(float duration, uint32_t targetColour, const uint32_t* startColour, float maximumStep);
  // 1.0 when no fade runs, else elapsed / duration within 0..1.
  float getProgress() const;
  uint32_t getColour() const { return m_current; }
  // The fade control's requested shown state: the last colour pushed had alpha (kept here too,
  // so it answers without a screen).
  bool isCovering() const { return m_shown; }
  float getElapsed() const { return m_elapsed; }
  UiControl* getFadeControl() const { return m_controls[0]; }

  void init() override;
  void shutdown() override;
  void activate(int32_t a, int32_t b) override;
  void update(float dt) override;

private:
  float m_elapsed = 0.0f;
  float m_duration = 0.0f;     // 0: no fade runs
  float m_maximumStep = -1.0f;  // -1: no limit
  uint32_t m_start = 0;
  uint32_t m_target = 0;
  uint32_t m_current = 0;
  bool m_shown = false;
  UiControl* m_controls[1] = {};
};
