// The track cursor: placement on a volume's spline, and travel with loops and hand-overs.
#include "track/track_cursor.h"

#include "ai/spline.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

namespace {
// The volume's spline: its route's power-up line.
Spline* splineOf(const TrackSpaceVolume* volume) {
  return volume != nullptr && volume->list != nullptr ? volume->list->powerupLine : nullptr;
}

// Off the main route: a pit lane or a shortcut.
bool isOffRoute(const TrackSpaceVolume* volume) { return volume->list != nullptr && !volume->list->isMainRoute(); }

// The distance on spline nearest point, searched in volume's cell of the spline's grid.
bool nearestDistance(Spline& spline, TrackSpaceVolume* volume, const KtVector4& point, float& out) {
  SplineQuery query;
  query.position = {point.x, point.y, point.z, 0.0f};
  query.acceptDistance = 0.25f;
  query.volume = volume;
  SplinePoint found;
  if (!spline.findNearestInGrid(query, found)) return false;
  out = found.distance;
  return true;
}
} // namespace

bool TrackCursor::start(const KtVector4& position, bool keepOnVolume, int32_t mode) {
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  trackSpace = system != nullptr ? system->getTrackSpace(0) : nullptr;
  if (trackSpace == nullptr) return false;
  volume = trackSpace->findVolumeAt(position, nullptr, 0);
  if (volume == nullptr) return false;
  if (isOffRoute(volume) && !keepOnVolume) {
    // A branch that runs back to the main route without splitting again can be followed.
    const TrackSpaceVolume* walk = volume;
    while (walk != nullptr && walk->branchStarts.isEmpty() && isOffRoute(walk)) walk = walk->next;
    const bool move = walk == nullptr || !walk->branchStarts.isEmpty();
    if (move) {
      if (mode != 1) return false;
      volume = trackSpace->findVolumeAtDistance(volume->getTrackDistanceAtPoint(position), nullptr);
      if (volume == nullptr) return false;
    }
  }
  spline = splineOf(volume);
  return spline != nullptr && nearestDistance(*spline, volume, position, distance);
}

bool TrackCursor::handOver() {
  SplinePoint end;
  const float length = spline->getLength();
  if (!spline->sampleAtDistance(length, end)) return false;
  const KtVector4 at = {end.point.x, end.point.y, end.point.z, 0.0f};
  TrackSpaceVolume* next = trackSpace->findVolumeAt(at, nullptr, 0);
  Spline* line = splineOf(next);
  float found = 0.0f;
  if (line == nullptr || !nearestDistance(*line, next, at, found)) return false;
  distance = found + (distance - length);
  spline = line;
  volume = next;
  return true;
}

bool TrackCursor::advance(float delta, KtVector4& position, KtVector4& direction) {
  if (spline == nullptr || trackSpace == nullptr) return false;
  distance += delta;
  for (uint32_t turns = 0; distance >= spline->getLength(); ++turns) {
    // A spline without length would loop here forever.
    if (!(spline->getLength() > 0.0f) || turns == kMaxHandOvers) return false;
    // The end mode is the spline's kind: the main line (0) loops, branch lines hand over.
    if (spline->getKind() != 0) {
      if (!handOver()) return false;
    } else {
      distance -= spline->getLength();
    }
  }
  SplinePoint sample;
  if (!spline->sampleAtDistance(distance, sample)) return false;
  position = {sample.point.x, sample.point.y, sample.point.z, 0.0f};
  if (TrackSpaceVolume* now = trackSpace->findVolumeAt(position, volume, 0)) volume = now;
  direction = Utils::normalise({sample.tangent.x, sample.tangent.y, sample.tangent.z, 0.0f});
  return true;
}
