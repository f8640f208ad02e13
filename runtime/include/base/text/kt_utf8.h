// Conversion between the engine's UTF-8 text and UTF-16 (platform strings, UI glyphs),
// strict (malformed input fails) or lenient (malformed sequences replaced).
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

struct KtUtf8Char;

namespace KtUtf8 {
// 0 to 0x10FFFE except the surrogates and 0xFFFE, 0xFFFF.
bool isValidCodePoint(uint32_t codePoint);
// Checks the multi-byte sequence at cursor (lead, overlong forms, continuation bytes);
// 1 with the cursor on its last byte, else 0. One-byte characters answer 0.
int isValidLead(const uint8_t*& cursor);

// Capacities count the units or bytes of text; the terminator goes after them, so the
// destination holds capacity + 1. On 34 the text converted so far is kept and terminated.
// Strict UTF-16 to UTF-8: 22 for null or malformed text (nothing written), 34 when it does not fit.
[[nodiscard]] KtErrorCode fromUtf16(char* out, size_t capacity, const uint16_t* text);
// Strict UTF-8 to UTF-16: 22 for null or malformed text (nothing written), 34 when it does not fit.
[[nodiscard]] KtErrorCode toUtf16(uint16_t* out, size_t capacity, const char* text);
// Replaces each malformed sequence by the first character of replacement (dropped when that is
// not valid either); reports 86 for any replacement unless quiet, 34 when it does not fit.
void toUtf16Lenient(uint16_t* out, size_t capacity, const char* text, const char* replacement, bool quiet);
// Fills record with the UTF-8 form of a valid code point; leaves it unchanged otherwise.
void encodeCodePoint(KtUtf8Char& record, uint32_t codePoint);
} // namespace KtUtf8
