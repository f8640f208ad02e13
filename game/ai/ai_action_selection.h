// What the action selector decides for a driver each frame, as the executor reads it.
#pragma once

#include "base/math/kt_vector3.h"

#include <cstdint>

class Spline;

struct AIActionSelection {
  enum Action : int32_t {
    kNone, kStart, kFollowLine, kFollowLineShortcut, kFollowLinePit, kReverse, kGiveUp, kStartTarget, kRecover, kFollowKart
  };
  int32_t action = kNone;
  Spline* line = nullptr;
  float targetSpeed = 0.0f;
  int32_t startChoice = 0;       // 0 late, 1 on the go, 2 boosted
  int32_t startHold = 0;         // 0: no steering along the start path
  KtVector3 startTarget;
  int32_t powerupDecision = 0;   // 1 forwards, 2 backwards, 3 hold
  uint8_t releaseBoost = 0;
  int32_t followKart = -1;       // the kart index followed in action 9
  // Leaving the grid counts only while the start path is steered along; recovering never does.
  bool isDriving() const {
    return action == kStart ? startHold != 0 : action != kNone && action != kRecover;
  }
};
