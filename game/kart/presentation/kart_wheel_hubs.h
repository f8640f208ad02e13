// The wheel hubs of a kart without an animation controller: the hub bones ("bone_hub_" + fl, fr,
// br, bl) of its object's pose and the positions the physics object probes the ground under.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtSkeletonPose;

class KartWheelHubs {
public:
  static constexpr int32_t kWheels = 4;

  // Finds the hub bones of the pose's skeleton (case-sensitive); -1 where a bone is absent.
  void bindPose(KtSkeletonPose* pose);
  // The hub's translation in the pose (model space, w 1) becomes the wheel's position.
  void placeWheel(int32_t wheel);
  // Logs how many of the four hub bones a kart's rig has; that count.
  static int32_t logFound(int32_t kartIndex, const int32_t (&bones)[kWheels]);
  // The wheel's last placed position; false (out untouched) before the first placing.
  bool getWheelPosition(int32_t wheel, KtVector4& out) const;

  KtSkeletonPose* pose = nullptr;
  int32_t hubBone[kWheels] = {-1, -1, -1, -1};
  KtVector4 wheelPosition[kWheels];
  uint8_t wheelPositionValid[kWheels] = {};
};
