// "BasicFont": the built-in debug font. Its glyph image and table live in the program; queued
// text is drawn once per frame through the blitter. Also the target of the developer text.
#pragma once

#include "base/sync/kt_mutex.h"
#include "render/kt_debug_text_buffer.h"

#include <cstdint>

class KtBlitter;
class KtGfx;
class KtGfxTexture2D;

class KtBasicFont : public KtDebugTextBuffer, public KtDebugTextTarget {
public:
  static constexpr uint32_t kDefaultBufferSize = 12288;
  static constexpr uint32_t kMaxCode = 127;

  struct Glyph {
    uint16_t left, top, right, bottom;
    int16_t offset, width, advance;
  };

  // isReady tells whether the buffer, the texture and the glyph table were all made.
  KtBasicFont(KtIAllocPool* allocator, KtGfx* device, uint32_t bufferSize = kDefaultBufferSize);
  ~KtBasicFont() override;

  bool isReady() const { return isValid() && m_texture != nullptr && m_glyphCount != 0; }
  // Reads a glyph table (big-endian): 84 when it is short or its counts do not fit.
  [[nodiscard]] KtErrorCode readTable(const uint8_t* data, uint32_t size);

  // Queues the text and draws it through the blitter onto a screen of width x height pixels;
  // 0 with nothing queued. The buffer is empty afterwards.
  [[nodiscard]] KtErrorCode draw(KtBlitter& blitter, uint32_t screenWidth, uint32_t screenHeight);
  // Widest line of text in screen fractions at scale.
  float textWidth(const char* text, float scale, uint32_t screenWidth) const;
  const Glyph& glyphFor(uint8_t code) const;

  // The developer text's lines, in their own style, inside the safe area. These may come from
  // the update thread while the render side draws: they and draw take the font's lock.
  void drawText(const char* text, float x, float y, const KtDebugTextStyle& style) override;

  void setSafeArea(bool on) { m_safeArea = on; }
  float lineSpacing() const { return m_metrics[3]; }
  KtGfxTexture2D* getTexture() const { return m_texture; }

private:
  struct Pen;
  KtErrorCode drawText(KtBlitter& blitter, const Pen& pen, const char* text);
  void loadTexture();

  KtGfx* m_device;
  KtGfxTexture2D* m_texture = nullptr;
  uint32_t m_textureWidth = 0;
  uint32_t m_textureHeight = 0;
  float m_metrics[4] = {};
  uint16_t m_map[kMaxCode + 1] = {};
  uint32_t m_highestCode = 0;
  Glyph* m_glyphs = nullptr;
  uint32_t m_glyphCount = 0;
  bool m_safeArea = true;
  KtMutex m_lock;
};
