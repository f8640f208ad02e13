// What the shop's page, item panels and category buttons share: the lead player, the language
// that sizes sticker texts (ui/common's), a track pack's country flag and the shop's log channel.
#pragma once

#include "ui/common/sticker_language.h"

#include <cstdint>

class Player;
class UiControl;

namespace shop_helpers {
// Frames of the shop's 60 Hz timelines, in seconds.
inline constexpr float kFrame10 = 10.0f / 60.0f;
inline constexpr float kFrame20 = 20.0f / 60.0f;
inline constexpr float kFrame30 = 30.0f / 60.0f;
inline constexpr float kFrame100 = 100.0f / 60.0f;

// The local lead player; null before one exists.
Player* leadPlayer();
// "LocationFlag.<override id>" of the country of the track that item of the pack names; null
// when the track, its base or its country is not in the database.
const char* trackFlagName(int32_t packRow, int32_t item);

// Showing, framing and texts of a child that may be missing.
void show(UiControl* control, bool shown);
void frame(UiControl* control, float seconds);
void text(UiControl* control, const char* key, bool localise);
void look(UiControl* control, const char* overrideName);
} // namespace shop_helpers
