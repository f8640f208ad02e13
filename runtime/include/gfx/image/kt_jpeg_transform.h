// The JPEG decoder's sample stage: the integer inverse DCT pruned by coefficient extent,
// 4:2:0 chroma upsampling in the DCT domain and YCbCr to BGRA colour conversion.
#pragma once

#include <cstdint>
#include <cstring>

namespace KtJpegTransform {

// Natural index (row = vertical frequency, column = horizontal) of each zigzag position.
extern const uint8_t kZigzag[64];

// What an extent e (1..64 leading zigzag positions) can make non-zero.
struct ExtentShape {
  uint8_t rowCount;       // rows holding any of the positions
  uint8_t columnCount[8]; // per row, 1 + the largest column used there (0 when none)
  uint8_t rowsAndColumns; // rowCount x 16 + the largest column count of any row
};
const ExtentShape& extentShape(uint32_t extent);

// Full two-pass transform of a block whose rows below `rows` are zero and whose row r uses only
// its first columns[r] coefficients; the count routines leave out exactly the zero terms.
void inverseBlockPruned(const int16_t* coefficients, uint32_t rows, const uint8_t* columns, uint8_t* out);
// The plain formulas over all 64 coefficients: the reference the pruned routines must equal.
void inverseBlockReference(const int16_t* coefficients, uint8_t* out);
// A dequantised block (natural order) with its extent into 8 x 8 samples (stride 8).
void inverseBlock(const int16_t* coefficients, uint32_t extent, uint8_t* out);

// Splits one chroma block into the coefficients of its four quadrant blocks (top-left,
// top-right, bottom-left, bottom-right): the top-left 4 x 4 of each, row by row; the rest is zero.
void upsampleCoefficients(const int16_t* coefficients, uint32_t extent, int16_t quadrants[4][16]);
// The quadrant coefficients through the inverse transform: four sample blocks, 64 bytes apart.
void upsampleChroma(const int16_t* coefficients, uint32_t extent, uint8_t* out);

// The four colour tables of one frame.
struct ColourTables {
  int32_t redFromCr[256];
  int32_t blueFromCb[256];
  int32_t greenFromCr[256];
  int32_t greenFromCb[256];
  void build();
  // One pixel as blue, green, red, 255.
  inline void convert(uint32_t y, uint32_t cb, uint32_t cr, uint8_t* out) const {
    // One little-endian word: B, G, R, 255 in memory order.
    const uint32_t pixel = uint32_t(clamp(int32_t(y) + blueFromCb[cb])) |
                           uint32_t(clamp(int32_t(y) + ((greenFromCr[cr] + greenFromCb[cb]) >> 16))) << 8 |
                           uint32_t(clamp(int32_t(y) + redFromCr[cr])) << 16 | 0xFF000000u;
    std::memcpy(out, &pixel, 4);
  }
  static inline uint8_t clamp(int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
};

// Eight pixels from eight Y, Cb and Cr samples, exactly as convert gives them.
void convertEight(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out);

} // namespace KtJpegTransform
