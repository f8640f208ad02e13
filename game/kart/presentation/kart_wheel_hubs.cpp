// The kart's wheel hubs from its animation pose.
#include "kart/presentation/kart_wheel_hubs.h"

#include "base/core/kt_log.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "ui/utils/utils_text.h"

#include <cstdio>

// Looks up one hub bone per wheel when a pose is bound, then copies a bone's model-space
// translation on request for later reads. A pose must be bound first, since placing a wheel does
// nothing without a pose and a found bone. Binding again, even to null, invalidates the positions
// placed before.
void KartWheelHubs::bindPose(KtSkeletonPose* bound) {
  pose = bound;
  const KtSkeletonInstance* skeleton = pose != nullptr ? pose->getSkeleton() : nullptr;
  for (int32_t w = 0; w < kWheels; ++w) {
    hubBone[w] = skeleton != nullptr ? skeleton->findBone(Utils::getWheelBoneName(w, 1), true) : -1;
    wheelPositionValid[w] = 0;
  }
}

void KartWheelHubs::placeWheel(int32_t wheel) {
  if (wheel < 0 || wheel >= kWheels || pose == nullptr || hubBone[wheel] < 0) return;
  // A found bone index can still lie beyond the pose's transforms; the wheel then keeps its
  // previous position and validity.
  if (static_cast<uint32_t>(hubBone[wheel]) >= pose->getBoneCount()) return;
  const auto& t = pose->getModelTransforms()[hubBone[wheel]].translation;
  wheelPosition[wheel] = {t.x, t.y, t.z, 1.0f};
  wheelPositionValid[wheel] = 1;
}

int32_t KartWheelHubs::logFound(int32_t kartIndex, const int32_t (&bones)[kWheels]) {
  int32_t hubs = 0;
  for (int32_t h : bones) hubs += h >= 0 ? 1 : 0;
  KtLog::outputArgs("GAME", "Kart %d: %d of 4 wheel hubs from the rig's pose%s\n", kartIndex, hubs,
                    hubs > 0 ? "" : "; the wheels stay at the box's corners");
  return hubs;
}

bool KartWheelHubs::getWheelPosition(int32_t wheel, KtVector4& out) const {
  if (wheel < 0 || wheel >= kWheels || wheelPositionValid[wheel] == 0) return false;
  out = wheelPosition[wheel];
  return true;
}
