// The base of components that own a skeleton pose: others on the object (attachments, models)
// read it through getPose.
#pragma once

#include "world/kt_game_component.h"

class KtSkeletonPose;

class KtPoseComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  virtual KtSkeletonPose* getPose() { return nullptr; }
};
