// The pose component base's type record.
#include "world/render/kt_pose_component.h"

KT_DEFINE_TYPE(KtPoseComponent, "Pose", &KtGameComponent::s_typeInfo);
