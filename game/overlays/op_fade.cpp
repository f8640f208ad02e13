// op_fade: the screen fade.
#include "overlays/op_fade.h"

#include "base/math/kt_colour_rgba.h"
#include "base/text/kt_hash.h"
#include "ui/framework/ui_control.h"

// Blends a packed colour from a start to a target over time and gives it to one full-screen
// control. startFade only records the fade; update advances it while the overlay is not idle, and
// getProgress reports 1 whenever no fade is running. A duration of 0 is the shared mark for that.
OVERLAY_DEFINE_TYPE(OP_Fade);

namespace {
const UiPageName kFadeChildren[1] = {{"screen_fade", KtHash::djb2("screen_fade")}};

// Each byte blended on its own in float, truncated and held to 0..255.
uint32_t blendColours(uint32_t from, uint32_t to, float t) {
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const float a = static_cast<float>((from >> shift) & 0xFFu);
    const float b = static_cast<float>((to >> shift) & 0xFFu);
    const float value = (1.0f - t) * a + t * b;
    // The range is tested before the cast, as converting a float outside it to unsigned is
    // undefined. Half way from 0 to 255 is 127.5, stored as 127.
    const uint32_t byte = value <= 0.0f ? 0u : value >= 255.0f ? 255u : static_cast<uint32_t>(value);
    out |= byte << shift;
  }
  return out;
}
} // namespace

void OP_Fade::init() {
  OverlayPage::init();
  // A maximum step of -1 means no limit.
  m_elapsed = 0.0f, m_duration = 0.0f, m_maximumStep = -1.0f;
  m_start = m_target = m_current = 0;
  m_shown = false;
  setChildTable(1, m_controls, kFadeChildren);
}

void OP_Fade::shutdown() {
  setChildTable(0, nullptr, nullptr);
  OverlayPage::shutdown();
}

void OP_Fade::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (m_controls[0] != nullptr) m_controls[0]->setOverrideName("FullScreen");
}

void OP_Fade::startFade(float duration, uint32_t targetColour, const uint32_t* startColour, float maximumStep) {
  m_maximumStep = maximumStep;
  // Without a start colour the fade goes on from the current one, so interrupting a running fade
  // causes no jump.
  m_start = startColour != nullptr ? *startColour : m_current;
  m_target = targetColour;
  m_elapsed = 0.0f;
  // A negative duration sets the target at once like 0: kept, it would never end, and callers
  // waiting for the progress to reach 1 would wait for ever.
  m_duration = duration > 0.0f ? duration : 0.0f;
  m_current = duration <= 0.0f ? m_target : m_start;
}

float OP_Fade::getProgress() const {
  if (m_duration == 0.0f) return 1.0f;
  const float t = m_elapsed / m_duration;
  return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

void OP_Fade::update(float dt) {
  OverlayPage::update(dt);
  // With a limit of 0.05, a long frame of 0.5 advances the fade by only 0.05, so a hitch cannot
  // skip it.
  const float step = m_maximumStep > -1.0f && m_maximumStep < dt ? m_maximumStep : dt;
  if (getState() == kIdle) return;
  if (m_duration > 0.0f) {
    m_elapsed += step;
    float t = m_elapsed / m_duration;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    m_current = blendColours(m_start, m_target, t);
    // Cleared only after the blend above, which at t = 1 has given exactly the target.
    if (m_elapsed >= m_duration) m_elapsed = 0.0f, m_duration = 0.0f;
  }
  // The top byte is the alpha; a fully transparent colour hides the control.
  m_shown = (m_current >> 24) != 0;
  UiControl* control = m_controls[0];
  if (control == nullptr) return;
  const KtColourRgba colour{static_cast<uint8_t>(m_current), static_cast<uint8_t>(m_current >> 8),
                            static_cast<uint8_t>(m_current >> 16), static_cast<uint8_t>(m_current >> 24)};
  control->setColour(colour);
  control->setShown(m_shown ? 1 : 0);
}
