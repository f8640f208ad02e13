// Slipstream factors of the listed cars.
#include "physics/vehicle/kt_car_slipstream.h"

#include "physics/collision/kt_physics_math.h"

#include <algorithm>
#include <cmath>

// Tests the active cars as ordered pairs and multiplies the results into factor, so a follower
// behind several leaders collects them all. A factor of 1 means no effect and a lower one a
// stronger slipstream; the last pass leaves it between 0.5 and 1.
void KtCarSlipstream::updateSlipstream(KtSlipstreamCar* cars, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) cars[i].factor = 1.0f;
  for (uint32_t a = 0; count >= 2 && a < count; ++a) {
    for (uint32_t b = 0; b < count; ++b) {
      KtSlipstreamCar& follower = cars[a];
      KtSlipstreamCar& leader = cars[b];
      if (a == b || follower.active == 0 || leader.active == 0) continue;
      const KtVector4 d = KtPhysicsMath::sub(leader.position, follower.position);
      const float along = KtPhysicsMath::dot3(d, leader.forward);
      const float range = std::max(0.1f, leader.speed);
      // Drops cars level with or behind the leader, which also keeps along clear of zero for the
      // division in lateral.
      if (along < 0.1f || along > range) continue;
      const float t = along / range;
      // Full strength holds to half the range, then falls to zero: with leader speed 60, a gap of
      // 30 gives 1 and 45 gives 0.5.
      const float longitudinal = std::min(1.0f, 2.0f * (1.0f - t));
      const float lateral = std::min(1.0f, std::fabs(KtPhysicsMath::dot3(d, leader.side)) * 4.0f / along);
      const float s = (1.0f - lateral) * longitudinal;
      if (follower.slipstreamSwitch != 0 || follower.slipstreamValue == 0.0f) follower.factor *= 1.0f - s;
      if (leader.slipstreamSwitch != 0 || leader.slipstreamValue == 0.0f) leader.factor *= 1.0f - 0.333f * s;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    KtSlipstreamCar& car = cars[i];
    // No effect up to speed 25, the full effect from 66.
    const float u = std::clamp((car.speed - 25.0f) / 41.0f, 0.0f, 1.0f);
    car.factor = 1.0f - u * (1.0f - car.factor);
    if (car.gear != 10 && car.upShiftSpeed == 0.0f && car.maxEngineSpeed > 0.0f && car.engineSpeed / car.maxEngineSpeed > 0.8f) {
      // the benefit fades out towards the rev limit
      const float w = std::clamp((car.engineSpeed / car.maxEngineSpeed - 0.8f) * 5.0f, 0.0f, 1.0f);
      car.factor = w + (1.0f - w) * car.factor;
    }
    car.factor = 0.5f + 0.5f * car.factor;
  }
}
