// Integer inverse DCT (13 fractional bits, 2 extra bits between the passes), the DCT-domain
// chroma upsampling of 4:2:0 images and the colour tables.
#include "gfx/image/kt_jpeg_transform.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

static_assert(std::endian::native == std::endian::little, "colour conversion stores B, G, R, A as one word");

namespace KtJpegTransform {

const uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

struct ShapeTable {
  ExtentShape shapes[65];
  ShapeTable() {
    std::memset(shapes, 0, sizeof(shapes));
    for (uint32_t e = 1; e <= 64; ++e) {
      ExtentShape& s = shapes[e];
      uint8_t widest = 0;
      for (uint32_t k = 0; k < e; ++k) {
        uint8_t row = uint8_t(kZigzag[k] >> 3), column = uint8_t(kZigzag[k] & 7);
        if (row + 1 > s.rowCount) s.rowCount = uint8_t(row + 1);
        if (column + 1 > s.columnCount[row]) s.columnCount[row] = uint8_t(column + 1);
        if (s.columnCount[row] > widest) widest = s.columnCount[row];
      }
      s.rowsAndColumns = uint8_t(s.rowCount * 16 + widest);
    }
  }
};
const ShapeTable kShapes;

constexpr int64_t k0298 = 2446, k0390 = 3196, k0541 = 4433, k0765 = 6270, k0899 = 7373, k1175 = 9633,
                  k1501 = 12299, k1847 = 15137, k1961 = 16069, k2053 = 16819, k2562 = 20995, k3072 = 25172;

// One 8-point transform over in[0..7] (terms at N and beyond are zero), before descaling.
template <int N, typename T>
inline void butterfly(const T* in, int stride, int64_t bias, int64_t* sums) {
  auto at = [&](int k) -> int64_t { return k < N ? int64_t(in[k * stride]) : 0; };
  int64_t z2 = at(2), z3 = at(6);
  int64_t z1 = (z2 + z3) * k0541;
  int64_t tmp2 = z1 - z3 * k1847;
  int64_t tmp3 = z1 + z2 * k0765;
  z2 = at(0);
  z3 = at(4);
  int64_t tmp0 = (z2 + z3) * 8192 + bias;
  int64_t tmp1 = (z2 - z3) * 8192 + bias;
  int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  tmp0 = at(7);
  tmp1 = at(5);
  tmp2 = at(3);
  tmp3 = at(1);
  z1 = tmp0 + tmp3;
  z2 = tmp1 + tmp2;
  z3 = tmp0 + tmp2;
  int64_t z4 = tmp1 + tmp3;
  int64_t z5 = (z3 + z4) * k1175;
  tmp0 *= k0298;
  tmp1 *= k2053;
  tmp2 *= k3072;
  tmp3 *= k1501;
  z1 *= -k0899;
  z2 *= -k2562;
  z3 = z3 * -k1961 + z5;
  z4 = z4 * -k0390 + z5;
  tmp0 += z1 + z3;
  tmp1 += z2 + z4;
  tmp2 += z2 + z3;
  tmp3 += z1 + z4;
  sums[0] = tmp10 + tmp3;
  sums[7] = tmp10 - tmp3;
  sums[1] = tmp11 + tmp2;
  sums[6] = tmp11 - tmp2;
  sums[2] = tmp12 + tmp1;
  sums[5] = tmp12 - tmp1;
  sums[3] = tmp13 + tmp0;
  sums[4] = tmp13 - tmp0;
}

// First pass over one row: outputs keep two extra bits of scale.
template <int N>
void rowPass(const int16_t* in, int32_t* out) {
  int64_t sums[8];
  butterfly<N>(in, 1, 1024, sums);
  for (int i = 0; i < 8; ++i) out[i] = int32_t(sums[i] >> 11);
}

// Second pass over one column of the work block: level shift, rounding and limiting.
template <int N>
void columnPass(const int32_t* in, uint8_t* out) {
  int64_t sums[8];
  butterfly<N>(in, 8, int64_t(33685504), sums);
  for (int i = 0; i < 8; ++i) {
    int64_t v = sums[i] >> 18;
    out[i * 8] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

using RowRoutine = void (*)(const int16_t*, int32_t*);
using ColumnRoutine = void (*)(const int32_t*, uint8_t*);
const RowRoutine kRowRoutines[9] = {nullptr, rowPass<1>, rowPass<2>, rowPass<3>, rowPass<4>,
                                    rowPass<5>, rowPass<6>, rowPass<7>, rowPass<8>};
const ColumnRoutine kColumnRoutines[9] = {nullptr, columnPass<1>, columnPass<2>, columnPass<3>, columnPass<4>,
                                          columnPass<5>, columnPass<6>, columnPass<7>, columnPass<8>};

inline uint8_t dcSample(int32_t dc) {
  int32_t v = ((dc + 4) >> 3) + 128;
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Flat blocks are common (DC only): eight word stores instead of a library call.
inline void fillBlocks(uint8_t* out, uint8_t value, uint32_t blocks) {
  uint64_t word = uint64_t(value) * 0x0101010101010101ull;
  for (uint32_t i = 0; i < blocks * 8; ++i) std::memcpy(out + i * 8, &word, 8);
}

#if defined(__SSE2__)

// Work values that fit sixteen-bit lanes keep every regrouped sum within 32 bits (the weights of
// one output total at most 61213, plus the bias of 2^25), so the lanes' products are exact.
constexpr int32_t kNarrowLimit = 32767;

// Two halves of sum(a x ca + b x cb) over eight lanes, exact in 32 bits.
inline void dot(__m128i a, __m128i b, int16_t ca, int16_t cb, __m128i& low, __m128i& high) {
  const __m128i weights = _mm_set1_epi32(int32_t(uint16_t(ca)) | int32_t(uint32_t(uint16_t(cb)) << 16));
  low = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights);
  high = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights);
}

struct Lanes {
  __m128i low, high;
};

inline Lanes dot4(__m128i t0, __m128i t1, __m128i t2, __m128i t3, int16_t c0, int16_t c1, int16_t c2, int16_t c3) {
  Lanes a, b;
  dot(t0, t1, c0, c1, a.low, a.high);
  dot(t2, t3, c2, c3, b.low, b.high);
  return {_mm_add_epi32(a.low, b.low), _mm_add_epi32(a.high, b.high)};
}

inline Lanes add(Lanes a, Lanes b) { return {_mm_add_epi32(a.low, b.low), _mm_add_epi32(a.high, b.high)}; }
inline Lanes sub(Lanes a, Lanes b) { return {_mm_sub_epi32(a.low, b.low), _mm_sub_epi32(a.high, b.high)}; }

// One output row: (sum >> 18) limited to 0..255, eight bytes.
inline void storeRow(Lanes sum, uint8_t* out) {
  const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum.low, 18), _mm_srai_epi32(sum.high, 18));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// The column pass over all eight columns at once: the butterfly with its products regrouped per
// input (z5 and the shared sums expanded), which is the same integer sum term by term. False when
// a work value is too large for sixteen-bit lanes; nothing is written then.
bool columnPassEight(const int32_t* work, uint32_t rows, uint8_t* out) {
  __m128i in[8];
  const __m128i limit = _mm_set1_epi32(kNarrowLimit), negLimit = _mm_set1_epi32(-kNarrowLimit);
  __m128i outside = _mm_setzero_si128();
  for (uint32_t r = 0; r < 8; ++r) {
    if (r >= rows) {
      in[r] = _mm_setzero_si128();
      continue;
    }
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + r * 8));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + r * 8 + 4));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(a, limit), _mm_cmplt_epi32(a, negLimit)));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(b, limit), _mm_cmplt_epi32(b, negLimit)));
    in[r] = _mm_packs_epi32(a, b);
  }
  if (_mm_movemask_epi8(outside) != 0) return false;
  const __m128i bias = _mm_set1_epi32(33685504);
  Lanes tmp2, tmp3, tmp0, tmp1;
  dot(in[2], in[6], 4433, 4433 - 15137, tmp2.low, tmp2.high);
  dot(in[2], in[6], 4433 + 6270, 4433, tmp3.low, tmp3.high);
  dot(in[0], in[4], 8192, 8192, tmp0.low, tmp0.high);
  dot(in[0], in[4], 8192, -8192, tmp1.low, tmp1.high);
  tmp0 = {_mm_add_epi32(tmp0.low, bias), _mm_add_epi32(tmp0.high, bias)};
  tmp1 = {_mm_add_epi32(tmp1.low, bias), _mm_add_epi32(tmp1.high, bias)};
  const Lanes tmp10 = add(tmp0, tmp3), tmp13 = sub(tmp0, tmp3), tmp11 = add(tmp1, tmp2), tmp12 = sub(tmp1, tmp2);
  // Odd inputs t0..t3 are rows 7, 5, 3 and 1.
  const __m128i t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
  const Lanes odd0 = dot4(t0, t1, t2, t3, -11363, 9633, -6436, 2260);
  const Lanes odd1 = dot4(t0, t1, t2, t3, 9633, 2261, -11362, 6437);
  const Lanes odd2 = dot4(t0, t1, t2, t3, -6436, -11362, -2259, 9633);
  const Lanes odd3 = dot4(t0, t1, t2, t3, 2260, 6437, 9633, 11363);
  storeRow(add(tmp10, odd3), out);
  storeRow(sub(tmp10, odd3), out + 56);
  storeRow(add(tmp11, odd2), out + 8);
  storeRow(sub(tmp11, odd2), out + 48);
  storeRow(add(tmp12, odd1), out + 16);
  storeRow(sub(tmp12, odd1), out + 40);
  storeRow(add(tmp13, odd0), out + 24);
  storeRow(sub(tmp13, odd0), out + 32);
  return true;
}

#endif

} // namespace

const ExtentShape& extentShape(uint32_t extent) { return kShapes.shapes[extent < 1 ? 1 : (extent > 64 ? 64 : extent)]; }

void inverseBlockPruned(const int16_t* coefficients, uint32_t rows, const uint8_t* columns, uint8_t* out) {
  int32_t work[64];
  for (uint32_t r = 0; r < rows; ++r) {
    const int16_t* in = coefficients + r * 8;
    int32_t* w = work + r * 8;
    uint32_t n = columns[r];
    bool acZero = true;
    for (uint32_t c = 1; c < n; ++c) acZero &= in[c] == 0;
    if (n == 0 || acZero) {
      // A row with DC only is that value x 4 everywhere; the full formula gives the same.
      int32_t v = n == 0 ? 0 : int32_t(in[0]) * 4;
      for (int i = 0; i < 8; ++i) w[i] = v;
    } else {
      kRowRoutines[n](in, w);
    }
  }
  if (rows == 0) {
    std::memset(out, 128, 64);
    return;
  }
#if defined(__SSE2__)
  if (rows > 1 && columnPassEight(work, rows, out)) return;
#endif
  for (uint32_t c = 0; c < 8; ++c) {
    bool below = true;
    for (uint32_t r = 1; r < rows; ++r) below &= work[r * 8 + c] == 0;
    if (below) {
      int32_t v = (work[c] + 4112) >> 5;
      uint8_t s = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
      for (int i = 0; i < 8; ++i) out[i * 8 + c] = s;
    } else {
      kColumnRoutines[rows](work + c, out + c);
    }
  }
}

void inverseBlockReference(const int16_t* coefficients, uint8_t* out) {
  int32_t work[64];
  for (int r = 0; r < 8; ++r) rowPass<8>(coefficients + r * 8, work + r * 8);
  for (int c = 0; c < 8; ++c) columnPass<8>(work + c, out + c);
}

void inverseBlock(const int16_t* coefficients, uint32_t extent, uint8_t* out) {
  if (extent <= 1) {
    fillBlocks(out, dcSample(coefficients[0]), 1);
    return;
  }
  const ExtentShape& shape = kShapes.shapes[extent > 64 ? 64 : extent];
  inverseBlockPruned(coefficients, shape.rowCount, shape.columnCount, out);
}

namespace {

inline int32_t descale10(int32_t x) { return (x + 512) >> 10; }

// The even (A) and odd (B) halves of an 8-vector as two 4-vectors, 10 fractional bits.
inline void mapA(const int32_t* c, int stride, int32_t* out) {
  int32_t c1 = c[stride], c3 = c[3 * stride], c5 = c[5 * stride], c7 = c[7 * stride];
  out[0] = c[0];
  out[1] = descale10(426 * c1 + 810 * c3 - 360 * c5 + 284 * c7);
  out[2] = c[4 * stride];
  out[3] = descale10(23 * c1 - 99 * c3 + 502 * c5 + 887 * c7);
}
inline void mapB(const int32_t* c, int stride, int32_t* out) {
  int32_t c1 = c[stride], c3 = c[3 * stride], c5 = c[5 * stride], c7 = c[7 * stride];
  out[0] = descale10(928 * c1 - 325 * c3 + 218 * c5 - 184 * c7);
  out[1] = c[2 * stride];
  out[2] = descale10(-75 * c1 + 526 * c3 + 787 * c5 - 383 * c7);
  out[3] = c[6 * stride];
}

inline int16_t to16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

} // namespace

void upsampleCoefficients(const int16_t* coefficients, uint32_t extent, int16_t quadrants[4][16]) {
  const ExtentShape& shape = extentShape(extent);
  // Rows past the extent's row count are zero and map to zero; they are skipped.
  int32_t ha[8][4] = {}, hb[8][4] = {};
  for (uint32_t v = 0; v < shape.rowCount; ++v) {
    int32_t row[8];
    for (int u = 0; u < 8; ++u) row[u] = coefficients[v * 8 + u];
    mapA(row, 1, ha[v]);
    mapB(row, 1, hb[v]);
  }
  int32_t p[4][4], q[4][4], r[4][4], s[4][4];
  for (int u = 0; u < 4; ++u) {
    int32_t a[4], b[4];
    mapA(&ha[0][u], 4, a);
    mapB(&ha[0][u], 4, b);
    for (int v = 0; v < 4; ++v) p[v][u] = a[v], q[v][u] = b[v];
    mapA(&hb[0][u], 4, a);
    mapB(&hb[0][u], 4, b);
    for (int v = 0; v < 4; ++v) r[v][u] = a[v], s[v][u] = b[v];
  }
  for (int v = 0; v < 4; ++v) {
    for (int u = 0; u < 4; ++u) {
      int32_t pv = p[v][u], qv = q[v][u], rv = r[v][u], sv = s[v][u];
      quadrants[0][v * 4 + u] = to16(pv + qv + rv + sv);
      quadrants[1][v * 4 + u] = to16(pv + qv - rv - sv);
      quadrants[2][v * 4 + u] = to16(pv - qv + rv - sv);
      quadrants[3][v * 4 + u] = to16(pv - qv - rv + sv);
    }
  }
}

void upsampleChroma(const int16_t* coefficients, uint32_t extent, uint8_t* out) {
  if (extent <= 1) {
    // DC only: every quadrant holds the same DC and nothing else.
    fillBlocks(out, dcSample(coefficients[0]), 4);
    return;
  }
  int16_t quadrants[4][16];
  upsampleCoefficients(coefficients, extent, quadrants);
  static const uint8_t kFour[8] = {4, 4, 4, 4, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // The pruned routine reads only the top-left 4 x 4: the rest stays unwritten.
    int16_t block[64];
    for (int v = 0; v < 4; ++v) std::memcpy(block + v * 8, quadrants[i] + v * 4, 4 * sizeof(int16_t));
    inverseBlockPruned(block, 4, kFour, out + i * 64);
  }
}

#if defined(__SSE2__)

namespace {

// 32-bit products k x c of eight 16-bit lanes, as two halves.
inline void products(__m128i k, int16_t c, __m128i& low, __m128i& high) {
  const __m128i factor = _mm_set1_epi16(c);
  const __m128i lo = _mm_mullo_epi16(k, factor);
  const __m128i hi = _mm_mulhi_epi16(k, factor);
  low = _mm_unpacklo_epi16(lo, hi);
  high = _mm_unpackhi_epi16(lo, hi);
}

// (sum + 32768) >> 16 per 32-bit lane, packed back to eight 16-bit lanes.
inline __m128i roundedHigh(__m128i low, __m128i high) {
  const __m128i half = _mm_set1_epi32(32768);
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, half), 16), _mm_srai_epi32(_mm_add_epi32(high, half), 16));
}

} // namespace

// The tables' factors above 32767 split as c = c' + n x 65536: (c x k + r) >> 16 is then
// ((c' x k + r) >> 16) + n x k exactly, with c' fitting 16 bits.
void convertEight(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i luma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), zero);
  const __m128i kb = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), bias);
  const __m128i kr = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), bias);
  __m128i lo, hi, lo2, hi2;
  products(kb, -14942, lo, hi);  // 116130 = 2 x 65536 - 14942
  const __m128i blue = _mm_add_epi16(roundedHigh(lo, hi), _mm_add_epi16(kb, kb));
  products(kr, 26345, lo, hi);  // 91881 = 65536 + 26345
  const __m128i red = _mm_add_epi16(roundedHigh(lo, hi), kr);
  products(kr, 18734, lo, hi);  // -46802 = -65536 + 18734
  products(kb, -22554, lo2, hi2);
  const __m128i green = _mm_sub_epi16(roundedHigh(_mm_add_epi32(lo, lo2), _mm_add_epi32(hi, hi2)), kr);
  // Saturating packs are the clamp to 0..255.
  const __m128i b8 = _mm_packus_epi16(_mm_add_epi16(luma, blue), zero);
  const __m128i g8 = _mm_packus_epi16(_mm_add_epi16(luma, green), zero);
  const __m128i r8 = _mm_packus_epi16(_mm_add_epi16(luma, red), zero);
  const __m128i bg = _mm_unpacklo_epi8(b8, g8);
  const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(-1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, ra));
}

#else

void convertEight(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out) {
  for (int x = 0; x < 8; ++x) {
    const int32_t luma = y[x], kb = int32_t(cb[x]) - 128, kr = int32_t(cr[x]) - 128;
    out[x * 4] = ColourTables::clamp(luma + ((116130 * kb + 32768) >> 16));
    out[x * 4 + 1] = ColourTables::clamp(luma + ((-46802 * kr - 22554 * kb + 32768) >> 16));
    out[x * 4 + 2] = ColourTables::clamp(luma + ((91881 * kr + 32768) >> 16));
    out[x * 4 + 3] = 255;
  }
}

#endif

void ColourTables::build() {
  for (int32_t i = 0; i < 256; ++i) {
    int32_t k = i - 128;
    redFromCr[i] = (91881 * k + 32768) >> 16;
    blueFromCb[i] = (116130 * k + 32768) >> 16;
    greenFromCr[i] = -46802 * k;
    greenFromCb[i] = -22554 * k + 32768;
  }
}

} // namespace KtJpegTransform
