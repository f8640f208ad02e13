// Small steps the menu pages share: a fade request on the bus, a UI event through the UI system
// (or the framework's handlers without one) and a "ui." tweakable read through its kept entry.
#pragma once

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <cstdint>

namespace menu_pages {
// A fade to palette colour target (0 black, 1 white) at alpha; no start colour.
void postFade(float duration, int32_t target, int32_t alpha, float hold);
// The UI event with argument 0.
void fireUiEvent(const char* name);
// A header-only record on the bus.
void postBare(const char* message);

// A missing value reads 0.
inline float tweak(const GameValueEntry* entry) { return GameValueFloat::readEntryNumber(entry); }
inline const GameValueEntry* findTweak(const char* name) { return GameValueDatabase::findValue(name); }
} // namespace menu_pages
