// What a spline's volume grid asks of the track space, so the AI area never includes the track's.
#pragma once

#include "base/math/kt_vector3.h"

#include <cstdint>

class TrackSpaceVolume;

class SplineVolumeSpace {
public:
  virtual ~SplineVolumeSpace() = default;
  // The main-route volume holding point, searched without a hint; null outside every volume.
  virtual TrackSpaceVolume* findSplineVolumeAt(const KtVector3& point) const = 0;
  // volume when it holds point, else null.
  virtual TrackSpaceVolume* testSplineVolumeContains(const KtVector3& point, TrackSpaceVolume* volume) const = 0;
  // The volumes of the route volume belongs to, in order (0 when it has none).
  virtual uint32_t getRouteVolumeCount(const TrackSpaceVolume* volume) const = 0;
  virtual TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume* volume, uint32_t index) const = 0;
};
