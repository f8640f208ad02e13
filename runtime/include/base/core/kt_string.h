// Bounded C-string helpers, number parsing and the engine's block copy. None allocate.
#pragma once

#include "base/core/kt_error.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace KtString {

int compare(const char* a, const char* b);
int compareN(const char* a, const char* b, size_t n);
int compareNoCase(const char* a, const char* b);
int compareNoCaseN(const char* a, const char* b, size_t n);
size_t length(const char* text);                       // null counts as 0
size_t lengthBounded(const char* text, size_t bound);  // null counts as 0
char* find(char* text, const char* part);
const char* findConst(const char* text, const char* part);
char* findChar(char* text, int character);
const char* findCharConst(const char* text, int character);
int startsWith(const char* text, const char* prefix);  // null or empty prefix matches
// "*" any run, "?" optional one, "!" exactly one, "\" escapes; case-sensitive.
int matchWildcard(const char* pattern, const char* text);

// 1 when all of source fit; never writes past capacity, always terminates when capacity >= 1.
int copyBounded(char* destination, const char* source, size_t capacity);
// 1 when all of text was appended; changes nothing when the destination has no room.
int appendBounded(char* destination, const char* text, size_t capacity);
// vsnprintf into buffer; the formatted length, or -1 when cut or failed.
int format(char* buffer, size_t capacity, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int formatArgs(char* buffer, size_t capacity, const char* fmt, va_list args);
// "1023bytes", "1.5kb", "1.0mb", "1.0gb".
int formatSize(char* buffer, size_t capacity, uint32_t byteCount);

void toUpper(char* text);  // ASCII only, in place
void toLower(char* text);

int32_t toInt(const char* text, char** end, int base);
uint32_t toUInt(const char* text, char** end, int base);
int64_t toInt64(const char* text, char** end, int base);
uint64_t toUInt64(const char* text, char** end, int base);
float toFloat(const char* text);
double toDouble(const char* text);

// "64K", "1.5M", "0x100", "017", "7": 87 for an unknown suffix or empty hex, 22 for no number.
[[nodiscard]] KtErrorCode parseSize(const char* text, uint32_t& out);
// Exactly "0", "1", "true", "false"; 22 otherwise (out false), 1 for null (out unchanged).
[[nodiscard]] KtErrorCode parseBool(const char* text, bool& out);

} // namespace KtString

namespace KtMemory {
// memcpy's contract: non-overlapping blocks, returns destination.
void* copy(void* destination, const void* source, size_t byteCount);
} // namespace KtMemory
