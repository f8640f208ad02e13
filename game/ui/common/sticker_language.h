// The language that sizes sticker texts, shared by the shop's panels and the offer pop-ups.
#pragma once

#include <cstdint>

namespace shop_helpers {
// The current language index of the locale module (0 without one), or the override when set.
int32_t languageIndex();
// -1 clears it (tools and tests pick the language without a locale module).
void setLanguageOverride(int32_t index);
// French, Italian, Spanish, Russian and Polish run long: their sticker texts use the small field.
bool usesSmallStickerText(int32_t language);
} // namespace shop_helpers
