// The time record every module receives with each update.
#pragma once

#include <cstdint>

struct KtFrameTime {
  uint8_t paused = 0;     // the application is paused in this frame
  uint8_t wasPaused = 0;  // paused in the previous frame
  double gameDelta = 0;   // 0 while paused, else realDelta
  double realDelta = 0;   // the frame's time step, seconds
  double gameTime = 0;    // sum of every gameDelta so far
  double realTime = 0;    // sum of every realDelta so far
};
