// The camera logic base and the logic types registered without a class of their own.
#include "camera_audio/cameras/camera_logic_base.h"

#include "camera_audio/cameras/camera_chase_component.h"

KT_DEFINE_TYPE(CameraLogicBase, "CamLogicBase", nullptr);

void CameraLogicBase::begin(CameraChaseComponent* component) {
  owner = component;
  if (component != nullptr) transform = component->getCameraTransform();
  elapsed = 0.0f;
}
