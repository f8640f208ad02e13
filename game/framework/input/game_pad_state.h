// The game pad's record, and the exchange that hands the live record from the platform's
// handlers (main thread) to the game's update thread in one consistent piece.
#pragma once

#include <atomic>
#include <cstdint>

struct GamePadState {
  static constexpr uint32_t kButtonA = 0x001;
  static constexpr uint32_t kButtonB = 0x002;
  static constexpr uint32_t kButtonX = 0x004;
  static constexpr uint32_t kButtonY = 0x008;
  static constexpr uint32_t kDpadUp = 0x010;
  static constexpr uint32_t kDpadDown = 0x020;
  static constexpr uint32_t kDpadLeft = 0x040;
  static constexpr uint32_t kDpadRight = 0x080;
  static constexpr uint32_t kLeftShoulder = 0x100;
  static constexpr uint32_t kRightShoulder = 0x200;

  uint8_t connected = 0;
  uint32_t buttons = 0;
  float x = 0.0f;  // left stick, -1 left .. 1 right; 0 on a standard pad
  float y = 0.0f;  // -1 down .. 1 up
  uint32_t extended = 0;  // 1 extended profile, 0 standard
};

// A sequence lock over the record's five words: one writer (the main thread) never waits, a
// reader retries while a write is under way, so it never sees half of one write and half of
// the next.
class GamePadStateExchange {
public:
  // The writer's own view of the last record it stored.
  const GamePadState& written() const { return m_written; }
  void store(const GamePadState& state);
  GamePadState load() const;

private:
  std::atomic<uint32_t> m_sequence{0};
  std::atomic<uint32_t> m_words[5] = {};
  GamePadState m_written;
};
