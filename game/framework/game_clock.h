// The game's clock: the frame's real delta, the frame count and the game time that stands
// still while the application is paused. One current clock per process.
#pragma once

#include "base/core/kt_object_type_info.h"

#include <cstdint>

struct KtFrameTime;

class GameClock {
  KT_DECLARE_ROOT_TYPE()

public:
  // Becomes the current clock with every field zero.
  GameClock();
  // Clears the current clock when it is this one.
  virtual ~GameClock();
  GameClock(const GameClock&) = delete;
  GameClock& operator=(const GameClock&) = delete;

  // Once per GameModule update: dt is the real delta even on paused frames, so systems that
  // run while paused still see time pass; gameTime only moves on frames that are not paused.
  void update(const KtFrameTime& time);

  // The synchronised network clock's seconds.
  static double getRealTime();
  // The race flow's race time in seconds; 0 without a race flow system.
  static float getRaceTime();
  static GameClock* current();

  float dt = 0;
  uint32_t frameCount = 0;
  float gameTime = 0;
  uint8_t paused = 0;
};
