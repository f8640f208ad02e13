// What several overlays share.
#include "overlays/overlay_helpers.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/database/driver_database_entries.h"
#include "framework/race_data_system.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"

namespace overlay_helpers {
// Works in two steps: the perk's flags become at most three kinds, then each kind becomes a
// picture. With a null perk all three kinds stay -1, so every icon given is hidden.
void showPerkPowerups(const PerkDescription* perk, UiControl* const icons[3]) {
  constexpr int32_t kPowerupImages = 9;  // the image category of power-up icons
  int32_t kinds[3] = {-1, -1, -1};
  if (perk != nullptr) (void)UiCommon::listFlagIcons(perk->WeaponFlags, kinds, 3);
  for (int32_t i = 0; i < 3; ++i) {
    UiControl* icon = icons[i];
    const PowerupDatabaseEntry* entry = kinds[i] >= 0 ? RaceDataSystem::getPowerupEntry(kinds[i]) : nullptr;
    if (icon == nullptr) continue;
    if (entry == nullptr) {
      icon->setShown(0);
      continue;
    }
    // A power-up without a texture value is still shown, with an empty image name; only a missing
    // entry hides the icon.
    const char* image = entry->UiTexture != nullptr ? GameValueString::read(entry->UiTexture->value) : "";
    icon->setOverrideName(UiCommon::getDefaultDummyName());
    icon->setTextureParams(UiCommon::getSilhouetteName(kPowerupImages), UiCommon::getImageFolder(kPowerupImages), image);
    icon->setShown(1);
  }
}

bool isTapped(UiInput* input) {
  if (input == nullptr) return false;
  UiTouch touch;
  // The touch is looked up only when the select action did not fire; its details are dropped, as
  // only the yes or no counts.
  return input->isActionTriggered(UiInput::kSelect, -1) || input->findTouch(UiInput::kTap, touch, true);
}

// The automation is asked first, so a hint is dismissed during automatic play even with a null
// input.
bool isHintDismissed(UiInput* input) { return UiAutomation::isRunning() || isTapped(input); }

const char* continueKey(const UiInput* input) {
  const GamePadInputHandler* pad = input != nullptr ? input->getGamePad() : nullptr;
  // A null input, no pad and a pad that is not connected all end at the tap text.
  return pad != nullptr && pad->getCurrent().connected != 0 ? "lng_press_a_to_continue" : "lng_tap_to_continue_short";
}

float continueAlpha() { return GameValueFloat::readEntryNumber(UiCommon::getTweakable("ui.op_results.tapToContinueAlpha")); }

uint32_t leadPlayerLevel() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return 0;
  return UiCommon::isFantasyMode() ? profile->driver.fantasyLevel.level : profile->driver.level.level;
}

bool inSession() { return NetworkMessaging::get().isSessionActive(); }

} // namespace overlay_helpers
