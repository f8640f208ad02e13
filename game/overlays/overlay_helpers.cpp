// What several overlays share.
#include "overlays/overlay_helpers.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "progression/tables/player_level_table.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"

namespace overlay_helpers {
bool isTapped(UiInput* input) {
  if (input == nullptr) return false;
  UiTouch touch;
  return input->isActionTriggered(UiInput::kSelect, -1) || input->findTouch(UiInput::kTap, touch, true);
}

bool isHintDismissed(UiInput* input) { return UiAutomation::isRunning() || isTapped(input); }

const char* continueKey(const UiInput* input) {
  const GamePadInputHandler* pad = input != nullptr ? input->getGamePad() : nullptr;
  return pad != nullptr && pad->getCurrent().connected != 0 ? "lng_press_a_to_continue" : "lng_tap_to_continue_short";
}

float continueAlpha() { return GameValueFloat::readEntryNumber(UiCommon::getTweakable("ui.op_results.tapToContinueAlpha")); }

int32_t displayCc(int64_t level) {
  const PlayerLevelTable* table = PlayerLevelTable::get();
  const GameValueEntry* entry = table != nullptr && table->displayCc != nullptr ? table->displayCc
                                                                                : GameValueDatabase::findValue("player.displayCc");
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  const int64_t index = level < 0 ? 0 : level > PlayerLevelTable::kLastLevel ? PlayerLevelTable::kLastLevel : level;
  return list != nullptr && static_cast<uint64_t>(index) < list->count() ? (*list)[static_cast<uint32_t>(index)] : 0;
}

uint32_t leadPlayerLevel() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return 0;
  return UiCommon::isFantasyMode() ? profile->driver.fantasyLevel.level : profile->driver.level.level;
}
} // namespace overlay_helpers
