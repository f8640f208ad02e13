// What several overlays share: their control classes' pools registered with the UI module, the
// tap that moves a card on, the continue prompt's key, the shown cc of a player level and the
// lead player's level.
#pragma once

#include "base/core/kt_error.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_component_type.h"
#include "world/ui/kt_ui_module.h"

#include <cstdint>

class UiInput;

namespace overlay_helpers {
// A control class's pool with nothing reserved, registered with the page's UI module; 0 without
// an engine UI (nothing is loaded then), else the module's code (37 for a code already taken
// by an earlier UI system over the same engine UI, which keeps the first pool).
template <class T>
KtErrorCode registerControlType(UiPage& page) {
  KtUIModule* module = page.getUiModule();
  KtUISystem* ui = module != nullptr ? module->getUISystem() : nullptr;
  if (ui == nullptr || ui->getNodeFactories() == nullptr) return 0;
  return module->registerComponentType<T>(0);
}

// A control slot's look, nothing when the slot is empty.
inline void show(UiControl* control, bool shown) {
  if (control != nullptr) control->setShown(shown ? 1 : 0);
}
inline void frame(UiControl* control, float value) {
  if (control != nullptr) control->setAnimationFrame(value);
}
inline void alpha(UiControl* control, float value) {
  if (control != nullptr) control->setAlpha(value);
}
inline void text(UiControl* control, const char* value, bool localise = false) {
  if (control != nullptr) control->setText(value, localise);
}

// "Menu Select" of any player, or a tap as the most recent touch.
bool isTapped(UiInput* input);
// "lng_press_a_to_continue" while a game pad is the active input, else "lng_tap_to_continue_short".
const char* continueKey(const UiInput* input);
// "ui.op_results.tapToContinueAlpha", 0 when missing.
float continueAlpha();
// Entry clamp(level, 0, 29) of "player.displayCc"; 0 when the list or the entry is missing.
int32_t displayCc(int64_t level);
// The lead player's level (the fantasy record in fantasy mode); 0 without a profile.
uint32_t leadPlayerLevel();
} // namespace overlay_helpers
