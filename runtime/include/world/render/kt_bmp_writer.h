// Writes 24-bit BMP images (54-byte header, bottom-up rows padded to four bytes) through a
// byte sink, buffering the pixels in blocks of 1000 bytes.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

namespace KtBmpWriter {
// sink(data, length) → 0 or the failure that ends the image.
using Sink = KtDelegate<KtErrorCode(const void*, uint32_t)>;
// 3 x width rounded up to a multiple of 4.
uint32_t rowSize(uint32_t width);
// Pixels are 32-bit read-back values, rowPitch bytes apart, first row the image's top (or its
// bottom when bottomFirst, as GL reads back); the file holds their three low bytes, bottom row first.
[[nodiscard]] KtErrorCode write(const Sink& sink, const uint8_t* pixels, uint32_t width, uint32_t height,
                                uint32_t rowPitch, bool bottomFirst);
} // namespace KtBmpWriter
