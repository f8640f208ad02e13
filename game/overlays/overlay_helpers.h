// What several overlays share: their control classes' pools registered with the UI module, the
// tap that moves a card on, the continue prompt's key, the shown cc of a player level and the
// lead player's level.
#pragma once

#include "base/core/kt_error.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_component_type.h"
#include "world/ui/kt_ui_module.h"

#include <cstdint>

class PerkDescription;
class UiControl;
class UiInput;

namespace overlay_helpers {
// Steps of the 60 Hz timelines, in seconds.
inline constexpr float kSixth = 1.0f / 6.0f;
inline constexpr float kThird = 1.0f / 3.0f;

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

// The power-ups a perk favours (its weapon flags, at most three) on icons[0..2]: each shows its
// power-up's picture, or is hidden when there is no such power-up. Missing icons are skipped.
void showPerkPowerups(const PerkDescription* perk, UiControl* const icons[3]);
// "Menu Select" of any player, or a tap as the most recent touch.
bool isTapped(UiInput* input);
// A tutorial hint's dismissal: a tap, or at once while the game plays by itself (the UI
// automation), which has nobody to read it.
bool isHintDismissed(UiInput* input);
// "lng_press_a_to_continue" while a game pad is the active input, else "lng_tap_to_continue_short".
const char* continueKey(const UiInput* input);
// "ui.op_results.tapToContinueAlpha", 0 when missing.
float continueAlpha();
// The lead player's level (the fantasy record in fantasy mode); 0 without a profile.
uint32_t leadPlayerLevel();
// Whether a network session runs.
bool inSession();
} // namespace overlay_helpers
