// Calendar time in whole seconds since 1970 (UTC), local-time conversion and asctime text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace KtTime {
int32_t getSeconds();
// 1 with out set, 0 when the C library cannot convert (out unchanged). A time whose seconds
// do not fit 32 bits also answers 0, reporting kOutOfRange. local is not normalised.
int fromLocalTime(const tm& local, int32_t& outSeconds);
// 1 with out set, 0 when the C library cannot convert (out unchanged).
int toLocalTime(int32_t seconds, tm& out);
// The asctime text cut to size; the last character written becomes the terminator
// (the newline with 25 bytes or more). Null buffer or size 0 writes nothing.
void formatAsc(const tm& time, char* buffer, size_t size);
} // namespace KtTime
