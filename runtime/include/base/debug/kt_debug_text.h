// Developer text over the picture: shadowed lines, a column of lines down the left edge and
// timed messages that slide in from the right. Without a draw target the text is logged.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/time/kt_timer.h"

#include <cstdarg>
#include <cstdint>

struct KtDebugTextStyle {
  float scale = 1.0f;
  uint32_t colour = 0xffffffffu;
  uint32_t alignment = 0;  // 0 left, 1 right, 2 centred
};

// What draws the text (the renderer's debug overlay); x and y are screen fractions.
class KtDebugTextTarget {
public:
  virtual ~KtDebugTextTarget() = default;
  virtual void drawText(const char* text, float x, float y, const KtDebugTextStyle& style) = 0;
};

class KtDebugText {
public:
  static constexpr uint32_t kMaxText = 1024;  // 1023 characters and the terminator

  KtDebugText();
  ~KtDebugText();
  KtDebugText(const KtDebugText&) = delete;
  KtDebugText& operator=(const KtDebugText&) = delete;

  static KtDebugText& instance() {
    static KtDebugText text;
    return text;
  }

  [[nodiscard]] KtErrorCode initialise() { return 0; }
  [[nodiscard]] KtErrorCode shutdown() { return 0; }

  // Black shadow at (x + 1/1024, y - 1/576), then white at (x, y).
  void drawText(float x, float y, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
  // The next line down the left edge.
  void printLine(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Starts the column again, ages the timed messages and draws those still running.
  void update(double dt);
  // A message shown for seconds (sliding in over its last 10) on row counted up from the bottom.
  [[nodiscard]] KtErrorCode addMessage(double seconds, uint32_t row, const char* fmt, ...)
      __attribute__((format(printf, 4, 5)));

  void setTarget(KtDebugTextTarget* target) { m_target = target; }
  KtDebugTextTarget* getTarget() const { return m_target; }
  uint32_t messageCount() const { return m_messages.count(); }
  uint32_t lineCounter() const { return m_lineCounter; }

private:
  struct Message {
    double remaining;
    uint32_t row;
    KtFixedString<128> text;
  };
  void draw(float x, float y, const char* text);
  static void formatText(char* buffer, const char* fmt, va_list args);

  KtDebugTextTarget* m_target = nullptr;
  KtVector<Message> m_messages;
  KtTimer m_timer;
  uint32_t m_lineCounter = 0;
};
