// The rich-presence context: a stack of presence ids whose top is the current one. Nothing on
// this platform publishes it; the game keeps it current for whoever will.
#pragma once

#include "base/core/kt_error.h"
#include "base/time/kt_timer.h"

#include <cstdint>

class KtIAllocPool;

class KtPresenceStack {
public:
  static constexpr uint32_t kMaxIds = 10;
  static constexpr int32_t kNone = -1;

  explicit KtPresenceStack(KtIAllocPool* allocator) : m_allocator(allocator) {}

  // 12 when kMaxIds are held; the new id becomes the current one.
  [[nodiscard]] KtErrorCode push(uint32_t id);
  // 2 when empty; the id below becomes current (kNone once the stack is empty).
  [[nodiscard]] KtErrorCode pop();
  // The presence needs no stepping here.
  void update(float dt) { (void)dt; }

  int32_t getCurrent() const { return m_current; }
  uint32_t getCount() const { return m_count; }
  // Every later change restarts the timer (the time spent in one presence).
  void setRestartOnChange(bool restart) { m_restartOnChange = restart; }
  const KtTimer& timer() const { return m_timer; }
  KtIAllocPool* getAllocator() const { return m_allocator; }

private:
  void changed();

  KtIAllocPool* m_allocator;
  uint32_t m_ids[kMaxIds] = {};
  uint32_t m_count = 0;
  KtTimer m_timer;
  int32_t m_current = kNone;
  bool m_restartOnChange = false;
};
