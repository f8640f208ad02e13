// The text paths of the marshals that take package data: printf formats and markup templates.
// Both come from package authors, so both are checked and bounded here.
#pragma once

#include <cstdint>

class KtSharedString;
struct KtUIMarkupSource;

namespace KtUIMarshalText {
enum class Argument : uint8_t { kUnsigned, kSigned, kFloating };
inline constexpr uint32_t kResultCapacity = 4096;  // bytes with the terminator
inline constexpr uint32_t kKeyCapacity = 128;

// Whether format converts exactly one value of the argument's kind (besides "%%"): flags, a
// width and a precision in digits, no length modifier except "l" before a floating conversion.
bool acceptsFormat(const char* format, Argument argument);
// The template's "[key]" replaced by the text of the first item named key, or by nothing. A
// template over 4096 characters stays; a longer result or key is cut, and a "[" without "]"
// ends the scan.
void substituteMarkup(KtSharedString& text, const KtUIMarkupSource& source);
} // namespace KtUIMarshalText
