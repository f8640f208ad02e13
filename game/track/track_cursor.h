// TrackCursor: a point moved along the power-up splines of track space 0 from volume to volume,
// as a track-following projectile travels.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class Spline;
class TrackSpace;
class TrackSpaceVolume;

class TrackCursor {
public:
  // Bounds the hand-overs of one advance, so splines that hand over to each other at their ends
  // cannot hold it forever.
  static constexpr uint32_t kMaxHandOvers = 64;

  void clear() { *this = TrackCursor(); }
  // Places the cursor at the spline point nearest position, in the volume holding it. A cursor
  // off the main route moves onto it unless keepOnVolume, or its branch leads back to the main
  // route without further splits: in mode 1 to the main-route volume at its track distance; in
  // any other mode it fails. False when a lookup fails.
  bool start(const KtVector4& position, bool keepOnVolume, int32_t mode);
  // Moves delta along the spline: at the end of a spline of end mode 0 it loops, else it takes
  // the spline of the volume at the end. Writes the position and the unit direction of travel;
  // false when a lookup fails or the spline has no length.
  bool advance(float delta, KtVector4& position, KtVector4& direction);

  TrackSpace* trackSpace = nullptr;
  Spline* spline = nullptr;
  float distance = 0.0f;  // along spline
  TrackSpaceVolume* volume = nullptr;

private:
  bool handOver();
};
