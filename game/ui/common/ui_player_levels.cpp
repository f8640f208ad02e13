// The level look-ups the UI answers without the table's lists.
#include "ui/common/ui_player_levels.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <algorithm>

// Turns a level into a gloss frame or a displayed cc value, limiting levels past the last one.
float UiPlayerLevels::getLevelBlend(uint32_t level) {
  const float t = std::clamp(static_cast<float>(level) / 29.0f, 0.0f, 1.0f);
  return t * 0.5f;
}

int32_t UiPlayerLevels::displayCc(int64_t level) {
  const UiPlayerLevels* table = get();
  // The table's own handle saves the search by name, which is needed only without it.
  const GameValueEntry* entry = table != nullptr && table->getDisplayCcEntry() != nullptr
                                    ? table->getDisplayCcEntry()
                                    : GameValueDatabase::findValue("player.displayCc");
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  const int64_t index = level < 0 ? 0 : level > kLastLevel ? kLastLevel : level;
  // A list shorter than the clamped index gives 0, not its last entry.
  return list != nullptr && static_cast<uint64_t>(index) < list->count() ? (*list)[static_cast<uint32_t>(index)] : 0;
}
