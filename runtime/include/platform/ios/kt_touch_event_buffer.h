// The process's touch buffer: the responder records a frame's touches into the staging half on
// the main thread; once a frame the touch device hands them to the front half that the game reads.
#pragma once

#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cstdint>

struct KtTouchEvent {
  static constexpr uint32_t kBegan = 1;
  static constexpr uint32_t kMoved = 2;
  static constexpr uint32_t kStationary = 3;  // treated as moved by every reader
  static constexpr uint32_t kEnded = 4;       // ended and cancelled alike

  float x = 0.0f;          // over the responder's width: 0 left, 1 right
  float y = 0.0f;          // over its height: 0 top, 1 bottom
  uint32_t tapCount = 0;
  int32_t timeStamp = 0;   // whole seconds
  uint32_t phase = 0;
  intptr_t identity = -1;  // the same for one finger from began to ended
};

class KtTouchEventBuffer {
public:
  static constexpr uint32_t kMaxEvents = 32;

  // Made on first use by whichever side comes first, engine or game; lives to process exit.
  static KtTouchEventBuffer& instance();

  // Main thread: appends under the mutex. With 32 staged, a lift replaces the newest move of
  // its finger (else the newest move) and is kept last; anything else is dropped (false).
  bool append(const KtTouchEvent& event);
  // Once a frame: the staging half becomes the front half and staging starts empty.
  void swapFrame();
  // Back to the state at creation (tests, and a responder that goes away).
  void reset();

  // The front half: written only by swapFrame, read without the lock by the thread that runs
  // the game, which must not overlap the swap (the swap runs while the update thread waits).
  const KtTouchEvent* events() const { return m_events; }
  int32_t count() const { return m_count; }
  bool isEnabled() const { return m_enabled.load() != 0; }
  void setEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
  int32_t stagingCount();

private:
  KtTouchEventBuffer() = default;

  KtTouchEvent m_events[kMaxEvents];
  int32_t m_count = 0;
  std::atomic<uint8_t> m_enabled{0};
  KtTouchEvent m_staging[kMaxEvents];
  int32_t m_stagingCount = 0;
  KtMutex m_mutex;
};
