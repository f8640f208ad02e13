// Developer text over the picture, and its timed messages.
#include "base/debug/kt_debug_text.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"

#include <cstdio>

namespace {
// Draws white text with a dark shadow on the attached target, or logs it when there is none.
// Immediate lines and timed messages share draw; update ages the messages, redraws them and
// restarts the line counter, so it belongs once in each frame.
constexpr uint32_t kShadow = 0xff000000u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kMaxMessages = 64;
} // namespace

KtDebugText::KtDebugText() : m_messages(&KtMemorySystem::getDefault()) {
  (void)m_messages.setCapacity(0, kMaxMessages);  // capacity 0 allocates nothing: cannot fail
}

KtDebugText::~KtDebugText() = default;

void KtDebugText::formatText(char* buffer, const char* fmt, va_list args) {
  // An encoding error leaves the text empty.
  if (vsnprintf(buffer, kMaxText, fmt, args) < 0) buffer[0] = 0;
}

void KtDebugText::draw(float x, float y, const char* text) {
  if (m_target == nullptr) {
    KtLog::outputArgs("DEBUG_TEXT", "%s\n", text);
    return;
  }
  KtDebugTextStyle style;
  // The shadow must be drawn first so that the white text lies over it.
  style.colour = kShadow;
  m_target->drawText(text, x + 1.0f / 1024.0f, y - 1.0f / 576.0f, style);
  style.colour = kWhite;
  m_target->drawText(text, x, y, style);
}

void KtDebugText::drawText(float x, float y, const char* fmt, ...) {
  char text[kMaxText];
  va_list args;
  va_start(args, fmt);
  formatText(text, fmt, args);
  va_end(args);
  draw(x, y, text);
}

void KtDebugText::printLine(const char* fmt, ...) {
  char text[kMaxText];
  va_list args;
  va_start(args, fmt);
  formatText(text, fmt, args);
  va_end(args);
  // Lines are 0.025 apart: the fourth since the last update lands at 0.075.
  draw(-0.05f, 0.025f * float(m_lineCounter), text);
  ++m_lineCounter;
}

// The list holds at most 64 messages; callers learn of a failed append from the result.
KtErrorCode KtDebugText::addMessage(double seconds, uint32_t row, const char* fmt, ...) {
  Message message{seconds, row, {}};
  char text[kMaxText];
  va_list args;
  va_start(args, fmt);
  formatText(text, fmt, args);
  va_end(args);
  (void)message.text.assign(text);
  // Headless, a timed message is logged once rather than every frame.
  if (m_target == nullptr) KtLog::outputArgs("DEBUG_TEXT", "%s\n", message.text.c_str());
  return m_messages.append(message);
}

void KtDebugText::update(double dt) {
  m_lineCounter = 0;
  // Going backwards keeps the indexes still to be visited valid after a removal.
  for (uint32_t i = m_messages.count(); i-- > 0;) {
    m_messages[i].remaining -= dt;
    if (m_messages[i].remaining < 0.0) m_messages.remove(i);
  }
  if (m_target == nullptr) return;
  // Remaining time sets x, so messages slide left: 10 seconds gives 1.1, 5 seconds 0.1.
  for (const Message& m : m_messages)
    draw(float(1.1 - 0.2 * (10.0 - m.remaining)), float(1.0 - 0.025 * double(m.row)), m.text.c_str());
}
