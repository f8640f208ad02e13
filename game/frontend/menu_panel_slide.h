// The timed slide of the panel pages (settings, controls, credits): "transition_anim" plays its
// 100-frame clip over T seconds and fades with it, forward coming on and backward going off.
#pragma once

#include <cstdint>

class UiControl;
class UiPage;

namespace menu_panel_slide {
// One frame of the page's slide in states 1 and 3 (T <= 0 finishes at once): state 2 at the end
// of coming on, the transition off completed at the end of going off. Other states: nothing.
void step(UiPage& page, UiControl* anim, float length, float dt);
} // namespace menu_panel_slide
