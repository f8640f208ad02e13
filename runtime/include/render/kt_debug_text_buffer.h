// Debug text queued as commands in one buffer, drawn later on the render side: a style command
// only when the style changed, then one command per print.
#pragma once

#include "base/core/kt_error.h"
#include "base/debug/kt_debug_text.h"
#include "base/io/kt_memory_write_stream.h"

#include <cstdint>

class KtIAllocPool;
class KtStream;

class KtDebugTextBuffer {
public:
  // Command kinds as written into the buffer.
  enum Command : uint8_t { kStyle = 0, kSafeText = 1, kScreenText = 2, kPixelText = 3, kEnd = 4 };
  static constexpr uint32_t kStyleBytes = 12;

  // The buffer comes from allocator; isValid is false (12 recorded) when it could not.
  KtDebugTextBuffer(KtIAllocPool* allocator, uint32_t bufferSize);
  virtual ~KtDebugTextBuffer();
  KtDebugTextBuffer(const KtDebugTextBuffer&) = delete;
  KtDebugTextBuffer& operator=(const KtDebugTextBuffer&) = delete;

  bool isValid() const { return m_buffer != nullptr; }

  // Text at screen fractions, inside the safe area when the font keeps one.
  [[nodiscard]] virtual KtErrorCode print(const char* text, float x, float y);
  [[nodiscard]] virtual KtErrorCode print(const char* text, float x, float y, const KtDebugTextStyle& style);
  // Text at screen fractions, never moved into the safe area.
  [[nodiscard]] virtual KtErrorCode printScreen(const char* text, float x, float y);
  [[nodiscard]] virtual KtErrorCode printScreen(const char* text, float x, float y, const KtDebugTextStyle& style);
  // Text at pixel coordinates.
  [[nodiscard]] virtual KtErrorCode printPixels(const char* text, uint32_t x, uint32_t y);
  [[nodiscard]] virtual KtErrorCode printPixels(const char* text, uint32_t x, uint32_t y, const KtDebugTextStyle& style);

  virtual void setScale(float scale);
  virtual void setColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  virtual void setColourPacked(uint32_t colour);
  // 0 left, 1 right (x is the right edge), 2 centred.
  virtual void setAlignment(uint32_t alignment);
  virtual void setStyle(const KtDebugTextStyle& style);
  // Appends the queued commands to target; reset 1 empties this buffer afterwards.
  [[nodiscard]] virtual KtErrorCode copyCommands(KtStream& target, int32_t reset);

  const KtDebugTextStyle& getStyle() const { return m_style; }
  uint32_t usedBytes() const { return static_cast<uint32_t>(m_stream.tell()); }

protected:
  KtIAllocPool* allocator() const { return m_allocator; }
  KtMemoryWriteStream& stream() { return m_stream; }
  const uint8_t* buffer() const { return m_buffer; }
  // Empties the buffer.
  void restart();

private:
  static uint8_t* allocateBuffer(KtIAllocPool* allocator, uint32_t bufferSize);
  // One whole command or nothing: a command cut short would derail the reader.
  KtErrorCode write(uint8_t kind, const void* position, const char* text, const KtDebugTextStyle* explicitStyle);

  KtIAllocPool* m_allocator;
  uint8_t* m_buffer = nullptr;
  mutable KtMemoryWriteStream m_stream;  // tell() is not const
  bool m_styleChanged = false;
  KtDebugTextStyle m_style;
};
