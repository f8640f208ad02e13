// The event-select globe's orientation: an inclination (tilt about the screen's horizontal axis)
// and an azimuth (turn about the globe's own vertical axis, kept in [0, 2 pi)). The player drags
// and flings it; the page turns it toward an event on a curve that may overshoot and settle.
// Pure arithmetic: the page reads the tunable values into GlobeTuning and writes the matrix.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

// Angles in radians (the game values give degrees), speeds in screen units per second.
struct GlobeTuning {
  float friction = 0.0f;
  float thresholdSpeed = 0.0f;
  float maxIncline = 0.0f;     // where the spring starts pulling back
  float absMaxIncline = 0.0f;  // the hard limit
  float springConstant = 0.0f;
  float clampSpeed = 0.0f;
  float azimuthAdjustment = 0.0f;
  float inclinationAdjustment = 0.0f;
};

// How focusGlobeOnEvent chooses the way round.
struct GlobeTurn {
  uint8_t backwards = 0;
  uint8_t shortest = 0;
  int32_t spins = 0;
  uint8_t noExtraTurn = 0;
  uint8_t addAzimuthAdjustment = 0;
  uint8_t subtractAzimuthAdjustment = 0;
};

class EventSelectGlobe {
public:
  static constexpr float kPi = 3.1415927f;
  static constexpr float kTwoPi = 2.0f * kPi;

  // Degrees of a game value as radians.
  static float radians(float degrees) { return degrees / 180.0f * kPi; }
  // Into [0, 2 pi), however far outside.
  static float wrapAzimuth(float azimuth);
  // The globe angles of P = base + offset; a P at the centre (no direction) takes the base's
  // angles, and a base at the centre gives 0 and 0.
  static void anglesOf(const KtVector4& base, const KtVector4& offset, float& azimuth, float& inclination);
  // The part of a drag beyond the spring limit that still moves the globe.
  static float dragSoftening(float springConstant);

  // Turns by a screen delta over radius R; at the hard limit the vertical spin is sent back.
  void rotate(float dx, float dy, float radius, const GlobeTuning& tuning);
  // A finger's pan: vertical movement past the spring limit counts only by dragSoftening.
  void drag(float dx, float dy, float radius, const GlobeTuning& tuning);
  // The finger lifted: the spin takes the last pan on each axis faster than the threshold, and
  // a globe tilted past the limit gets the spring's push back.
  void release(const GlobeTuning& tuning);
  // One frame of free spin: friction, the spring past the limit, stopping under the threshold.
  void updateSpin(float dt, float radius, const GlobeTuning& tuning);

  // A turn that keeps the inclination and ends at the azimuth adjusted as asked (no event).
  void setUpTurnInPlace(const GlobeTurn& turn, const GlobeTuning& tuning);
  // A turn toward an event's angles (as anglesOf gives them).
  void setUpTurnTo(float eventAzimuth, float eventInclination, const GlobeTurn& turn, const GlobeTuning& tuning);
  // Puts the globe at once where an event faces the viewer (azimuth 0).
  void placeFacing(float eventInclination, const GlobeTuning& tuning);
  // The orientation at time t of a turn of duration T with overshoot B (proportional: B is a
  // fraction of the angle covered); at T or later the target itself.
  void animate(float duration, float t, float overshoot, bool proportional);
  // The time within the turn at which the azimuth's overshoot peaks (0 without a turn).
  float approach(float duration, float overshoot, bool proportional) const;
  // Rotation about the vertical axis by the azimuth, then about the horizontal by the inclination.
  void writeMatrix(KtMatrix4& out) const;

  float inclination = 0.0f;
  float azimuth = 0.0f;
  float spinX = 0.0f, spinY = 0.0f;
  float dragDeltaX = 0.0f, dragDeltaY = 0.0f;
  float turnRemaining = 0.0f;
  float turnRemainingInclination = 0.0f;
  float targetAzimuth = 0.0f;
  float targetInclination = 0.0f;
};
