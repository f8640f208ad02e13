// The panel pages' timed slide.
#include "frontend/menu_panel_slide.h"

#include "ui/framework/ui_control.h"
#include "ui/framework/ui_page.h"

#include <algorithm>

namespace menu_panel_slide {
namespace {
constexpr float kClipFrames = 100.0f / 60.0f;  // the clip's length in seconds of frames

// A null control skips only the drawing, so a page without one still times its slide and changes
// state.
void pose(UiControl* anim, float progress) {
  if (anim == nullptr) return;
  anim->setAnimationFrame(progress * kClipFrames);
  anim->setAlpha(progress);
}
} // namespace

void step(UiPage& page, UiControl* anim, float length, float dt) {
  const int32_t state = page.getState();
  if (state != UiPage::kOn && state != UiPage::kOff) return;
  page.addStateTime(dt);
  // Tested before the division below, so a zero length never divides.
  const bool done = length <= 0.0f || page.getStateTime() >= length;
  const float t = done ? 1.0f : std::clamp(page.getStateTime() / length, 0.0f, 1.0f);
  if (state == UiPage::kOn) {
    pose(anim, t);
    if (done) page.setState(UiPage::kActive);
    return;
  }
  // Going off mirrors coming on: 0.5 s into a 2 s slide, t is 0.25 and the alpha 0.75.
  pose(anim, 1.0f - t);
  if (done) page.onTransitionOffComplete();
}
} // namespace menu_panel_slide
