// The built-in debug font's data: its 128 x 128 TGA glyph image and its big-endian glyph
// table, made from the project's own 5 x 7 glyph rows.
#pragma once

#include <cstdint>

namespace KtBasicFontData {

inline constexpr uint32_t kImageBytes = 18 + 128 * 128 * 4;
inline constexpr uint32_t kTableBytes = 1834;

// Fills out (kImageBytes) with the TGA image: type 2, 32 bits, top-left origin.
void writeImage(uint8_t* out);
// Fills out (kTableBytes) with the glyph table.
void writeTable(uint8_t* out);

} // namespace KtBasicFontData
