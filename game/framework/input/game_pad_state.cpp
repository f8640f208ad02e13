// The pad record's sequence lock.
#include "game_pad_state.h"

#include <cstring>

namespace {
// Passes a record between threads as five 32-bit atomic words guarded by a counter that is odd
// during a write. Floats travel as their bit patterns, copied with memcpy because a pointer cast
// would break the aliasing rules.
uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  return u;
}
float floatOf(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof(f));
  return f;
}
} // namespace

void GamePadStateExchange::store(const GamePadState& state) {
  m_written = state;
  const uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
  m_sequence.store(sequence + 1, std::memory_order_relaxed);  // odd: a write is under way
  // Keeps the odd count ahead of the words: a reader that sees a new word also sees that the count
  // has moved.
  std::atomic_thread_fence(std::memory_order_release);
  m_words[0].store(state.connected, std::memory_order_relaxed);
  m_words[1].store(state.buttons, std::memory_order_relaxed);
  m_words[2].store(bitsOf(state.x), std::memory_order_relaxed);
  m_words[3].store(bitsOf(state.y), std::memory_order_relaxed);
  m_words[4].store(state.extended, std::memory_order_relaxed);
  // Even again, e.g. 4, 5, 6; release publishes the words with it.
  m_sequence.store(sequence + 2, std::memory_order_release);
}

GamePadState GamePadStateExchange::load() const {
  GamePadState state;
  for (;;) {
    const uint32_t before = m_sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0) continue;
    state.connected = static_cast<uint8_t>(m_words[0].load(std::memory_order_relaxed));
    state.buttons = m_words[1].load(std::memory_order_relaxed);
    state.x = floatOf(m_words[2].load(std::memory_order_relaxed));
    state.y = floatOf(m_words[3].load(std::memory_order_relaxed));
    state.extended = m_words[4].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // An unchanged count proves that no write overlapped the copy.
    if (m_sequence.load(std::memory_order_relaxed) == before) return state;
  }
}
