// The overlay page base's type record and its shared helpers.
#include "overlays/overlay_page.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/system/ui_input.h"

KT_DEFINE_TYPE(OverlayPage, "OverlayPage", &UiPage::s_typeInfo);

float OverlayPage::tweakable(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

const char* OverlayPage::continuePromptKey() const {
  const UiInput* input = getInput();
  return input != nullptr && input->isGamePadInUse() ? "lng_press_a_to_continue" : "lng_tap_to_continue_short";
}
