// The track-spline follower: a track cursor plus the frame and the drop rule of each sample.
#include "track/track_spline_follower.h"

#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

bool TrackSplineFollower::start(const KtVector4& position, uint8_t keepRoute) {
  started = cursor.start(position, keepRoute != 0, 1) ? 1 : 0;
  return started != 0;
}

bool TrackSplineFollower::advance(float distance, TrackSplineSample& out) {
  KtVector4 position, direction;
  if (started == 0 || !cursor.advance(distance, position, direction)) return false;
  const TrackSpaceVolume* volume = cursor.volume;
  const KtVector4 up = volume != nullptr ? volume->getStartTransform().col[1] : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 side = Utils::normalise(Utils::cross(up, direction));
  if (Utils::dot(side, side) == 0.0f) side = KtVector4{1.0f, 0.0f, 0.0f, 0.0f};  // travel along up: any side
  out.axisZ = direction;
  out.axisX = side;
  out.axisY = Utils::cross(direction, side);
  out.position = {position.x, position.y, position.z, 1.0f};
  // a kart is dropped only where it could be reset and put back on the track
  const TrackSpaceVolumeList* route = volume != nullptr ? volume->list : nullptr;
  out.endAllowed = route != nullptr && route->noReset == 0 && route->unsafeToMaterialise == 0 ? 1 : 0;
  return true;
}
