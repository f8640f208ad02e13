// Carries a point along the track's route splines (the power-up lines of track space 0) for a
// weapon that rides the track: it starts at the spline point nearest a position and gives, for
// each advance by a distance, the pose there and whether the rider may be let go at that spot.
#pragma once

#include "track/track_cursor.h"

#include "base/math/kt_vector4.h"

#include <cstdint>

// One place on the spline: axisZ the direction of travel, axisY the track's up there.
struct TrackSplineSample {
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 axisX{1.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 axisY{0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 axisZ{0.0f, 0.0f, 1.0f, 0.0f};
  // The spot lies on a route whose volumes allow a reset and a materialisation.
  uint8_t endAllowed = 0;
};

class TrackSplineFollower {
public:
  void clear() { *this = TrackSplineFollower(); }
  // keepRoute 1 stays on the branch the position is on; 0 joins the main route from a branch
  // that does not lead back to it. False without a track space, volume or spline there.
  bool start(const KtVector4& position, uint8_t keepRoute);
  // Moves distance along; false when the spline cannot be followed any further.
  bool advance(float distance, TrackSplineSample& out);
  bool isStarted() const { return started != 0; }

  TrackCursor cursor;
  uint8_t started = 0;
};
