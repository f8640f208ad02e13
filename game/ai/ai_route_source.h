// What the AI's route lines ask of the track space: its branch routes with their paths and
// volumes, and a place in each route for the line made from it. The track space implements it,
// so the AI area never includes the track's.
#pragma once

#include "ai/spline_volume_space.h"

#include <cstdint>

class Spline;
class SplinePath;

struct AIRoute {
  int32_t kind = -1;                    // 1 pit lane, 2 shortcut, others are not the AI's
  const SplinePath* path = nullptr;     // null when the route has none
  TrackSpaceVolume* entry = nullptr;    // the route's second volume
  TrackSpaceVolume* exit = nullptr;     // its last
};

class AIRouteSource : public SplineVolumeSpace {
public:
  virtual uint32_t getAIRouteCount() const = 0;
  // Route index in the track space's order; false past the end.
  virtual bool getAIRoute(uint32_t index, AIRoute& out) const = 0;
  // The route's AI line (null clears it), so track-space code can reach it.
  virtual void setAIRouteLine(uint32_t index, Spline* line) = 0;
};
