// The built-in debug font: its image and glyph table, and the drawing of the queued text.
#include "render/kt_basic_font.h"

#include "kt_basic_font_data.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "gfx/image/kt_tga_texture.h"
#include "gfx/kt_blitter.h"
#include "gfx/kt_gfx.h"

#include <cmath>
#include <cstring>

namespace {

// Big-endian fields from a bounded block; a read past the end sets the failure flag.
struct TableReader {
  const uint8_t* data;
  uint32_t size;
  // Never passes size, so left() cannot wrap below zero.
  uint32_t at = 0;
  bool failed = false;

  uint32_t u16() {
    if (at + 2 > size) return fail();
    const uint32_t v = uint32_t(data[at]) << 8 | data[at + 1];
    at += 2;
    return v;
  }
  uint32_t u32() {
    // Read in its own statement because the operands of | may be evaluated in either order; the
    // bytes 00 01 00 02 must give 0x00010002.
    const uint32_t high = u16();
    return high << 16 | u16();
  }
  float f32() {
    const uint32_t bits = u32();
    float v;
    memcpy(&v, &bits, 4);
    return v;
  }
  uint32_t fail() {
    failed = true;
    // Moving to the end makes every later read fail too, so a caller can read a batch and test the
    // flag once.
    at = size;
    return 0;
  }
  uint32_t left() const { return size - at; }
};

} // namespace

// Position is in fractions of the screen with y growing upwards; the colour channels run from 0 to
// 1.
struct KtBasicFont::Pen {
  float x, y, scale;
  float colour[4];
  uint32_t screenWidth, screenHeight;
};

KtBasicFont::KtBasicFont(KtIAllocPool* allocator, KtGfx* device, uint32_t bufferSize)
    : KtDebugTextBuffer(allocator, bufferSize), m_device(device) {
  uint8_t table[KtBasicFontData::kTableBytes];
  KtBasicFontData::writeTable(table);
  if (KtErrorCode code = readTable(table, sizeof table))
    KtLog::outputArgs("RENDER", "BasicFont: glyph table refused (code %d)\n", code);
  loadTexture();
}

KtBasicFont::~KtBasicFont() {
  if (m_texture != nullptr) (void)m_device->destroyTexture2D(m_texture);  // nothing to report to
  if (m_glyphs != nullptr) ktPoolFree(allocator(), m_glyphs);
}

void KtBasicFont::loadTexture() {
  if (m_device == nullptr || allocator() == nullptr) return;
  // the image lives in the program, made once: only the loader's own copies come from the pool
  struct Image {
    uint8_t bytes[KtBasicFontData::kImageBytes];
    Image() { KtBasicFontData::writeImage(bytes); }
  };
  static const Image image;
  KtMemoryReadStream stream(image.bytes, KtBasicFontData::kImageBytes);
  m_texture = KtTgaTexture::create(*m_device, stream, *allocator(), 0, 0);
  if (m_texture == nullptr) {
    KtLog::outputArgs("RENDER", "BasicFont: texture \"BasicFont\" not made\n");
    return;
  }
  // Set only once the texture exists; drawText divides the glyph edges, which are in texels, by
  // these.
  m_textureWidth = m_textureHeight = 128;
}

// Parses into locals and replaces the members only at the end, so a refused table leaves the
// earlier glyphs in use.
KtErrorCode KtBasicFont::readTable(const uint8_t* data, uint32_t size) {
  KT_FAIL_IF(allocator() == nullptr, KtErr::kNotSetUp, "BasicFont: no allocator");
  TableReader in{data, size};
  (void)in.u32();  // version, not kept
  float metrics[4];
  for (float& m : metrics) m = in.f32();
  const uint32_t highest = in.u16();
  // Bounding highest keeps the map array from being overrun; a highest code of 99 then needs 200
  // more bytes of map.
  KT_FAIL_IF(in.failed || highest > kMaxCode || in.left() < 2 * (highest + 1), KtErr::kOverflow,
             "BasicFont: glyph table header short or highest code %u", highest);
  uint16_t map[kMaxCode + 1] = {};
  for (uint32_t c = 0; c <= highest; ++c) map[c] = uint16_t(in.u16());
  const uint32_t count = in.u32();
  // Dividing the bytes left by the 16-byte record avoids the overflow that multiplying a huge
  // count could cause: 40 bytes left hold 2 records, so a count of 3 is refused.
  KT_FAIL_IF(in.failed || count == 0 || in.left() / 16 < count, KtErr::kOverflow,
             "BasicFont: %u glyphs do not fit the table", count);
  // Checked once here so that glyphFor can index without a test. A nonzero count also guarantees
  // glyph 0, its fallback.
  for (uint32_t c = 0; c <= highest; ++c)
    KT_FAIL_IF(map[c] >= count, KtErr::kMalformed, "BasicFont: code %u names glyph %u of %u", c, map[c], count);
  auto* glyphs = static_cast<Glyph*>(allocator()->allocateAligned(count * sizeof(Glyph), alignof(Glyph)));
  KT_FAIL_IF(glyphs == nullptr, KtErr::kNoMemory, "BasicFont: no room for %u glyphs", count);
  for (uint32_t g = 0; g < count; ++g) {
    Glyph& glyph = glyphs[g];
    // Seven fields are kept; the eighth is read only to step over the rest of the 16-byte record.
    glyph.left = uint16_t(in.u16());
    glyph.top = uint16_t(in.u16());
    glyph.right = uint16_t(in.u16());
    glyph.bottom = uint16_t(in.u16());
    glyph.offset = int16_t(in.u16());
    glyph.width = int16_t(in.u16());
    glyph.advance = int16_t(in.u16());
    (void)in.u16();
  }
  if (m_glyphs != nullptr) ktPoolFree(allocator(), m_glyphs);
  m_glyphs = glyphs;
  m_glyphCount = count;
  memcpy(m_metrics, metrics, sizeof metrics);
  memcpy(m_map, map, sizeof map);
  m_highestCode = highest;
  return 0;
}

// Codes above the highest one use glyph 0. Callers cast char to uint8_t first, so bytes above 127
// do not turn negative.
const KtBasicFont::Glyph& KtBasicFont::glyphFor(uint8_t code) const {
  return m_glyphs[code <= m_highestCode ? m_map[code] : 0];
}

// Returns the widest line as a fraction of the screen, adding up the same pen steps as drawText.
// At scale 2, offset 1 and advance 5 on a 600-pixel screen add 12 / 600 = 0.02.
float KtBasicFont::textWidth(const char* text, float scale, uint32_t screenWidth) const {
  float widest = 0.0f;
  float line = 0.0f;
  for (const char* c = text; *c != 0; ++c) {
    if (*c == '\n') {
      line = 0.0f;
      continue;
    }
    const Glyph& glyph = glyphFor(uint8_t(*c));
    line += scale * float(glyph.offset + glyph.advance) / float(screenWidth);
    if (line > widest) widest = line;
  }
  return widest;
}

KtErrorCode KtBasicFont::drawText(KtBlitter& blitter, const Pen& pen, const char* text) {
  const float sw = float(pen.screenWidth);
  const float sh = float(pen.screenHeight);
  const float tw = float(m_textureWidth);
  const float th = float(m_textureHeight);
  float x = pen.x;
  float y = pen.y;
  for (const char* c = text; *c != 0; ++c) {
    if (*c == '\n') {
      x = pen.x;
      // y grows upwards, so the next line is reached by subtracting the line step.
      y -= pen.scale * m_metrics[3] / sh;
      continue;
    }
    const Glyph& glyph = glyphFor(uint8_t(*c));
    x += pen.scale * float(glyph.offset) / sw;
    const float x1 = x + pen.scale * float(glyph.width) / sw;
    const float y1 = y + pen.scale * m_metrics[0] / sh;
    const float u0 = float(glyph.left) / tw, u1 = float(glyph.right) / tw;
    // Glyph rows count from the top of the image but v from the bottom: top 32 and bottom 40 of
    // 128 become 0.75 and 0.6875.
    const float vBottom = 1.0f - float(glyph.bottom) / th, vTop = 1.0f - float(glyph.top) / th;
    KtBlitQuad quad{{{x, y, 0}, {x1, y, 0}, {x1, y1, 0}, {x, y1, 0}},
                    {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}},
                    {}};
    for (auto& corner : quad.colour) memcpy(corner, pen.colour, sizeof corner);
    // A refused quad abandons the rest of this text, and draw then stops its loop as well.
    if (KtErrorCode code = blitter.addQuads(&quad, 1)) return code;
    x += pen.scale * float(glyph.advance) / sw;
  }
  return 0;
}

KtErrorCode KtBasicFont::draw(KtBlitter& blitter, uint32_t screenWidth, uint32_t screenHeight) {
  KtMutexLock lock(m_lock);
  if (usedBytes() == 0) return 0;
  if (!isReady() || screenWidth == 0 || screenHeight == 0) {
    restart();  // the frame's text is dropped rather than left to fill the buffer
    return KT_FAIL(KtErr::kNotSetUp, "BasicFont: text dropped, no texture or no screen");
  }
  // the last byte of the buffer is always kept for the end command
  (void)stream().writeByte(kEnd);
  // Taken before restart rewinds the stream. The bytes stay in place for the reader below, and the
  // lock keeps the public drawText from writing over them.
  const uint32_t used = usedBytes();
  restart();
  KtErrorCode result = blitter.setTexture(m_texture);
  const float sw = float(screenWidth), sh = float(screenHeight);
  Pen pen{0, 0, 1.0f, {1, 1, 1, 1}, screenWidth, screenHeight};
  uint32_t alignment = 0;
  KtMemoryReadStream in(buffer(), used);
  for (uint8_t kind = kEnd; result == 0 && in.readByte(kind) == 0 && kind != kEnd;) {
    if (kind == kStyle) {
      uint8_t style[kStyleBytes];
      uint32_t colour;
      uint32_t got = 0;
      (void)in.read(style, kStyleBytes, got);  // written whole by the buffer
      memcpy(&pen.scale, style, 4);
      memcpy(&colour, style + 4, 4);
      memcpy(&alignment, style + 8, 4);
      // Red is the lowest byte: 0xff0080ff gives red 1, green 0.502, blue 0 and alpha 1.
      for (int i = 0; i < 4; ++i) pen.colour[i] = float((colour >> (8 * i)) & 0xff) / 255.0f;
      continue;
    }
    uint8_t at[8];
    uint32_t got = 0;
    (void)in.read(at, 8, got);  // written whole by the buffer
    // The text is used where it lies in the buffer, so the pointer is taken before the reader
    // skips past it.
    const char* text = static_cast<const char*>(in.getCurrentPointer());
    (void)in.skip(int64_t(strlen(text)) + 1);  // terminated by the buffer
    if (kind == kPixelText) {
      uint32_t px, py;
      memcpy(&px, at, 4);
      memcpy(&py, at + 4, 4);
      // Pixel positions only become fractions, 320 of 640 giving 0.5; alignment, safe area and
      // snapping are not applied to them.
      pen.x = float(px) / sw;
      pen.y = float(py) / sh;
    } else {
      memcpy(&pen.x, at, 4);
      memcpy(&pen.y, at + 4, 4);
      // 1 makes x the right edge of the text; 2 ignores x and centres, so a width of 0.3 starts at
      // 0.35. Several lines move together by the widest one.
      if (alignment == 1) pen.x -= textWidth(text, pen.scale, screenWidth);
      if (alignment == 2) pen.x = (1.0f - textWidth(text, pen.scale, screenWidth)) * 0.5f;
      if (kind == kSafeText && m_safeArea) {
        // Shrinks 0 to 1 into 0.075 to 0.925; y also drops by one line step.
        pen.x = pen.x * 0.85f + 0.075f;
        pen.y = pen.y * 0.85f + 0.075f - (1.0f / sh) * m_metrics[3] * pen.scale;
      }
      // Snaps down to a whole pixel: 0.5013 of 640 is 320.8, which becomes 320, or 0.5.
      pen.x = std::floor(pen.x * sw) / sw;
      pen.y = std::floor(pen.y * sh) / sh;
    }
    result = drawText(blitter, pen, text);
  }
  return result != 0 ? KtError::setLast(result) : 0;
}

void KtBasicFont::drawText(const char* text, float x, float y, const KtDebugTextStyle& style) {
  KtMutexLock lock(m_lock);
  // a full buffer has been reported; the rest of the frame's text still draws
  (void)print(text, x, y, style);
}
