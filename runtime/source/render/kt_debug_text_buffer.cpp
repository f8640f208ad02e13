// The debug text command buffer.
#include "render/kt_debug_text_buffer.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

namespace {

// Queues text as packed byte commands for a draw pass to replay later. A text command is a kind
// byte, 8 position bytes and the terminated string, preceded by a 12-byte style command when the
// style has changed. Every print method goes through write, which checks the room for the whole
// command before storing any of it. The setters only update the current style and mark it for the
// next write.
void putStyle(uint8_t* out, const KtDebugTextStyle& style) {
  memcpy(out, &style.scale, 4);
  memcpy(out + 4, &style.colour, 4);
  memcpy(out + 8, &style.alignment, 4);
}

} // namespace

uint8_t* KtDebugTextBuffer::allocateBuffer(KtIAllocPool* allocator, uint32_t bufferSize) {
  auto* buffer = allocator != nullptr && bufferSize != 0 ? static_cast<uint8_t*>(allocator->allocateAligned(bufferSize, 16))
                                                         : nullptr;
  // The failure is only recorded; the object is still built, and each later write refuses for want
  // of a buffer.
  if (buffer == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "DebugText: no room for a %u-byte command buffer", bufferSize);
  return buffer;
}

// The stream is built from m_buffer, so m_buffer has to stay declared before m_stream: members
// initialise in declaration order.
KtDebugTextBuffer::KtDebugTextBuffer(KtIAllocPool* allocator, uint32_t bufferSize)
    : m_allocator(allocator), m_buffer(allocateBuffer(allocator, bufferSize)),
      m_stream(m_buffer, m_buffer != nullptr ? bufferSize : 0) {}

KtDebugTextBuffer::~KtDebugTextBuffer() {
  if (m_buffer != nullptr) ktPoolFree(m_allocator, m_buffer);
}

KtErrorCode KtDebugTextBuffer::write(uint8_t kind, const void* position, const char* text,
                                     const KtDebugTextStyle* explicitStyle) {
  KtErrorScope scope;
  KT_FAIL_IF(m_buffer == nullptr, KtErr::kNoMemory, "DebugText: no command buffer");
  // Null text still queues a command, holding an empty string.
  if (text == nullptr) text = "";
  const bool withStyle = explicitStyle != nullptr || m_styleChanged;
  const uint32_t length = static_cast<uint32_t>(strlen(text)) + 1;
  // Summed in 64 bits so a long text cannot wrap the total. "Hi" with a style needs 13 + 1 + 8 + 3
  // = 25 bytes, and 26 must be free.
  const uint64_t need = (withStyle ? 1 + kStyleBytes : 0) + 1 + 8 + uint64_t(length);
  // one byte stays free for the end command the draw appends
  KT_FAIL_IF(need + 1 > m_stream.getRemaining(), KtErr::kOverflow, "DebugText: command buffer full, text dropped");
  if (withStyle) {
    uint8_t style[1 + kStyleBytes] = {kStyle};
    putStyle(style + 1, explicitStyle != nullptr ? *explicitStyle : m_style);
    (void)m_stream.write(style, sizeof style);  // room checked above
    // Cleared only after the style is stored, so a text dropped for lack of room leaves the change
    // pending.
    if (explicitStyle == nullptr) m_styleChanged = false;
  }
  (void)m_stream.writeByte(kind);  // room checked above
  (void)m_stream.write(position, 8);
  (void)m_stream.write(text, length);
  // An explicit style holds for its own text only: the current one is written again next time.
  if (explicitStyle != nullptr) m_styleChanged = true;
  return scope.code;
}

KtErrorCode KtDebugTextBuffer::print(const char* text, float x, float y) {
  const float at[2] = {x, y};
  return write(kSafeText, at, text, nullptr);
}

KtErrorCode KtDebugTextBuffer::print(const char* text, float x, float y, const KtDebugTextStyle& style) {
  const float at[2] = {x, y};
  return write(kSafeText, at, text, &style);
}

KtErrorCode KtDebugTextBuffer::printScreen(const char* text, float x, float y) {
  const float at[2] = {x, y};
  return write(kScreenText, at, text, nullptr);
}

KtErrorCode KtDebugTextBuffer::printScreen(const char* text, float x, float y, const KtDebugTextStyle& style) {
  const float at[2] = {x, y};
  return write(kScreenText, at, text, &style);
}

KtErrorCode KtDebugTextBuffer::printPixels(const char* text, uint32_t x, uint32_t y) {
  // Stored as two integers in the same 8 bytes that hold two floats elsewhere; the kind byte tells
  // the reader which they are.
  const uint32_t at[2] = {x, y};
  return write(kPixelText, at, text, nullptr);
}

KtErrorCode KtDebugTextBuffer::printPixels(const char* text, uint32_t x, uint32_t y, const KtDebugTextStyle& style) {
  const uint32_t at[2] = {x, y};
  return write(kPixelText, at, text, &style);
}

void KtDebugTextBuffer::setScale(float scale) {
  // An unchanged value returns early, which saves a style command in the buffer; the other setters
  // do the same.
  if (scale == m_style.scale) return;
  m_style.scale = scale;
  m_styleChanged = true;
}

void KtDebugTextBuffer::setColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Red goes in the lowest byte, the order draw unpacks: 255, 128, 0, 255 becomes 0xff0080ff.
  setColourPacked(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
}

void KtDebugTextBuffer::setColourPacked(uint32_t colour) {
  if (colour == m_style.colour) return;
  m_style.colour = colour;
  m_styleChanged = true;
}

void KtDebugTextBuffer::setAlignment(uint32_t alignment) {
  if (alignment == m_style.alignment) return;
  m_style.alignment = alignment;
  m_styleChanged = true;
}

void KtDebugTextBuffer::setStyle(const KtDebugTextStyle& style) {
  setScale(style.scale);
  setColourPacked(style.colour);
  setAlignment(style.alignment);
}

KtErrorCode KtDebugTextBuffer::copyCommands(KtStream& target, int32_t reset) {
  KT_FAIL_IF(m_buffer == nullptr, KtErr::kNoMemory, "DebugText: no command buffer");
  // Copies only the commands written so far, with no end command. If the target refuses them, the
  // buffer is not restarted and nothing is lost.
  if (KtErrorCode code = target.write(m_buffer, usedBytes())) return KtError::setLast(code);
  // Only the value 1 empties the buffer; other nonzero values keep it.
  if (reset == 1) restart();
  return 0;
}

// Moves the write position back without erasing, which the font's draw relies on when it reads the
// commands afterwards.
void KtDebugTextBuffer::restart() {
  (void)m_stream.rewind();  // a memory stream always rewinds
  // the reader starts every buffer in the default style, so the next print states its own
  m_styleChanged = true;
}
