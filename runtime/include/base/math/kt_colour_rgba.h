// 32-bit colour, r in the lowest byte of the word.
#pragma once

#include <cstdint>

struct KtColourRgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
};
static_assert(sizeof(KtColourRgba) == 4);
